// Starts SDL's video subsystem on first use, with the hints this layer relies on.
#include "window/foreign_window.h"
#include "window/window_system.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

enum class VideoState { NotStarted, Running, Failed };
constexpr int kMinimumVisualDepth = 15;  // bits: five per colour
VideoState videoState = VideoState::NotStarted;
std::thread::id videoThread;

// Without a display SDL may fall back to a driver that draws nowhere; a saver
// nobody can see or stop counts as no display, unless asked for by name
// (as the tests do).
bool ShowsAnything() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr) {
        return false;
    }
    const char* requested = std::getenv("SDL_VIDEODRIVER");
    bool invisible = std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0 ||
                     std::strcmp(driver, "evdev") == 0;
    return !invisible || (requested != nullptr && std::strstr(requested, driver) != nullptr);
}

// The GL driver draws only into true-colour visuals, and the saver's pixel
// format asks for five bits per colour: on a display without such a visual
// (an 8-bit one) no saver window can be made.
bool OffersTrueColourVisual() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return true;  // SDL's own connection worked; its window creation decides
    }
    XVisualInfo wanted = {};
    wanted.screen = DefaultScreen(display);
    int count = 0;
    XVisualInfo* visuals = XGetVisualInfo(display, VisualScreenMask, &wanted, &count);
    bool found = false;
    for (int i = 0; i < count; ++i) {
        found = found || ((visuals[i].c_class == TrueColor || visuals[i].c_class == DirectColor) &&
                          visuals[i].depth >= kMinimumVisualDepth);
    }
    if (visuals != nullptr) {
        XFree(visuals);
    }
    XCloseDisplay(display);
    return found;
}

}  // namespace

bool EnsureVideo() {
    if (videoState == VideoState::NotStarted) {
        // Signals are turned into an orderly close here, not into SDL_QUIT.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // The desktop's own saver stays allowed until SPI_SETSCREENSAVERRUNNING says otherwise.
        SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
        SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
        SDL_SetHint(SDL_HINT_VIDEO_FOREIGN_WINDOW_OPENGL, "1");
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            videoState = VideoState::Failed;
            return false;
        }
        if (!ShowsAnything()) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            videoState = VideoState::Failed;
            return false;
        }
        videoState = VideoState::Running;
        videoThread = std::this_thread::get_id();
        // Held for the whole process: SDL would otherwise unload the GL
        // driver with the last window and load it again for the next one.
        SDL_GL_LoadLibrary(nullptr);
        if (VideoIsX11()) {
            InstallX11ErrorHandler();
        }
        InstallShutdownSignals();
        if (VideoIsX11() && !OffersTrueColourVisual()) {
            // Said once, at the start; creating the saver window fails afterwards.
            MessageBoxA(nullptr, "No suitable visual was found:  the display has no true-colour visual for OpenGL.",
                        "Error", MB_OK);
        }
    }
    return videoState == VideoState::Running;
}

bool VideoIsX11() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && std::strcmp(driver, "x11") == 0;
}

bool OnVideoThread() {
    return videoState == VideoState::Running && std::this_thread::get_id() == videoThread;
}

// Leak checks of builds with sanitizers: the system GL driver and D-Bus
// library, reached through SDL, keep allocations they never free; they are not
// this program's to fix. Mesa's software driver loses the draw context of its
// feedback mode (used by tests) with every GL context. Fontconfig and GLib
// (under GTK, for dialogs) keep their process-wide caches and type data.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libSDL2-2.0.so\n"
           "leak:libdbus-1.so\n"
           "leak:swrast_dri.so\n"
           "leak:libfontconfig.so\n"
           "leak:libglib-2.0.so\n";
}
