#include "gl/frame_pacing.h"

#include <algorithm>

namespace {

constexpr int kFallbackRefreshHz = 60;  // when the display does not say
// A swap that waits for the vertical blank wakes a little after our sleep
// ends; without it we run a hair above the refresh rate, never below.
constexpr double kSlackSeconds = 0.001;

Uint64 lastSwapEnd = 0;

double RefreshPeriod(SDL_Window* window) {
    SDL_DisplayMode mode = {};
    int hz = kFallbackRefreshHz;
    if (SDL_GetWindowDisplayMode(window, &mode) == 0 && mode.refresh_rate > 0) hz = mode.refresh_rate;
    return 1.0 / double(hz);
}

}  // namespace

void RequestVerticalSync() { SDL_GL_SetSwapInterval(1); }

void PaceBeforeSwap(SDL_Window* window) {
    if (lastSwapEnd == 0) return;
    const double frequency = double(SDL_GetPerformanceFrequency());
    const double elapsed = double(SDL_GetPerformanceCounter() - lastSwapEnd) / frequency;
    const double wait = RefreshPeriod(window) - kSlackSeconds - elapsed;
    if (wait > 0.0) SDL_Delay(Uint32(std::max(1.0, wait * 1000.0)));
}

void NoteSwapDone() { lastSwapEnd = SDL_GetPerformanceCounter(); }
