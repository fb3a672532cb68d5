// The intro's start-up without the audio device: noise tables, font, GL
// state, textures, mesh, flares and image, on a real (headless) GL context.
#include <benchmark/benchmark.h>

#include <windows.h>
#include <GL/gl.h>

#include "headless_gl.h"
#include "intro/intro.h"
#include "intro/noise.h"
#include "shell/saver_window.h"
#include "shell/settings.h"

namespace {

void IntroStartupSilent(benchmark::State& state) {
    HeadlessGl gl;
    if (!gl.Open(640, 480)) {
        state.SkipWithError("no GL context");
        return;
    }
    SaverSettings settings;
    settings.sound = 0;
    saverSettings = &settings;
    saverWindow = gl.window;
    introHost = {gl.window, false, PresentFrame};
    for (auto _ : state) {
        BuildNoiseTables();
        IntroStartup();
        glFinish();
        state.PauseTiming();
        IntroShutdown();
        state.ResumeTiming();
    }
    saverWindow = nullptr;
    introHost = {};
    saverSettings = nullptr;
}
BENCHMARK(IntroStartupSilent)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
