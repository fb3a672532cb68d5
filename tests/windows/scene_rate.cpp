// Frames per second of every scene on Windows (run under Wine for the
// figures next to bench/scene_rate_bench on Linux): the same steps as that
// benchmark, IntroFrame then PresentFrame on a 640 x 480 window with a WGL
// context, 300 timed frames per scene after a lead-in on a 60 fps clock.
// Prints one line per scene: number, median and worst frames per second.
#include <windows.h>
#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "intro/beat_clock.h"
#include "intro/intro.h"
#include "intro/noise.h"
#include "intro/viewport.h"
#include "audio/intro_clock.h"
#include "shell/saver_window.h"
#include "shell/settings.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kFps = 60;
constexpr int kFramesPerBeat = 29;
// Sixteen beats of 29 frames gives 464 frames per scene. Scene n's lead-in steps the intro up to
// frame n * 464 + 40.
constexpr int kFramesPerScene = 16 * kFramesPerBeat;
constexpr int kTimedFrames = 300;
constexpr int kLeadIn = 40;

LRESULT CALLBACK RateWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

// Returns null on any failure. The context is written only once the pixel format has been set, and
// it is current on return.
HWND OpenGlWindow(HGLRC* context) {
    WNDCLASSA windowClass = {};
    // CS_OWNDC gives the window a private device context, so the DC fetched once with GetDC stays
    // the one the GL context draws through.
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = RateWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "SceneRate";
    if (RegisterClassA(&windowClass) == 0) return nullptr;
    HWND window = CreateWindowExA(0, windowClass.lpszClassName, "Scene rate", WS_POPUP | WS_VISIBLE, 0, 0, kWidth,
                                  kHeight, nullptr, nullptr, windowClass.hInstance, nullptr);
    if (window == nullptr) return nullptr;
    HDC dc = GetDC(window);
    PIXELFORMATDESCRIPTOR format = {};
    format.nSize = sizeof format;
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.iPixelType = PFD_TYPE_RGBA;
    // These are the bits asked for. ChoosePixelFormat returns the nearest format the driver
    // offers, so the real depth and colour bits can differ.
    format.cColorBits = 16;
    format.cAlphaBits = 1;
    format.cDepthBits = 16;
    const int chosen = ChoosePixelFormat(dc, &format);
    if (chosen == 0 || !SetPixelFormat(dc, chosen, &format)) return nullptr;
    *context = wglCreateContext(dc);
    if (*context == nullptr || !wglMakeCurrent(dc, *context)) return nullptr;
    return window;
}

// Drains the queue between timed frames so the window keeps answering the system; the time spent
// here is not counted.
void PumpMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
}

}  // namespace

int main() {
    HGLRC context = nullptr;
    HWND window = OpenGlWindow(&context);
    if (window == nullptr) {
        std::printf("no GL window\n");
        return 1;
    }
    // Silent settings. The intro's globals point at this window and viewport for the whole run and
    // are cleared after the last scene.
    SaverSettings settings{};
    settings.sound = 0;
    saverSettings = &settings;
    saverWindow = window;
    introHost = {window, false, PresentFrame};
    ViewportSize = {kWidth, kHeight};
    std::printf("scene  median_fps  worst_fps  (%s)\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    std::vector<double> seconds;
    for (int scene = 0; scene < kSceneCount; ++scene) {
        // Every scene starts from a fresh clock, noise tables and start-up, so its figures do not
        // depend on the scenes measured before it.
        beatClock = BeatClock{};
        clockOffset = 0.0f;
        counterTimeFromCaller = true;
        BuildNoiseTables();
        IntroStartup();
        int frame = 0;
        // Steps without drawing up to the scene. For example, scene 3 leads in to frame 3 * 464 +
        // 40 = 1432, which is about 23.9 s on the 60 fps clock.
        for (; frame < scene * kFramesPerScene + kLeadIn; ++frame) {
            counterTime = float(frame) / kFps;
            IntroFrameWithoutDrawing();
        }
        seconds.clear();
        // Only IntroFrame and PresentFrame are timed. The clock keeps advancing from the lead-in,
        // at 1/60 s per frame.
        for (int timed = 0; timed < kTimedFrames; ++timed, ++frame) {
            counterTime = float(frame) / kFps;
            const auto start = std::chrono::steady_clock::now();
            IntroFrame();
            PresentFrame();
            seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            PumpMessages();
        }
        IntroShutdown();
        counterTimeFromCaller = false;
        musicPlaying = true;
        std::sort(seconds.begin(), seconds.end());
        // After sorting, the median is element 150 of the 300 and the worst is the longest frame,
        // so the worst gives the lowest rate.
        std::printf("%5d  %10.1f  %9.1f\n", scene, 1.0 / seconds[seconds.size() / 2], 1.0 / seconds.back());
        std::fflush(stdout);
    }
    // Globals are cleared first, then the context is released from the thread before it is
    // deleted, and only then is its window destroyed.
    saverWindow = nullptr;
    introHost = {};
    saverSettings = nullptr;
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(context);
    DestroyWindow(window);
    return 0;
}
