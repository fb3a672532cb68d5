// The same moment drawn at 1920 x 1440 and scaled down by 3 agrees with the
// 640 x 480 frame in every scene: everything placed or sized in pixels
// scales with the window.
#include "intro_run.h"

#include "intro/beat_clock.h"

#include <string>

namespace {

constexpr WindowSize kLarge = {1920, 1440};
constexpr int kShrink = 3;
// Averaging 3 x 3 pixels does not give exactly the 640 x 480 rasterisation
// (edges, one-pixel lines, texture filtering differ by fractions of a pixel),
// but a picture drawn at the wrong place or size differs by a mean of 5 to 9.
// Measured with llvmpipe: means 0.5 to 1.6, at most 0.2 % of pixels off by
// more than 64.
constexpr double kMeanTolerance = 2.5;  // per channel, 0..255
constexpr int kPixelTolerance = 64;
constexpr double kDifferingShare = 0.01;

class ScaledFrames : public IntroRunTest, public ::testing::WithParamInterface<int> {};

TEST_P(ScaledFrames, LargeFrameScaledDownAgreesWithTheOriginal) {
    const int scene = GetParam();
    const RgbImage original = DrawSceneMoment(scene);
    ReopenAt(kLarge);
    const RgbImage large = Shrink(DrawSceneMoment(scene), kShrink);
    ASSERT_EQ(large.width, original.width);
    ASSERT_EQ(large.height, original.height);
    const ImageDifference difference = CompareImages(large, original, kPixelTolerance);
    EXPECT_LE(difference.mean, kMeanTolerance);
    EXPECT_LE(difference.differingShare, kDifferingShare);
}

INSTANTIATE_TEST_SUITE_P(Scenes, ScaledFrames, ::testing::Range(0, kSceneCount),
                         [](const auto& info) { return "scene" + std::to_string(info.param); });

}  // namespace
