// Frames per second of every scene of the intro, drawn as the saver draws
// them (IntroFrame, then PresentFrame) on a hidden 640 x 480 window, and of a
// few scenes at 1920 x 1440, the picture drawn at that resolution. Each
// scene is reached by stepping the intro's clock at 60 frames per second,
// then a few hundred of its frames are drawn and timed one by one; the
// counters give the median and the worst frame of the scene. The software
// renderer compiles code for each new combination of GL state the first time
// it draws with it, so the scene's frames are timed twice: the first pass as
// the first loop of the intro meets them, the second as every later loop does.
#include <benchmark/benchmark.h>

#include <windows.h>
#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "headless_gl.h"
#include "intro/beat_clock.h"
#include "intro/intro.h"
#include "intro/noise.h"
#include "intro/viewport.h"
#include "audio/intro_clock.h"
#include "shell/saver_window.h"
#include "shell/settings.h"

namespace {

constexpr int kOriginalHeight = 480;  // pixels; the width is 4/3 of the height
constexpr int kLargeHeight = 1440;
constexpr int kFps = 60;             // the clock the frames are stepped and drawn on
constexpr int kFramesPerBeat = 29;   // at 60 fps each beat waits for its 29th frame
constexpr int kFramesPerScene = 16 * kFramesPerBeat;
constexpr int kTimedFrames = 300;    // fewer than a scene's 464, so all are of one scene
constexpr int kLeadIn = 40;          // frames into the scene before timing starts

// Starts the intro afresh, steps it to the scene's lead-in and times the next
// frames; false if they were not all of that scene.
bool TimeScene(int scene, std::vector<double>* seconds) {
    beatClock = BeatClock{};
    clockOffset = 0.0f;
    counterTimeFromCaller = true;
    BuildNoiseTables();
    IntroStartup();
    int frame = 0;
    for (; frame < scene * kFramesPerScene + kLeadIn; ++frame) {
        counterTime = float(frame) / kFps;
        IntroFrameWithoutDrawing();
    }
    seconds->clear();
    for (int timed = 0; timed < kTimedFrames; ++timed, ++frame) {
        counterTime = float(frame) / kFps;
        const auto start = std::chrono::steady_clock::now();
        IntroFrame();
        PresentFrame();
        seconds->push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    const bool inScene = beatClock.sceneNumber == scene;
    IntroShutdown();
    counterTimeFromCaller = false;
    musicPlaying = true;
    return inScene;
}

double MedianRate(std::vector<double> seconds) {
    std::sort(seconds.begin(), seconds.end());
    return 1.0 / seconds[seconds.size() / 2];
}

double WorstRate(const std::vector<double>& seconds) {
    return 1.0 / *std::max_element(seconds.begin(), seconds.end());
}

void SceneRate(benchmark::State& state) {
    const int scene = int(state.range(0));
    const int height = int(state.range(1));
    const int width = height * 4 / 3;
    HeadlessGl gl;
    if (!gl.Open(width, height)) {
        state.SkipWithError("no GL context");
        return;
    }
    SaverSettings settings{};
    settings.sound = 0;
    saverSettings = &settings;
    saverWindow = gl.window;
    introHost = {gl.window, false, PresentFrame};
    ViewportSize = {width, height};
    std::vector<double> firstPass;
    std::vector<double> laterPass;
    for (auto _ : state) {
        for (std::vector<double>* seconds : {&firstPass, &laterPass}) {
            if (!TimeScene(scene, seconds)) state.SkipWithError("left the scene while timing");
        }
    }
    state.counters["median_fps"] = MedianRate(laterPass);
    state.counters["worst_fps"] = WorstRate(laterPass);
    state.counters["first_median_fps"] = MedianRate(firstPass);
    state.counters["first_worst_fps"] = WorstRate(firstPass);
    saverWindow = nullptr;
    introHost = {};
    saverSettings = nullptr;
}
BENCHMARK(SceneRate)
    ->ArgsProduct({benchmark::CreateDenseRange(0, kSceneCount - 1, 1), {kOriginalHeight}})
    ->ArgsProduct({{0, 4, 7, 11}, {kLargeHeight}})
    ->ArgNames({"scene", "height"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
