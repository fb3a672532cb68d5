// The intro's start-up without the audio device: noise tables, font, GL
// state, textures, mesh, flares and image, on a real (headless) GL context.
#include <benchmark/benchmark.h>

#include <windows.h>
#include <GL/gl.h>

#include <cstdlib>

#include "intro/intro.h"
#include "intro/noise.h"
#include "shell/saver_window.h"
#include "shell/settings.h"

namespace {

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

struct HeadlessContext {
    HWND window = nullptr;
    HGLRC context = nullptr;

    bool Open() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        WNDCLASSA windowClass = {};
        windowClass.style = CS_OWNDC;
        windowClass.lpfnWndProc = Procedure;
        windowClass.lpszClassName = "StartupBench";
        RegisterClassA(&windowClass);
        window = CreateWindowExA(0, "StartupBench", "bench", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr, nullptr,
                                 nullptr);
        if (window == nullptr) return false;
        HDC dc = GetDC(window);
        PIXELFORMATDESCRIPTOR request = {};
        request.nSize = sizeof request;
        request.nVersion = 1;
        request.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
        request.iPixelType = PFD_TYPE_RGBA;
        if (!SetPixelFormat(dc, ChoosePixelFormat(dc, &request), &request)) return false;
        context = wglCreateContext(dc);
        return context != nullptr && wglMakeCurrent(dc, context);
    }

    ~HeadlessContext() {
        wglMakeCurrent(nullptr, nullptr);
        if (context != nullptr) wglDeleteContext(context);
        if (window != nullptr) DestroyWindow(window);
    }
};

void IntroStartupSilent(benchmark::State& state) {
    HeadlessContext gl;
    if (!gl.Open()) {
        state.SkipWithError("no GL context");
        return;
    }
    SaverSettings settings;
    settings.sound = 0;
    saverSettings = &settings;
    saverWindow = gl.window;
    for (auto _ : state) {
        BuildNoiseTables();
        IntroStartup();
        glFinish();
        state.PauseTiming();
        IntroShutdown();
        state.ResumeTiming();
    }
    saverWindow = nullptr;
    saverSettings = nullptr;
}
BENCHMARK(IntroStartupSilent)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
