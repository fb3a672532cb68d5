// Display modes without touching the monitor: a full-screen request sets up a
// virtual screen of the requested size that the saver window covers, and the
// desktop mode puts things back. GetDeviceCaps answers for the mode in force.
#include "window_testing.h"
#include "window/monitor_covers.h"
#include "window/window_system.h"

#include <cstddef>

namespace {

// Larger sides are refused with DISP_CHANGE_BADMODE.
constexpr int kLargestVirtualSide = 8192;  // pixels
constexpr int kDefaultBitsPerPixel = 32;
constexpr int kScreenDpi = 96;

// Width, height and bits per pixel of the mode in force; a width of zero means the desktop's mode.
VirtualScreen virtualScreen = {0, 0, 0};
// Only SetFullScreenAvailableForTesting clears it; then every mode other than the desktop's fails.
bool fullScreenAvailable = true;
// The last state set through SPI_SETSCREENSAVERRUNNING, handed back as the previous one on the
// next call.
bool saverRunning = false;

struct RequestedMode {
    int width;
    int height;
    int bitsPerPixel;
};

// True when the caller's dmSize reaches past the field, so a shorter DEVMODEA never has fields
// read beyond what it declares.
bool Covers(const DEVMODEA& mode, std::size_t fieldEnd) { return mode.dmSize >= fieldEnd; }

// Fields the description leaves out (or sets to zero) keep the desktop's values.
RequestedMode ReadRequest(const DEVMODEA& mode) {
    RequestedMode request = {0, 0, 0};
    if ((mode.dmFields & DM_PELSWIDTH) && Covers(mode, offsetof(DEVMODEA, dmPelsWidth) + sizeof(DWORD))) {
        // Oversized values become kLargestVirtualSide + 1 instead of being cast, so a huge DWORD
        // cannot wrap into a small or negative int and is still refused; 100000 becomes 8193.
        request.width = static_cast<int>(mode.dmPelsWidth > kLargestVirtualSide ? kLargestVirtualSide + 1
                                                                                 : mode.dmPelsWidth);
    }
    if ((mode.dmFields & DM_PELSHEIGHT) && Covers(mode, offsetof(DEVMODEA, dmPelsHeight) + sizeof(DWORD))) {
        request.height = static_cast<int>(mode.dmPelsHeight > kLargestVirtualSide ? kLargestVirtualSide + 1
                                                                                  : mode.dmPelsHeight);
    }
    if ((mode.dmFields & DM_BITSPERPEL) && Covers(mode, offsetof(DEVMODEA, dmBitsPerPel) + sizeof(DWORD))) {
        // Likewise anything above 64 becomes 65, which then fails the 16, 24 or 32 check.
        request.bitsPerPixel = mode.dmBitsPerPel > 64 ? 65 : static_cast<int>(mode.dmBitsPerPel);
    }
    return request;
}

int DesktopBitsPerPixel(const SDL_DisplayMode& mode) {
    int bytes = SDL_BYTESPERPIXEL(mode.format);
    // A format whose byte size reads as zero counts as 32 bits.
    return bytes > 0 ? bytes * 8 : kDefaultBitsPerPixel;
}

}  // namespace

VirtualScreen ActiveVirtualScreen() { return virtualScreen; }

// XRandR's own list: SDL's is made once, at its start, and misses outputs
// switched on since that no full query of the screen has yet reported.
bool DesktopBounds(SDL_Rect* bounds) {
    // The primary monitor's bounds come first; SDL's display 0 answers only when they can't be
    // had.
    return EnsureVideo() && (PrimaryMonitorBounds(bounds) || SDL_GetDisplayBounds(0, bounds) == 0);
}

void SetFullScreenAvailableForTesting(bool available) { fullScreenAvailable = available; }

