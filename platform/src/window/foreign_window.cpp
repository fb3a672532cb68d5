// Our own X11 connection for windows of other programs.
#include "window/foreign_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <GL/glx.h>

#include <algorithm>
#include <string>

namespace {

// A window made inside another program's window, with the colormap created for it;
// DestroyForeignChild frees both together.
struct ForeignChild {
    X11Window child;
    X11Window parent;
    Colormap colormap;
};

// Opened on first use by Connection; after one failure no further attempt is made.
Display* connection = nullptr;
bool connectionFailed = false;
bool errorSeen = false;  // on our connection since the last ResetErrors
// The live children, searched by DestroyForeignChild and matched against events by
// ReadForeignEvents.
std::vector<ForeignChild> children;
// Filled by ReadForeignEvents and emptied by the two Take functions.
std::vector<X11Window> vanishedParents;
std::vector<ForeignSize> resizedParents;

// Installed for the whole process, so errors on every connection are swallowed, but only ours set
// errorSeen.
int IgnoreError(Display* display, XErrorEvent* /*error*/) {
    // The preview parent can vanish at any moment; requests that still name it
    // (ours, SDL's or the GL driver's) fail harmlessly.
    if (display == connection) {
        errorSeen = true;
    }
    return 0;
}

Display* Connection() {
    if (connection == nullptr && !connectionFailed) {
        connection = XOpenDisplay(nullptr);
        connectionFailed = connection == nullptr;
        if (connection != nullptr) {
            InstallX11ErrorHandler();
        }
    }
    return connection;
}

// Syncs first so that errors from earlier requests are not charged to the ones that follow.
void ResetErrors() {
    XSync(connection, False);
    errorSeen = false;
}

// Xlib reports errors asynchronously; syncing makes every request sent so far report before
// errorSeen is read.
bool RequestsFailed() {
    XSync(connection, False);
    return errorSeen;
}

}  // namespace

void InstallX11ErrorHandler() {
    XSetErrorHandler(IgnoreError);
}

bool X11WindowRect(X11Window window, RECT* rect) {
    Display* display = Connection();
    if (display == nullptr || window == 0 || rect == nullptr) {
        return false;
    }
    // A window that has vanished shows up through the error handler, so each query is bracketed by
    // ResetErrors and RequestsFailed.
    ResetErrors();
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) == 0 || RequestsFailed()) {
        return false;
    }
    int rootX = 0;
    int rootY = 0;
    Window unusedChild;
    // The window's own origin mapped to root coordinates gives its screen position; right and
    // bottom come from the width and height.
    if (!XTranslateCoordinates(display, window, attributes.root, 0, 0, &rootX, &rootY, &unusedChild) ||
        RequestsFailed()) {
        return false;
    }
    *rect = {rootX, rootY, rootX + attributes.width, rootY + attributes.height};
    return true;
}

X11Window X11RootWindow() {
    Display* display = Connection();
    return display != nullptr ? DefaultRootWindow(display) : 0;
}

X11Window X11ActiveWindow() {
    Display* display = Connection();
    if (display == nullptr) {
        return 0;
    }
    ResetErrors();
    // With only_if_exists set, a missing atom means nothing publishes the property, so the lookup
    // is skipped.
    Atom activeAtom = XInternAtom(display, "_NET_ACTIVE_WINDOW", True);
    if (activeAtom != None) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long remaining = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, DefaultRootWindow(display), activeAtom, 0, 1, False, XA_WINDOW, &type,
                               &format, &count, &remaining, &data) == Success &&
            data != nullptr) {
            // Anything but exactly one 32-bit window id counts as no answer and falls through to
            // the input focus.
            X11Window active = (type == XA_WINDOW && format == 32 && count == 1)
                                   ? *reinterpret_cast<unsigned long*>(data)
                                   : 0;
            XFree(data);
            if (active != 0) {
                return active;
            }
        }
    }
    Window focus = None;
    int revert = 0;
    // Without an EWMH answer, the X input focus stands in.
    XGetInputFocus(display, &focus, &revert);
    // None and PointerRoot name no window.
    return focus > PointerRoot ? focus : 0;
}

bool X11WindowManagerRuns() {
    Display* display = Connection();
    if (display == nullptr) {
        return false;
    }
    // An ICCCM window manager owns the WM_Sn selection for its screen, WM_S0 on screen 0.
    const std::string selection = "WM_S" + std::to_string(DefaultScreen(display));
    if (XGetSelectionOwner(display, XInternAtom(display, selection.c_str(), False)) != None) {
        return true;
    }
    // Otherwise a manager that announces itself only through _NET_SUPPORTING_WM_CHECK on the root
    // window still counts.
    Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) {
        return false;
    }
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    ResetErrors();
    bool announced = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                        &format, &count, &remaining, &data) == Success &&
                     data != nullptr && type == XA_WINDOW && count == 1;
    if (data != nullptr) {
        XFree(data);
    }
    // An error during the property read also counts as no manager.
    return announced && !RequestsFailed();
}

