/*
 * Drives the real intro frame by frame in the test window with sound off, setting its clock
 * directly so each frame shows a chosen moment, and reads back what it drew. StartIntro and
 * StopIntro bracket each run, and TearDown and ReopenAt stop a running intro before the context
 * goes. DrawSceneMoment steps the intro up to a scene's kept frame and draws only the last few
 * frames. ReadImage, Shrink and CompareImages turn the window into a top-down RGB image, scale it
 * down and measure how far two images differ.
 */
#include "intro_run.h"

#include <algorithm>
#include <cstdlib>

#include <windows.h>
#include <mmsystem.h>

#include "intro/beat_clock.h"
#include "intro/intro.h"
#include "intro/noise.h"
#include "audio/intro_clock.h"
#include "shell/saver_window.h"
#include "shell/settings.h"

namespace {

SaverSettings silentSettings;

constexpr int kFps = 10;
constexpr int kFramesPerScene = 16 * 5;  // a beat is 5 frames at 10 fps
// At 10 frames per second the fact scenes' beats run late, and by 4.2 s
// most of their lines have gone.
constexpr int kFrameIntoScene = 42;
// This is 1.2 s into a fact scene (scene 4 or 9).
constexpr int kFrameIntoFactScene = 12;
constexpr int kFramesDrawnBefore = 2;

}  // namespace

RgbImage Shrink(const RgbImage& full, int factor) {
    RgbImage small;
    // Sizes round down, so edge rows and columns that do not fill a whole block are dropped;
    // factor 2 turns 640 x 480 into 320 x 240.
    small.width = full.width / factor;
    small.height = full.height / factor;
    small.rgb.resize(std::size_t(small.width) * small.height * 3);
    for (int y = 0; y < small.height; ++y) {
        for (int x = 0; x < small.width; ++x) {
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int dy = 0; dy < factor; ++dy) {
                    for (int dx = 0; dx < factor; ++dx) {
                        sum += full.rgb[(std::size_t(y * factor + dy) * full.width + x * factor + dx) * 3 + c];
                    }
                }
                // The mean truncates: a block of four summing to 1021 gives 255.
                small.rgb[(std::size_t(y) * small.width + x) * 3 + c] = std::uint8_t(sum / (factor * factor));
            }
        }
    }
    return small;
}

void IntroRunTest::SetUp() {
    // The same letters on every machine, whatever fonts it has.
    setenv("SPARSE_SAVER_FONT", "embedded", 1);
    GlTest::SetUp();
    saverWindow = window;
    introHost = {window, false, PresentFrame};
    silentSettings.sound = 0;
    // saverSettings points at the file-scope silentSettings, whose sound is 0; TearDown clears the
    // pointer again.
    saverSettings = &silentSettings;
}

void IntroRunTest::TearDown() {
    StopIntro();
    saverWindow = nullptr;
    introHost = {};
    saverSettings = nullptr;
    GlTest::TearDown();
}

// GlTest::TearDown puts ViewportSize back and SetUp saves it again, so the final TearDown still
// restores the value from before the test. saverSettings is left as SetUp set it.
void IntroRunTest::ReopenAt(WindowSize windowSize) {
    StopIntro();
    GlTest::TearDown();
    size = windowSize;
    GlTest::SetUp();
    saverWindow = window;
    introHost = {window, false, PresentFrame};
}

void IntroRunTest::StartIntro() {
    StopIntro();
    beatClock = BeatClock{};
    frameTime = 0.0f;
    clockOffset = 0.0f;
    counterTime = 0.0f;
    // counterTimeFromCaller stays raised while the intro runs and is lowered by StopIntro;
    // DrawFrame and StepFrame write counterTime.
    counterTimeFromCaller = true;
    // The textures continue the tables' random sequence: rebuilt, they come
    // out the same whatever ran before in this process.
    BuildNoiseTables();
    IntroStartup();
    started = true;
}

void IntroRunTest::StopIntro() {
    // Does nothing unless StartIntro ran, so TearDown, ReopenAt and StartIntro can all call it
    // freely.
    if (!started) return;
    IntroShutdown();
    counterTimeFromCaller = false;
    musicPlaying = true;
    started = false;
}

void IntroRunTest::DrawFrame(int n, int fps) {
    // Frame 42 at 10 fps is 4.2 s of intro time.
    counterTime = float(n) / float(fps);
    IntroFrame();
    // Waits until GL has finished the frame before any test reads its pixels.
    glFinish();
}

void IntroRunTest::StepFrame(int n, int fps) {
    counterTime = float(n) / float(fps);
    IntroFrameWithoutDrawing();
}

ImageDifference CompareImages(const RgbImage& a, const RgbImage& b, int pixelTolerance) {
    double total = 0.0;
    int differing = 0;
    const int pixels = a.width * a.height;
    for (int i = 0; i < pixels; ++i) {
        int worst = 0;
        for (int c = 0; c < 3; ++c) {
            const int difference = std::abs(int(a.rgb[i * 3 + c]) - int(b.rgb[i * 3 + c]));
            total += difference;
            worst = std::max(worst, difference);
        }
        // A pixel is counted once, by its worst channel: a pixel off by (10, 0, 3) with tolerance
        // 8 counts as differing.
        if (worst > pixelTolerance) ++differing;
    }
    // b must be at least a's size; the mean is taken over all three channels of every pixel.
    return {total / (pixels * 3.0), double(differing) / pixels};
}

RgbImage IntroRunTest::DrawSceneMoment(int scene) {
    const bool facts = scene == 4 || scene == 9;
    // Scene 2 gives 2 x 80 + 42 = 202, and scene 4 gives 320 + 12 = 332.
    const int target = scene * kFramesPerScene + (facts ? kFrameIntoFactScene : kFrameIntoScene);
    StartIntro();
    // GL state carries from one frame into the next (the blend function the
    // titles leave, say), so the frames just before are drawn too.
    for (int n = 0; n < target - kFramesDrawnBefore; ++n) StepFrame(n, kFps);
    for (int n = target - kFramesDrawnBefore; n <= target; ++n) DrawFrame(n, kFps);
    // Confirms that the chosen frame really falls within the wanted scene.
    EXPECT_EQ(beatClock.sceneNumber, scene);
    return ReadImage();
}

RgbImage IntroRunTest::ReadImage() const {
    RgbImage image;
    image.width = size.width;
    image.height = size.height;
    image.rgb.resize(std::size_t(size.width) * size.height * 3);
    // RGB rows are 3 x width bytes, which is not always a multiple of 4, so packing is set to 1;
    // it stays at 1 afterwards.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<std::uint8_t> bottomUp(image.rgb.size());
    glReadPixels(0, 0, size.width, size.height, GL_RGB, GL_UNSIGNED_BYTE, bottomUp.data());
    const std::size_t row = std::size_t(size.width) * 3;
    for (int y = 0; y < size.height; ++y) {
        // Image row y copies GL row height - 1 - y, so GL's bottom row becomes the image's last
        // row.
        std::copy_n(bottomUp.begin() + std::ptrdiff_t(row * (size.height - 1 - y)), row,
                    image.rgb.begin() + std::ptrdiff_t(row * y));
    }
    return image;
}
