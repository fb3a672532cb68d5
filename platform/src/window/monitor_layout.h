// The monitors XRandR reports, and which of them the full-screen saver takes.
#pragma once

#include <SDL.h>

#include <vector>

struct _XDisplay;

struct Monitor {
    SDL_Rect bounds;  // in root-window pixels
    bool primary;
};

struct ScreenLayout {
    SDL_Rect saver;                // where the intro plays; empty when there is no monitor
    std::vector<SDL_Rect> covers;  // every other monitor, blacked out
};

// The active monitors of the default screen in XRandR's order; the whole
// screen as one monitor when XRandR lists none (a server without it).
std::vector<Monitor> QueryMonitors(_XDisplay* display);

// The intro takes the primary monitor, else the first; each other place
// that shows something is covered once. A monitor that mirrors the
// intro's is not covered: its cover would hide the intro.
ScreenLayout LayoutOf(const std::vector<Monitor>& monitors);
