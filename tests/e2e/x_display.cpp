/*
 * Wraps one Xlib connection for the end-to-end tests. It creates, moves, focuses and closes
 * windows, polls the window tree until a named window is viewable or a window holds the focus, and
 * reads back geometry and pixels. One process-wide handler records protocol errors in a single
 * flag, which each query clears before its request and checks afterwards. A window that vanishes
 * mid-query therefore yields a failed or empty result instead of ending the test program.
 * PrivateXServer starts an Xvfb of a given size and learns its display name through a pipe.
 */
#include "x_display.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <thread>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Shared by every connection in the process, so each guarded query resets it immediately before
// the request it checks.
bool errorSeen = false;

// Returning, rather than leaving the default handler to exit, lets a BadWindow from a window
// destroyed between listing and querying surface as an ordinary failed call.
int NoteError(Display*, XErrorEvent*) {
    errorSeen = true;
    return 0;
}

}  // namespace

XDisplayConnection::XDisplayConnection(const char* name) {
    display_ = XOpenDisplay(name);
    // The handler is global to Xlib, so each new connection installs the same function again.
    XSetErrorHandler(NoteError);
}

XDisplayConnection::~XDisplayConnection() {
    if (display_ != nullptr) {
        XCloseDisplay(display_);
    }
}

int XDisplayConnection::ScreenWidth() const { return DisplayWidth(display_, DefaultScreen(display_)); }

int XDisplayConnection::ScreenHeight() const { return DisplayHeight(display_, DefaultScreen(display_)); }

XWindowId XDisplayConnection::Root() const { return DefaultRootWindow(display_); }

XWindowId XDisplayConnection::CreateWindow(int width, int height) {
    int screen = DefaultScreen(display_);
    Window window = XCreateSimpleWindow(display_, Root(), 100, 100, static_cast<unsigned>(width),
                                        static_cast<unsigned>(height), 0, BlackPixel(display_, screen),
                                        BlackPixel(display_, screen));
    XMapWindow(display_, window);
    // Waits until the server has handled the create and map, so a caller can focus or query the
    // returned window at once.
    XSync(display_, False);
    return window;
}

void XDisplayConnection::DestroyWindow(XWindowId window) {
    XDestroyWindow(display_, window);
    XSync(display_, False);
}

void XDisplayConnection::Resize(XWindowId window, int width, int height) {
    XResizeWindow(display_, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(display_, False);
}

void XDisplayConnection::Move(XWindowId window, int x, int y) {
    XMoveWindow(display_, window, x, y);
    XSync(display_, False);
}

bool XDisplayConnection::OverrideRedirect(XWindowId window) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(display_, window, &attributes) && attributes.override_redirect;
}

void XDisplayConnection::Focus(XWindowId window) {
    XRaiseWindow(display_, window);
    // RevertToPointerRoot hands the focus back to the pointer root if this window later becomes
    // unviewable.
    XSetInputFocus(display_, window, RevertToPointerRoot, CurrentTime);
    XSync(display_, False);
}

XWindowId XDisplayConnection::WaitForNamedWindow(const std::string& name, std::chrono::milliseconds limit,
                                                 bool framed) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    do {
        std::vector<XWindowId> candidates = Children(Root());
        if (framed) {
            // tops is fixed at the top-level count, so only one level is added. Children of frames
            // are searched, but windows inside those are not.
            for (std::size_t i = 0, tops = candidates.size(); i < tops; ++i) {
                std::vector<XWindowId> inner = Children(candidates[i]);
                candidates.insert(candidates.end(), inner.begin(), inner.end());
            }
        }
        for (XWindowId window : candidates) {
            char* windowName = nullptr;
            errorSeen = false;
            if (XFetchName(display_, window, &windowName) && windowName != nullptr) {
                bool match = name == windowName;
                XFree(windowName);
                XWindowAttributes attributes;
                if (match && XGetWindowAttributes(display_, window, &attributes) &&
                    attributes.map_state == IsViewable) {
                    return window;
                }
            }
        }
        // The do-while makes one full pass even with a zero limit; on timeout it returns 0, which
        // callers test with ASSERT_NE.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < deadline);
    return 0;
}