X11Window CreateForeignChild(X11Window parent, int x, int y, int width, int height) {
    Display* display = Connection();
    if (display == nullptr || parent == 0 || width <= 0 || height <= 0) {
        return 0;
    }
    ResetErrors();
    XWindowAttributes parentAttributes;
    if (XGetWindowAttributes(display, parent, &parentAttributes) == 0 || RequestsFailed()) {
        return 0;
    }
    int screen = XScreenNumberOfScreen(parentAttributes.screen);
    // Double-buffered RGBA with a depth buffer of at least 16 bits, so GL can draw into the child.
    int visualRequest[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 1, GLX_GREEN_SIZE, 1,
                           GLX_BLUE_SIZE, 1, GLX_DEPTH_SIZE, 16, None};
    XVisualInfo* visual = glXChooseVisual(display, screen, visualRequest);
    if (visual == nullptr) {
        return 0;
    }
    // A colormap for the chosen visual, which can differ from the parent's; X requires a matching
    // colormap when the visuals differ.
    Colormap colormap = XCreateColormap(display, parentAttributes.root, visual->visual, AllocNone);
    XSetWindowAttributes attributes = {};
    attributes.colormap = colormap;
    attributes.background_pixel = BlackPixel(display, screen);
    attributes.border_pixel = 0;
    // StructureNotify on the child reports its own destruction to ReadForeignEvents.
    attributes.event_mask = StructureNotifyMask;
    // On the root window itself no window manager frames or moves it.
    attributes.override_redirect = parent == parentAttributes.root ? True : False;
    X11Window child = XCreateWindow(display, parent, x, y, static_cast<unsigned>(width),
                                    static_cast<unsigned>(height), 0, visual->depth, InputOutput, visual->visual,
                                    CWColormap | CWBackPixel | CWBorderPixel | CWEventMask | CWOverrideRedirect,
                                    &attributes);
    XFree(visual);
    // StructureNotify on the parent brings its resizes and its destruction.
    XSelectInput(display, parent, StructureNotifyMask);
    // Any error since ResetErrors, such as a parent destroyed meanwhile, undoes the window and the
    // colormap.
    if (RequestsFailed()) {
        if (child != 0) {
            XDestroyWindow(display, child);
        }
        XFreeColormap(display, colormap);
        // Syncs so that the cleanup reaches the server before returning.
        XSync(display, False);
        return 0;
    }
    // Only a child created without error is recorded for cleanup and event matching.
    children.push_back({child, parent, colormap});
    return child;
}

void DestroyForeignChild(X11Window child) {
    auto found = std::find_if(children.begin(), children.end(),
                              [child](const ForeignChild& entry) { return entry.child == child; });
    // Unknown children are ignored, so destroying the same child twice does nothing the second
    // time.
    if (found == children.end() || connection == nullptr) {
        return;
    }
    XDestroyWindow(connection, found->child);
    XFreeColormap(connection, found->colormap);
    children.erase(found);
    XSync(connection, False);
}

namespace {

void ReadForeignEvents() {
    if (connection == nullptr) {
        return;
    }
    // Drains every queued event without blocking; XPending also flushes and reads whatever the
    // server has sent.
    while (XPending(connection) > 0) {
        XEvent event;
        XNextEvent(connection, &event);
        if (event.type == ConfigureNotify) {
            for (const ForeignChild& entry : children) {
                if (entry.parent == event.xconfigure.window) {
                    // Each child of that parent adds an entry, so a parent with two children is
                    // reported twice per resize.
                    resizedParents.push_back({entry.parent, event.xconfigure.width, event.xconfigure.height});
                }
            }
            continue;
        }
        // Other event types are dropped.
        if (event.type != DestroyNotify) {
            continue;
        }
        X11Window gone = event.xdestroywindow.window;
        for (const ForeignChild& entry : children) {
            // The child dies with its parent; either news ends the preview.
            if (entry.parent == gone || entry.child == gone) {
                // The parent is pushed in both cases; several children or both notifications give
                // duplicates, which TakeVanishedForeignParents removes.
                vanishedParents.push_back(entry.parent);
            }
        }
    }
}

}  // namespace

std::vector<X11Window> TakeVanishedForeignParents() {
    ReadForeignEvents();
    std::vector<X11Window> result;
    result.swap(vanishedParents);
    // Sorted and deduplicated, so each parent appears once even when both its child's and its own
    // destruction arrived.
    std::sort(result.begin(), result.end());
    result.erase(std::unique(result.begin(), result.end()), result.end());
    return result;
}

// Resizes come back in arrival order without merging, so a parent resized twice appears twice, its
// last entry giving the current size.
std::vector<ForeignSize> TakeResizedForeignParents() {
    ReadForeignEvents();
    std::vector<ForeignSize> result;
    result.swap(resizedParents);
    return result;
}
