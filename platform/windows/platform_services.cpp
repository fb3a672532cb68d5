// The platform services Win32 has no single call for, on Windows itself.
#include "platform/include/platform_services.h"

namespace {

// Local\ is the user's session: savers on the same desktop share one lock.
constexpr const char* kMusicLockName = "Local\\Sparse Saver music";
constexpr const char* kSettingsLocation = "HKEY_CURRENT_USER\\Software\\Qe\\Sparse Saver";

HANDLE musicLock = nullptr;
bool musicLockAsked = false;
bool musicLockHeld = false;

// Where a window left full screen returns to.
struct WindowedPlacement {
    HWND window;
    LONG_PTR style;
    RECT rect;
};
WindowedPlacement windowedPlacement = {};

}  // namespace

// The mutex is owned, not merely made: a saver that is ending releases it
// (or abandons it by ending), and the one started in its place takes it over.
bool TakeMusicLock(DWORD patienceMilliseconds) {
    if (musicLockAsked) return musicLockHeld;
    musicLockAsked = true;
    musicLock = CreateMutexA(nullptr, FALSE, kMusicLockName);
    if (musicLock == nullptr) {
        musicLockHeld = true;
        return musicLockHeld;
    }
    musicLockHeld = WaitForSingleObject(musicLock, patienceMilliseconds) != WAIT_TIMEOUT;
    if (!musicLockHeld) {
        CloseHandle(musicLock);
        musicLock = nullptr;
    }
    return musicLockHeld;
}

void ReleaseMusicLock() {
    if (musicLock != nullptr) {
        ReleaseMutex(musicLock);
        CloseHandle(musicLock);
    }
    musicLock = nullptr;
    musicLockAsked = false;
    musicLockHeld = false;
}

// Windows scales nothing for us: the intro draws at the window's own size.
bool DrawWindowAtPictureSize(HWND, int, int) { return false; }

bool DrawWindowAtOwnResolution(HWND, int, int) { return false; }

// Windows picks a multisampled pixel format only through a WGL extension;
// the saver takes the plain format ChoosePixelFormat gives.
void RequestMultisampling(int) {}

bool CurrentPictureSize(HWND window, int* width, int* height) {
    RECT client = {};
    if (!GetClientRect(window, &client)) return false;
    *width = client.right - client.left;
    *height = client.bottom - client.top;
    return true;
}

bool ToggleWindowFullScreen(HWND window) {
    if (!IsWindow(window)) return false;
    if (windowedPlacement.window == window) {
        SetWindowLongPtrA(window, GWL_STYLE, windowedPlacement.style);
        const RECT& rect = windowedPlacement.rect;
        SetWindowPos(window, HWND_NOTOPMOST, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                     SWP_FRAMECHANGED | SWP_SHOWWINDOW);
        windowedPlacement = {};
        return true;
    }
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoA(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor)) return false;
    WindowedPlacement placement = {window, GetWindowLongPtrA(window, GWL_STYLE), {}};
    if (!GetWindowRect(window, &placement.rect)) return false;
    windowedPlacement = placement;
    SetWindowLongPtrA(window, GWL_STYLE, (placement.style & ~LONG_PTR(WS_OVERLAPPEDWINDOW)) | WS_POPUP);
    const RECT& area = monitor.rcMonitor;
    SetWindowPos(window, HWND_TOPMOST, area.left, area.top, area.right - area.left, area.bottom - area.top,
                 SWP_FRAMECHANGED | SWP_SHOWWINDOW);
    return true;
}

// The settings live in the registry here, not in a file.
std::string SettingsFileLocation() { return kSettingsLocation; }