bool XDisplayConnection::WaitForFocus(XWindowId window, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    do {
        Window focus = None;
        int revert = 0;
        XGetInputFocus(display_, &focus, &revert);
        if (focus == window) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

std::vector<XWindowId> XDisplayConnection::Children(XWindowId window) {
    std::vector<XWindowId> result;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    errorSeen = false;
    // With the flag checked, a window destroyed since it was listed yields an empty list.
    if (XQueryTree(display_, window, &root, &parent, &children, &count) && !errorSeen) {
        result.assign(children, children + count);
    }
    if (children != nullptr) {
        XFree(children);
    }
    return result;
}

bool XDisplayConnection::Geometry(XWindowId window, WindowGeometry* geometry) {
    XWindowAttributes attributes;
    errorSeen = false;
    if (!XGetWindowAttributes(display_, window, &attributes) || errorSeen) {
        return false;
    }
    *geometry = {attributes.x, attributes.y, attributes.width, attributes.height};
    return true;
}

bool XDisplayConnection::Image(XWindowId window, int width, int height, std::vector<unsigned char>* rgb) {
    errorSeen = false;
    XImage* image = XGetImage(display_, window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
    // The sync ensures any error from the request has reached NoteError before the flag is read.
    XSync(display_, False);
    if (image == nullptr || errorSeen) {
        return false;
    }
    // Rows follow each other with three bytes per pixel; with width 4, pixel (1,2) starts at
    // (2*4+1)*3 = 27.
    rgb->resize(std::size_t(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            unsigned char* out = rgb->data() + (std::size_t(y) * width + x) * 3;
            // Each channel is masked and shifted down by its mask's trailing zero bits. With
            // red_mask 0xff0000, pixel 0x336699 gives 0x33, that is 51.
            out[0] = static_cast<unsigned char>((pixel & image->red_mask) >> __builtin_ctzl(image->red_mask));
            out[1] = static_cast<unsigned char>((pixel & image->green_mask) >> __builtin_ctzl(image->green_mask));
            out[2] = static_cast<unsigned char>((pixel & image->blue_mask) >> __builtin_ctzl(image->blue_mask));
        }
    }
    XDestroyImage(image);
    return true;
}

bool XDisplayConnection::Pixel(XWindowId window, int x, int y, int rgb[3]) {
    errorSeen = false;
    // A 1x1 read at (x,y); a point outside the window makes the request fail, and false is
    // returned.
    XImage* image = XGetImage(display_, window, x, y, 1, 1, AllPlanes, ZPixmap);
    XSync(display_, False);
    if (image == nullptr || errorSeen) {
        return false;
    }
    unsigned long pixel = XGetPixel(image, 0, 0);
    rgb[0] = static_cast<int>((pixel & image->red_mask) >> __builtin_ctzl(image->red_mask));
    rgb[1] = static_cast<int>((pixel & image->green_mask) >> __builtin_ctzl(image->green_mask));
    rgb[2] = static_cast<int>((pixel & image->blue_mask) >> __builtin_ctzl(image->blue_mask));
    XDestroyImage(image);
    return true;
}

XWindowId XDisplayConnection::TransientFor(XWindowId window) {
    Window owner = None;
    errorSeen = false;
    // No hint and an error both give 0, meaning no owner.
    if (!XGetTransientForHint(display_, window, &owner) || errorSeen) {
        return 0;
    }
    return owner;
}

void XDisplayConnection::RequestClose(XWindowId window) {
    // Builds the WM_DELETE_WINDOW client message a window manager sends to close a window; l[0]
    // carries the protocol atom and l[1] the timestamp.
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask, the event goes to the client that created the window.
    XSendEvent(display_, window, False, NoEventMask, &event);
    XSync(display_, False);
}

PrivateXServer::PrivateXServer(int width, int height, int depth) {
    int ends[2];
    // Without a pipe no server is started and name_ stays empty, which callers check through
    // Name().
    if (pipe(ends) != 0) {
        return;
    }
    std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth);
    // The write end is inherited by Xvfb and passed by number; the server writes its display
    // number and a newline there.
    std::string displayFd = std::to_string(ends[1]);
    const char* argv[] = {"Xvfb", "-displayfd", displayFd.c_str(), "-screen", "0", screen.c_str(), "-noreset",
                          "-nolisten", "tcp", nullptr};
    pid_t pid = -1;
    if (posix_spawnp(&pid, "Xvfb", nullptr, nullptr, const_cast<char**>(argv), environ) == 0) {
        pid_ = pid;
    }
    // Dropping this copy of the write end means that if Xvfb dies, the read sees end of file
    // instead of waiting.
    close(ends[1]);
    // The server writes its display number once it accepts clients.
    std::string number;
    pollfd readable = {ends[0], POLLIN, 0};
    // Each byte waits up to 10 s. Timeout, error, end of file or newline stops the loop; "99\n"
    // becomes ":99".
    while (pid_ > 0 && poll(&readable, 1, 10000) > 0) {
        char c = 0;
        if (read(ends[0], &c, 1) != 1 || c == '\n') {
            break;
        }
        number += c;
    }
    close(ends[0]);
    if (!number.empty()) {
        name_ = ":" + number;
    }
}

PrivateXServer::~PrivateXServer() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        // Reaping the server after SIGTERM leaves no zombie, and its display is gone before the
        // next test starts one.
        waitpid(pid_, &status, 0);
    }
}