LONG WINAPI ChangeDisplaySettingsA(DEVMODEA* mode, DWORD flags) {
    bool testOnly = (flags & CDS_TEST) != 0;
    // A null mode asks for nothing.
    RequestedMode request = mode != nullptr ? ReadRequest(*mode) : RequestedMode{0, 0, 0};
    bool asksNothing = request.width == 0 && request.height == 0 && request.bitsPerPixel == 0;
    // With CDS_FULLSCREEN even an empty request goes on, to become a virtual screen of the
    // desktop's own size.
    if (asksNothing && !(flags & CDS_FULLSCREEN)) {
        // The registry's mode, which is the desktop's: the virtual screen ends.
        if (!testOnly) {
            virtualScreen = {0, 0, 0};
        }
        return DISP_CHANGE_SUCCESSFUL;
    }
    if (!EnsureVideo()) {
        return DISP_CHANGE_FAILED;
    }
    SDL_DisplayMode desktop;
    if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) {
        return DISP_CHANGE_FAILED;
    }
    // Unset fields take the desktop's: asking only for width 800 on a 1920x1080 desktop gives
    // 800x1080 at the desktop's depth.
    int width = request.width != 0 ? request.width : desktop.w;
    int height = request.height != 0 ? request.height : desktop.h;
    int bitsPerPixel = request.bitsPerPixel != 0 ? request.bitsPerPixel : DesktopBitsPerPixel(desktop);
    if (width > kLargestVirtualSide || height > kLargestVirtualSide ||
        (bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32)) {
        return DISP_CHANGE_BADMODE;
    }
    // Depth is not compared, so the desktop's size at any accepted depth counts as the desktop.
    bool isDesktop = width == desktop.w && height == desktop.h;
    if (isDesktop && !(flags & CDS_FULLSCREEN)) {
        if (!testOnly) {
            virtualScreen = {0, 0, 0};
        }
        return DISP_CHANGE_SUCCESSFUL;
    }
    if (!fullScreenAvailable) {
        return DISP_CHANGE_FAILED;
    }
    // CDS_TEST checks the request and reports the result without changing the mode in force.
    if (!testOnly) {
        virtualScreen = {width, height, bitsPerPixel};
    }
    return DISP_CHANGE_SUCCESSFUL;
}

int WINAPI GetDeviceCaps(HDC dc, int index) {
    // A null device context gets zero for every index.
    if (dc == nullptr) {
        return 0;
    }
    switch (index) {
        case PLANES:
            return 1;
        case LOGPIXELSX:
        case LOGPIXELSY:
            return kScreenDpi;
        default:
            break;
    }
    SDL_DisplayMode desktop;
    if (!EnsureVideo() || SDL_GetDesktopDisplayMode(0, &desktop) != 0) {
        return 0;
    }
    // A nonzero virtual width means a full-screen mode is in force, whose numbers replace the
    // desktop's.
    bool isVirtual = virtualScreen.width > 0;
    switch (index) {
        case HORZRES:
            return isVirtual ? virtualScreen.width : desktop.w;
        case VERTRES:
            return isVirtual ? virtualScreen.height : desktop.h;
        case BITSPIXEL:
            return isVirtual ? virtualScreen.bitsPerPixel : DesktopBitsPerPixel(desktop);
        case VREFRESH:
            // The refresh rate is the desktop's even in a virtual mode.
            return desktop.refresh_rate;
        default:
            return 0;
    }
}

BOOL WINAPI SystemParametersInfoA(UINT action, UINT uiParam, PVOID pvParam, UINT /*winIni*/) {
    if (action != SPI_SETSCREENSAVERRUNNING) {
        return FALSE;
    }
    // The previous state goes out first, then uiParam sets the new one.
    if (pvParam != nullptr) {
        *static_cast<BOOL*>(pvParam) = saverRunning ? TRUE : FALSE;
    }
    saverRunning = uiParam != 0;
    // Without video initialised only the flag changes; SDL's screen saver is not touched.
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        if (saverRunning) {
            SDL_DisableScreenSaver();
        } else {
            SDL_EnableScreenSaver();
        }
    }
    return TRUE;
}
