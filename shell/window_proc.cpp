#include "window_proc.h"

#include "password.h"
#include "platform/include/platform_services.h"
#include "settings.h"

#include <cstdint>
#include <cstdlib>

namespace {

constexpr DWORD kMillisecondsPerSecond = 1000;
constexpr WPARAM kFullScreenKey = 'F';

// Input rules apply only to the real saver, and not while the password dialog is up.
bool InputEndsSaver() { return runMode == RunMode::Saver && saverSettings != nullptr && !saverSettings->inPasswordCheck; }

bool MovedBeyondThreshold() {
    POINT cursor;
    GetCursorPos(&cursor);
    long long dx = std::llabs(static_cast<long long>(cursor.x) - saverSettings->startCursor.x);
    long long dy = std::llabs(static_cast<long long>(cursor.y) - saverSettings->startCursor.y);
    return dx > saverSettings->mouseThreshold || dy > saverSettings->mouseThreshold;
}

void CloseOnRequest(HWND window) {
    if (!saverSettings->closeRequested || saverSettings->inPasswordCheck) {
        return;  // a close the saver did not ask for, or a second one during the dialog
    }
    DWORD elapsed = GetTickCount() - saverSettings->startTicks;  // wraps with the tick counter
    // The delay in milliseconds is taken in 64 bits: a delay of more than
    // about 49 days from the registry must not wrap to a short one.
    std::uint64_t delay = std::uint64_t{static_cast<DWORD>(saverSettings->passwordDelay)} * kMillisecondsPerSecond;
    if (elapsed <= delay) {
        DestroyWindow(window);
        return;
    }
    BeginPasswordCheck();
    bool verified = VerifySaverPassword(window);
    EndPasswordCheck();
    if (verified) {
        DestroyWindow(window);
    }
}

}  // namespace

void RequestClose() {
    saverSettings->closeRequested = TRUE;
    PostMessageA(saverSettings->window, WM_CLOSE, 0, 0);
}

void BeginPasswordCheck() {
    saverSettings->inPasswordCheck = TRUE;
    SendMessageA(saverSettings->window, WM_SETCURSOR, 0, 0);
}

void EndPasswordCheck() {
    saverSettings->inPasswordCheck = FALSE;
    SendMessageA(saverSettings->window, WM_SETCURSOR, 0, 0);
    GetCursorPos(&saverSettings->startCursor);
}

LRESULT CALLBACK SaverWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (saverSettings == nullptr) {
        return DefWindowProcA(window, message, wParam, lParam);
    }
    switch (message) {
        case WM_CREATE:
            saverSettings->window = window;
            GetCursorPos(&saverSettings->startCursor);
            saverSettings->startTicks = GetTickCount();
            break;
        case WM_DESTROY:
            PostQuitMessage(0);
            break;
        case WM_ACTIVATE:
        case WM_ACTIVATEAPP:
        case WM_NCACTIVATE:
            if (InputEndsSaver() && LOWORD(wParam) == 0) {
                RequestClose();
            }
            break;
        case WM_KEYDOWN:
            if (runMode == RunMode::Window) {
                if (wParam == VK_ESCAPE) {
                    PostMessageA(window, WM_CLOSE, 0, 0);
                } else if (wParam == kFullScreenKey && (lParam & (LPARAM{1} << 30)) == 0) {
                    ToggleWindowFullScreen(window);
                }
            }
            [[fallthrough]];
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
            if (InputEndsSaver()) {
                RequestClose();
            }
            break;
        case WM_MOUSEMOVE:
            if (InputEndsSaver() && MovedBeyondThreshold()) {
                RequestClose();
            }
            break;
        case WM_DISPLAYCHANGE:
            // A monitor that goes away or shrinks takes the pointer along onto
            // what is left: the system moved it, not the user, so its new
            // place is the reference from now on.
            if (InputEndsSaver()) {
                GetCursorPos(&saverSettings->startCursor);
            }
            break;
        case WM_SETCURSOR:
            SetCursor(InputEndsSaver() ? nullptr : LoadCursorA(nullptr, IDC_ARROW));
            break;
        case WM_SYSCOMMAND:
            if (runMode == RunMode::Saver && (wParam == SC_SCREENSAVE || wParam == SC_CLOSE)) {
                return 0;
            }
            break;
        case WM_CLOSE:
            if (runMode != RunMode::Saver) {
                break;
            }
            CloseOnRequest(window);
            return 0;
        default:
            break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
