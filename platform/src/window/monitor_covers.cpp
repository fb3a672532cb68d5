#include "window/monitor_covers.h"

#include "window/window_system.h"

#include <X11/Xlib.h>

#include <vector>

namespace {

// A connection of its own: SDL drops events of windows it did not make.
Display* coverDisplay = nullptr;
std::vector<Window> covers;
HWND coveredFor = nullptr;

Window MakeCover(const SDL_Rect& bounds) {
    const int screen = DefaultScreen(coverDisplay);
    XSetWindowAttributes attributes = {};
    // The server paints the black itself, and no window manager moves it.
    attributes.override_redirect = True;
    attributes.background_pixel = BlackPixel(coverDisplay, screen);
    attributes.event_mask = KeyPressMask | ButtonPressMask | PointerMotionMask;
    Window cover = XCreateWindow(coverDisplay, RootWindow(coverDisplay, screen), bounds.x, bounds.y,
                                 unsigned(bounds.w), unsigned(bounds.h), 0, CopyFromParent, InputOutput,
                                 CopyFromParent, CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
    XMapRaised(coverDisplay, cover);
    return cover;
}

}  // namespace

void CoverOtherMonitors(HWND saver, int saverDisplay) {
    const int displays = SDL_GetNumVideoDisplays();
    if (!VideoIsX11() || coverDisplay != nullptr || displays < 2) return;
    coverDisplay = XOpenDisplay(nullptr);
    if (coverDisplay == nullptr) return;
    for (int display = 0; display < displays; ++display) {
        SDL_Rect bounds;
        if (display == saverDisplay || SDL_GetDisplayBounds(display, &bounds) != 0) continue;
        covers.push_back(MakeCover(bounds));
    }
    XFlush(coverDisplay);
    coveredFor = saver;
}

void RemoveMonitorCovers(HWND window) {
    if (coverDisplay == nullptr || window != coveredFor) return;
    for (Window cover : covers) XDestroyWindow(coverDisplay, cover);
    covers.clear();
    XCloseDisplay(coverDisplay);
    coverDisplay = nullptr;
    coveredFor = nullptr;
}

void ForwardCoverInput() {
    if (coverDisplay == nullptr) return;
    while (XPending(coverDisplay) > 0) {
        XEvent event;
        XNextEvent(coverDisplay, &event);
        UINT message = 0;
        switch (event.type) {
            case KeyPress: message = WM_KEYDOWN; break;
            case ButtonPress: message = WM_LBUTTONDOWN; break;
            // The window procedure measures the move itself (GetCursorPos).
            case MotionNotify: message = WM_MOUSEMOVE; break;
            default: break;
        }
        if (message != 0 && coveredFor != nullptr) PostMessageA(coveredFor, message, 0, 0);
    }
}
