// X11 windows that belong to other programs: the preview parent, its rectangle,
// the focused window, and the watch that notices when a parent goes away.
#pragma once

#include <windows.h>

#include <vector>

using X11Window = unsigned long;

// Ignores X errors process-wide instead of letting Xlib end the program;
// errors on our own connection are recorded for the call that caused them.
void InstallX11ErrorHandler();

bool X11WindowRect(X11Window window, RECT* rect);
X11Window X11ActiveWindow();
// Whether a window manager runs on the default screen: one that holds the
// ICCCM manager selection or announces itself the EWMH way.
bool X11WindowManagerRuns();
// The default screen's root window; 0 without a display.
X11Window X11RootWindow();

// An unmapped child of parent at (x, y), made with a visual that OpenGL can
// draw to; 0 on failure. The parent is watched from then on.
X11Window CreateForeignChild(X11Window parent, int x, int y, int width, int height);
void DestroyForeignChild(X11Window child);

// Parents of children made above that have been destroyed since the last call.
std::vector<X11Window> TakeVanishedForeignParents();

struct ForeignSize {
    X11Window parent;
    int width;
    int height;
};
// New sizes of those parents since the last call, oldest first.
std::vector<ForeignSize> TakeResizedForeignParents();

// Our children of foreign parents that draw at a picture size take their
// parent's new size (window.cpp).
void FollowResizedForeignParents();
