#include "intro_run.h"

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
}

void IntroRunTest::SetUp() {
    // The same letters on every machine, whatever fonts it has.
    setenv("SPARSE_SAVER_FONT", "embedded", 1);
    GlTest::SetUp();
    saverWindow = window;
    introHost = {window, false, PresentFrame};
    silentSettings.sound = 0;
    saverSettings = &silentSettings;
}

void IntroRunTest::TearDown() {
    StopIntro();
    saverWindow = nullptr;
    introHost = {};
    saverSettings = nullptr;
    GlTest::TearDown();
}

void IntroRunTest::StartIntro() {
    StopIntro();
    beatClock = BeatClock{};
    frameTime = 0.0f;
    clockOffset = 0.0f;
    counterTime = 0.0f;
    counterTimeFromCaller = true;
    // The textures continue the tables' random sequence: rebuilt, they come
    // out the same whatever ran before in this process.
    BuildNoiseTables();
    IntroStartup();
    started = true;
}

void IntroRunTest::StopIntro() {
    if (!started) return;
    IntroShutdown();
    counterTimeFromCaller = false;
    musicPlaying = true;
    started = false;
}

void IntroRunTest::DrawFrame(int n, int fps) {
    counterTime = float(n) / float(fps);
    IntroFrame();
    glFinish();
}

void IntroRunTest::StepFrame(int n, int fps) {
    counterTime = float(n) / float(fps);
    IntroFrameWithoutDrawing();
}

RgbImage IntroRunTest::ReadImage() const {
    RgbImage image;
    image.width = kTestWidth;
    image.height = kTestHeight;
    image.rgb.resize(std::size_t(kTestWidth) * kTestHeight * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<std::uint8_t> bottomUp(image.rgb.size());
    glReadPixels(0, 0, kTestWidth, kTestHeight, GL_RGB, GL_UNSIGNED_BYTE, bottomUp.data());
    const std::size_t row = std::size_t(kTestWidth) * 3;
    for (int y = 0; y < kTestHeight; ++y) {
        std::copy_n(bottomUp.begin() + std::ptrdiff_t(row * (kTestHeight - 1 - y)), row,
                    image.rgb.begin() + std::ptrdiff_t(row * y));
    }
    return image;
}
