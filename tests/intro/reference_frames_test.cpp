// One frame of every scene compared with a stored picture.
//
// When a change to the pictures is intended, regenerate them with
//   SPARSE_UPDATE_REFERENCE=1 build/tests/intro_tests --gtest_filter='ReferenceFrames*'
// and look at them (tests/intro/reference/) before committing.
#include "intro_run.h"

#include "intro/beat_clock.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr int kShrink = 4;  // stored at 160 x 120: averaging also evens out rasterisation details
// Loose enough for another Mesa version, tight enough for a wrong picture.
constexpr double kMeanTolerance = 6.0;       // per channel, 0..255
constexpr int kPixelTolerance = 48;          // a channel this far off counts as a differing pixel
constexpr double kDifferingShare = 0.03;

const std::filesystem::path kReferenceFolder = std::filesystem::path(__FILE__).parent_path() / "reference";

class ReferenceFrames : public IntroRunTest, public ::testing::WithParamInterface<int> {};

TEST_P(ReferenceFrames, SceneLooksAsStored) {
    const int scene = GetParam();
    const RgbImage picture = Shrink(DrawSceneMoment(scene), kShrink);

    char name[32];
    std::snprintf(name, sizeof name, "scene-%02d.png", scene);
    const std::string path = (kReferenceFolder / name).string();
    if (std::getenv("SPARSE_UPDATE_REFERENCE") != nullptr) {
        std::filesystem::create_directories(kReferenceFolder);
        ASSERT_TRUE(WritePng(path, picture)) << path;
        return;
    }
    RgbImage stored;
    ASSERT_TRUE(ReadPng(path, &stored)) << path << " (see the comment at the top of this file)";
    ASSERT_EQ(stored.width, picture.width);
    ASSERT_EQ(stored.height, picture.height);

    const ImageDifference difference = CompareImages(picture, stored, kPixelTolerance);
    EXPECT_LE(difference.mean, kMeanTolerance) << name;
    EXPECT_LE(difference.differingShare, kDifferingShare) << name;
}

INSTANTIATE_TEST_SUITE_P(Scenes, ReferenceFrames, ::testing::Range(0, kSceneCount),
                         [](const auto& info) { return "scene" + std::to_string(info.param); });

}  // namespace
