// One frame of every scene compared with a stored picture.
//
// When a change to the pictures is intended, regenerate them with
//   SPARSE_UPDATE_REFERENCE=1 build/tests/intro_tests --gtest_filter='ReferenceFrames*'
// and look at them (tests/intro/reference/) before committing.
#include "intro_run.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include "intro/beat_clock.h"

namespace {

constexpr int kFps = 10;
constexpr int kFramesPerScene = 16 * 5;  // a beat is 5 frames at 10 fps
// 4.2 s into the scene, a fifth of a beat after a beat: the flashes still
// show. The fact scenes are taken 1.2 s in: at 10 frames per second their
// beats run late, and by 4.2 s most of their lines have gone.
constexpr int kFrameIntoScene = 42;
constexpr int kFrameIntoFactScene = 12;
constexpr int kFramesDrawnBefore = 2;
constexpr int kShrink = 4;  // stored at 160 x 120: averaging also evens out rasterisation details
// Loose enough for another Mesa version, tight enough for a wrong picture.
constexpr double kMeanTolerance = 6.0;       // per channel, 0..255
constexpr int kPixelTolerance = 48;          // a channel this far off counts as a differing pixel
constexpr double kDifferingShare = 0.03;

const std::filesystem::path kReferenceFolder = std::filesystem::path(__FILE__).parent_path() / "reference";

RgbImage Shrink(const RgbImage& full) {
    RgbImage small;
    small.width = full.width / kShrink;
    small.height = full.height / kShrink;
    small.rgb.resize(std::size_t(small.width) * small.height * 3);
    for (int y = 0; y < small.height; ++y) {
        for (int x = 0; x < small.width; ++x) {
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int dy = 0; dy < kShrink; ++dy) {
                    for (int dx = 0; dx < kShrink; ++dx) {
                        sum += full.rgb[(std::size_t(y * kShrink + dy) * full.width + x * kShrink + dx) * 3 + c];
                    }
                }
                small.rgb[(std::size_t(y) * small.width + x) * 3 + c] = std::uint8_t(sum / (kShrink * kShrink));
            }
        }
    }
    return small;
}

class ReferenceFrames : public IntroRunTest, public ::testing::WithParamInterface<int> {};

TEST_P(ReferenceFrames, SceneLooksAsStored) {
    const int scene = GetParam();
    const bool facts = scene == 4 || scene == 9;
    const int target = scene * kFramesPerScene + (facts ? kFrameIntoFactScene : kFrameIntoScene);
    StartIntro();
    // GL state carries from one frame into the next (the blend function the
    // titles leave, say), so the frames just before are drawn too.
    for (int n = 0; n < target - kFramesDrawnBefore; ++n) StepFrame(n, kFps);
    for (int n = target - kFramesDrawnBefore; n <= target; ++n) DrawFrame(n, kFps);
    ASSERT_EQ(beatClock.sceneNumber, scene);
    const RgbImage picture = Shrink(ReadImage());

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

    double total = 0.0;
    int differing = 0;
    const int pixels = picture.width * picture.height;
    for (int i = 0; i < pixels; ++i) {
        int worst = 0;
        for (int c = 0; c < 3; ++c) {
            const int difference = std::abs(int(picture.rgb[i * 3 + c]) - int(stored.rgb[i * 3 + c]));
            total += difference;
            worst = std::max(worst, difference);
        }
        if (worst > kPixelTolerance) ++differing;
    }
    EXPECT_LE(total / (pixels * 3.0), kMeanTolerance) << name;
    EXPECT_LE(double(differing) / pixels, kDifferingShare) << name;
}

INSTANTIATE_TEST_SUITE_P(Scenes, ReferenceFrames, ::testing::Range(0, kSceneCount),
                         [](const auto& info) { return "scene" + std::to_string(info.param); });

}  // namespace
