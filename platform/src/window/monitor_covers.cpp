/*
 * Keeps a full-screen saver on the primary monitor and black override-redirect windows on every
 * other monitor, using an X connection of its own. CoverOtherMonitors opens the watch once, and
 * only for one saver at a time. ApplyLayout turns LayoutOf's result into a moved saver plus
 * created, moved or destroyed covers. FollowMonitors drains the connection on each event pump:
 * XRandR changes are applied and reported as WM_DISPLAYCHANGE, and input on covers is posted to
 * the saver. RemoveMonitorCovers undoes all of this when the saver is destroyed.
 */
#include "window/monitor_covers.h"

#include "window/monitor_layout.h"
#include "window/window_system.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <vector>

namespace {

// A default depth of 24 or more is reported as 32 bits per pixel, and a smaller one as itself: 24
// gives 32, 16 gives 16.
constexpr int kMinimumTrueColourDepth = 24;  // bits; Windows counts such a mode as 32 bits per pixel
constexpr int kTrueColourBitsPerPixel = 32;
constexpr int kLayoutEventMask = RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask;

// The one watch shared by every function here. A non-null `saver` means covers exist and the
// monitors are being followed.
struct Following {
    // A connection of its own: SDL drops events of windows it did not make.
    Display* display = nullptr;
    // Set once opening fails, so the display is never asked again.
    bool connectionFailed = false;
    int layoutEventBase = -1;  // XRandR's first event number; -1 without XRandR
    HWND saver = nullptr;
    Window saverWindow = 0;
    std::vector<Window> covers;
};

Following following;

// Opens the connection on the first call and asks whether XRandR is there. Later calls return the
// same connection, or null after a failed open.
Display* LayoutConnection() {
    if (following.display == nullptr && !following.connectionFailed) {
        following.display = XOpenDisplay(nullptr);
        following.connectionFailed = following.display == nullptr;
        int errorBase = 0;
        if (following.display != nullptr &&
            !XRRQueryExtension(following.display, &following.layoutEventBase, &errorBase)) {
            following.layoutEventBase = -1;
        }
    }
    return following.display;
}

// 0 when SDL's window is not an X11 window.
Window X11WindowOf(SDL_Window* sdlWindow) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(sdlWindow, &info) || info.subsystem != SDL_SYSWM_X11) {
        return 0;
    }
    return info.info.x11.window;
}

// The cover listens for keys, buttons and moves on this connection, which is why its input reaches
// FollowMonitors and not SDL. XMapRaised puts it above the windows already there.
Window MakeCover(const SDL_Rect& bounds) {
    Display* display = following.display;
    const int screen = DefaultScreen(display);
    XSetWindowAttributes attributes = {};
    // The server paints the black itself, and no window manager moves it.
    attributes.override_redirect = True;
    attributes.background_pixel = BlackPixel(display, screen);
    attributes.event_mask = KeyPressMask | ButtonPressMask | PointerMotionMask;
    Window cover = XCreateWindow(display, RootWindow(display, screen), bounds.x, bounds.y, unsigned(bounds.w),
                                 unsigned(bounds.h), 0, CopyFromParent, InputOutput, CopyFromParent,
                                 CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
    XMapRaised(display, cover);
    return cover;
}

// The saver's window onto its monitor; a window manager, where one runs, has
// the last word on a full-screen window's place.
void PlaceSaver(const SDL_Rect& place) {
    // The saver's place on the root is found by translating its (0, 0). It is moved only when that
    // place and size differ from the wanted ones, and nothing is done once its window is gone.
    Display* display = following.display;
    XWindowAttributes attributes;
    int x = 0;
    int y = 0;
    Window child = 0;
    if (following.saverWindow == 0 || !XGetWindowAttributes(display, following.saverWindow, &attributes) ||
        !XTranslateCoordinates(display, following.saverWindow, attributes.root, 0, 0, &x, &y, &child)) {
        return;
    }
    const SDL_Rect now = {x, y, attributes.width, attributes.height};
    if (!SDL_RectEquals(&now, &place)) {
        XMoveResizeWindow(display, following.saverWindow, place.x, place.y, unsigned(place.w), unsigned(place.h));
    }
}

// Covers are matched to places by index: existing ones are moved, extra places get new covers, and
// surplus covers are destroyed from the back. With 3 covers and 1 place, covers[0] moves and the
// other two go. The flush sends it all before returning.
ScreenLayout ApplyLayout() {
    const ScreenLayout layout = LayoutOf(QueryMonitors(following.display));
    if (layout.saver.w > 0) {
        PlaceSaver(layout.saver);
    }
    std::vector<Window>& covers = following.covers;
    for (std::size_t i = 0; i < layout.covers.size(); ++i) {
        const SDL_Rect& place = layout.covers[i];
        if (i < covers.size()) {
            XMoveResizeWindow(following.display, covers[i], place.x, place.y, unsigned(place.w), unsigned(place.h));
        } else {
            covers.push_back(MakeCover(place));
        }
    }
    for (; covers.size() > layout.covers.size(); covers.pop_back()) {
        XDestroyWindow(following.display, covers.back());
    }
    XFlush(following.display);
    return layout;
}

// RRNotify covers the CRTC and output changes selected in kLayoutEventMask. Without XRandR the
// base is -1, so nothing counts.
bool IsLayoutEvent(const XEvent& event) {
    const int base = following.layoutEventBase;
    return base >= 0 && (event.type == base + RRScreenChangeNotify || event.type == base + RRNotify);
}

// Every key becomes WM_KEYDOWN and every button WM_LBUTTONDOWN; which one it was is not passed on.
UINT CoverInputMessage(const XEvent& event) {
    switch (event.type) {
        case KeyPress: return WM_KEYDOWN;
        case ButtonPress: return WM_LBUTTONDOWN;
        // The window procedure measures the move itself (GetCursorPos).
        case MotionNotify: return WM_MOUSEMOVE;
        default: return 0;
    }
}

WPARAM BitsPerPixel() {
    const int depth = DefaultDepth(following.display, DefaultScreen(following.display));
    return WPARAM(depth >= kMinimumTrueColourDepth ? kTrueColourBitsPerPixel : depth);
}

}  // namespace

