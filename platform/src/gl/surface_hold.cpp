// The software GL driver (while it presents) and SDL (while it makes a
// context) ask the server about the window; if the window has just been
// destroyed, the failed request leaves the answer undefined and they crash on
// it. Grabbing the server on the connection they use themselves makes the
// window's existence settle first: another client's destroy waits until we
// let go, and a window already gone is not touched at all. Our children of
// foreign windows draw into a framebuffer of their own, so that only these
// short moments touch the window.
#include "gl/surface_hold.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace {

struct X11Surface {
    Display* display = nullptr;
    Window window = 0;
};

X11Surface SurfaceOf(SDL_Window* sdlWindow) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (sdlWindow == nullptr || !SDL_GetWindowWMInfo(sdlWindow, &info) || info.subsystem != SDL_SYSWM_X11) {
        return {};
    }
    return {info.info.x11.display, info.info.x11.window};
}

}  // namespace

bool HoldSurface(SDL_Window* sdlWindow) {
    X11Surface surface = SurfaceOf(sdlWindow);
    if (surface.display == nullptr) {
        return true;  // not on X11: nothing another program could pull away
    }
    XGrabServer(surface.display);
    // A round trip: an error (the window is gone) goes to the process's
    // handler, which ignores it, and the call returns zero.
    XWindowAttributes attributes;
    if (XGetWindowAttributes(surface.display, surface.window, &attributes) == 0) {
        XUngrabServer(surface.display);
        XFlush(surface.display);
        return false;
    }
    return true;
}

void ReleaseSurfaceHold(SDL_Window* sdlWindow) {
    X11Surface surface = SurfaceOf(sdlWindow);
    if (surface.display == nullptr) {
        return;
    }
    XUngrabServer(surface.display);
    XFlush(surface.display);
}
