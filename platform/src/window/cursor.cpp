// The mouse cursor: Win32's display count and current cursor shown through
// SDL, and the pointer position in screen coordinates.
#include "window/window_system.h"

#include <X11/Xlib.h>

#include <cstring>

namespace {

// LoadCursorA hands out the resource number as the handle.
constexpr std::uintptr_t kArrowCursorId = 32512;
HCURSOR const kArrowCursor = reinterpret_cast<HCURSOR>(kArrowCursorId);

int displayCount = 0;
HCURSOR currentCursor = kArrowCursor;
SDL_Cursor* arrow = nullptr;

// A connection of our own for asking where the pointer is: SDL's global
// position changes only with device events, so it misses a pointer that
// another program warped (remote desktops and input sharing move it so).
Display* PointerDisplay() {
    static Display* const display = XOpenDisplay(nullptr);
    return display;
}

// The X server's pointer, as Windows reads the real cursor.
bool QueryX11Pointer(int* x, int* y) {
    Display* display = PointerDisplay();
    if (display == nullptr) {
        return false;
    }
    Window root = 0;
    Window child = 0;
    int windowX = 0;
    int windowY = 0;
    unsigned int buttons = 0;
    // Also false while the pointer is on another screen; its root position still holds.
    XQueryPointer(display, DefaultRootWindow(display), &root, &child, x, y, &windowX, &windowY, &buttons);
    return root != 0;
}

void ApplyCursor() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        return;
    }
    bool visible = displayCount >= 0 && currentCursor != nullptr;
    if (visible) {
        if (arrow == nullptr) {
            arrow = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
        }
        if (arrow != nullptr) {
            SDL_SetCursor(arrow);
        }
    }
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

}  // namespace

BOOL WINAPI GetCursorPos(LPPOINT point) {
    if (point == nullptr) {
        return FALSE;
    }
    *point = {0, 0};
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        return FALSE;
    }
    int x = 0;
    int y = 0;
    if (VideoIsX11()) {
        if (!OnVideoThread() || !QueryX11Pointer(&x, &y)) {
            SDL_GetGlobalMouseState(&x, &y);
        }
    } else {
        // Drivers without a global pointer know it only inside a window.
        SDL_GetMouseState(&x, &y);
        if (SDL_Window* focus = SDL_GetMouseFocus()) {
            int left = 0;
            int top = 0;
            SDL_GetWindowPosition(focus, &left, &top);
            x += left;
            y += top;
        }
    }
    *point = {x, y};
    return TRUE;
}

HCURSOR WINAPI SetCursor(HCURSOR cursor) {
    HCURSOR previous = currentCursor;
    currentCursor = cursor;
    if (previous != cursor) {
        ApplyCursor();
    }
    return previous;
}

HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name) {
    if (instance == nullptr && name == IDC_ARROW) {
        return kArrowCursor;
    }
    return nullptr;
}

int WINAPI ShowCursor(BOOL show) {
    displayCount += show ? 1 : -1;
    ApplyCursor();
    return displayCount;
}

BOOL WINAPI SetCursorPos(int x, int y) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        return FALSE;
    }
    if (VideoIsX11()) {
        return SDL_WarpMouseGlobal(x, y) == 0 ? TRUE : FALSE;
    }
    // Without a global pointer the move happens inside the window under it.
    SDL_Window* target = SDL_GetMouseFocus();
    if (target == nullptr) {
        WindowRecord* fallback = InputFallbackWindow();
        target = fallback != nullptr ? fallback->sdlWindow : nullptr;
    }
    if (target == nullptr) {
        return FALSE;
    }
    int left = 0;
    int top = 0;
    SDL_GetWindowPosition(target, &left, &top);
    SDL_WarpMouseInWindow(target, x - left, y - top);
    return TRUE;
}