// Queries the monitors afresh on each call. It fails when there is no X11, no connection, or no
// monitor of positive width.
bool PrimaryMonitorBounds(SDL_Rect* bounds) {
    if (!VideoIsX11() || LayoutConnection() == nullptr) {
        return false;
    }
    const ScreenLayout layout = LayoutOf(QueryMonitors(following.display));
    *bounds = layout.saver;
    return layout.saver.w > 0;
}

// A second saver is ignored until RemoveMonitorCovers clears the first. Without XRandR the layout
// is applied once and never followed.
void CoverOtherMonitors(HWND saver, SDL_Window* sdlWindow) {
    if (!VideoIsX11() || following.saver != nullptr || LayoutConnection() == nullptr) {
        return;
    }
    following.saver = saver;
    following.saverWindow = X11WindowOf(sdlWindow);
    if (following.layoutEventBase >= 0) {
        XRRSelectInput(following.display, DefaultRootWindow(following.display), kLayoutEventMask);
    }
    ApplyLayout();
}

void RemoveMonitorCovers(HWND window) {
    if (following.saver == nullptr || window != following.saver) {
        return;
    }
    for (Window cover : following.covers) {
        XDestroyWindow(following.display, cover);
    }
    following.covers.clear();
    if (following.layoutEventBase >= 0) {
        XRRSelectInput(following.display, DefaultRootWindow(following.display), 0);
    }
    // Discarding the queued events keeps input that arrived on the covers from being posted after
    // the saver is gone.
    XSync(following.display, True);  // the covers' last input goes with them
    following.saver = nullptr;
    following.saverWindow = 0;
}

void FollowMonitors() {
    if (following.saver == nullptr) {
        return;
    }
    // A round trip: whatever the server did before the events SDL has read
    // (a change of the monitors behind a pointer move) is now queued here.
    XSync(following.display, False);
    bool layoutChanged = false;
    // Every pending event is read; any number of layout events leads to one ApplyLayout after the
    // loop.
    while (XPending(following.display) > 0) {
        XEvent event;
        XNextEvent(following.display, &event);
        if (IsLayoutEvent(event)) {
            // Brings Xlib's idea of the screen size up to date, which the whole-screen fallback in
            // QueryMonitors reads.
            XRRUpdateConfiguration(&event);
            layoutChanged = true;
        } else if (UINT message = CoverInputMessage(event); message != 0) {
            PostMessageA(following.saver, message, 0, 0);
        }
    }
    if (layoutChanged) {
        const ScreenLayout layout = ApplyLayout();
        // lParam holds the saver monitor's new width and height, both 0 when no monitor is left.
        SendMessageA(following.saver, WM_DISPLAYCHANGE, BitsPerPixel(), MAKELPARAM(layout.saver.w, layout.saver.h));
    }
}
