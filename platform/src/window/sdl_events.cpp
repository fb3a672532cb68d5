// SDL events turned into the window messages a Win32 program expects.
#include "window/foreign_window.h"
#include "window/monitor_covers.h"
#include "window/window_system.h"

namespace {

// Letters map to the upper-case codes, so SDLK_c gives 'A' + 2 = 'C'. SDL's digit keycodes already
// equal '0'..'9'. F1..F12 keep their order. Keys not listed give 0.
WPARAM VirtualKeyOf(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z) {
        return static_cast<WPARAM>('A' + (key - SDLK_a));
    }
    if (key >= SDLK_0 && key <= SDLK_9) {
        return static_cast<WPARAM>(key);
    }
    if (key >= SDLK_F1 && key <= SDLK_F12) {
        return static_cast<WPARAM>(VK_F1 + (key - SDLK_F1));
    }
    switch (key) {
        case SDLK_BACKSPACE: return VK_BACK;
        case SDLK_TAB: return VK_TAB;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return VK_RETURN;
        case SDLK_ESCAPE: return VK_ESCAPE;
        case SDLK_SPACE: return VK_SPACE;
        case SDLK_LEFT: return VK_LEFT;
        case SDLK_UP: return VK_UP;
        case SDLK_RIGHT: return VK_RIGHT;
        case SDLK_DOWN: return VK_DOWN;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT: return VK_SHIFT;
        case SDLK_LCTRL:
        case SDLK_RCTRL: return VK_CONTROL;
        case SDLK_LALT:
        case SDLK_RALT: return VK_MENU;
        default: return 0;
    }
}

// Events for a window this layer does not know (id 0, or no record) go to the newest shown
// top-level window, or nowhere if there is none.
WindowRecord* TargetOf(Uint32 windowId) {
    WindowRecord* record = FindWindowForSdlId(windowId);
    return record != nullptr ? record : InputFallbackWindow();
}

// Client coordinates as the program sees them: on the virtual screen the
// monitor's pixels are scaled back to the program's.
LPARAM ClientPoint(const WindowRecord& record, int x, int y) {
    // The monitor's pixels are scaled back down to the picture size: with a window 1920 wide
    // showing a picture 640 wide, x = 960 becomes 960 * 640 / 1920 = 320.
    if (record.coversVirtualScreen) {
        int width = 0;
        int height = 0;
        SDL_GetWindowSize(record.sdlWindow, &width, &height);
        if (width > 0 && height > 0) {
            x = x * record.virtualWidth / width;
            y = y * record.virtualHeight / height;
        }
    }
    return MAKELPARAM(x, y);
}

// Buttons come from the caller. Shift and Ctrl are SDL's state at translation time, not at the
// event's.
WPARAM MouseKeyState(Uint32 buttons) {
    WPARAM state = 0;
    if (buttons & SDL_BUTTON_LMASK) state |= MK_LBUTTON;
    if (buttons & SDL_BUTTON_RMASK) state |= MK_RBUTTON;
    if (buttons & SDL_BUTTON_MMASK) state |= MK_MBUTTON;
    SDL_Keymod mods = SDL_GetModState();
    if (mods & KMOD_SHIFT) state |= MK_SHIFT;
    if (mods & KMOD_CTRL) state |= MK_CONTROL;
    return state;
}

void TranslateKey(const SDL_KeyboardEvent& key) {
    WindowRecord* target = TargetOf(key.windowID);
    if (target == nullptr) {
        return;
    }
    // Repeat count 1, scan code in bits 16-23, previous state in bit 30,
    // transition state in bit 31.
    LPARAM flags = 1 | (static_cast<LPARAM>(key.keysym.scancode & 0xFF) << 16);
    if (key.type == SDL_KEYDOWN) {
        // An auto-repeat marks the key as already down (bit 30).
        if (key.repeat) {
            flags |= LPARAM{1} << 30;
        }
        PostMessageA(target->handle, WM_KEYDOWN, VirtualKeyOf(key.keysym.sym), flags);
    } else {
        // A release always sets both bits: the key was down and is now up.
        flags |= (LPARAM{1} << 30) | (LPARAM{1} << 31);
        PostMessageA(target->handle, WM_KEYUP, VirtualKeyOf(key.keysym.sym), flags);
    }
}

void TranslateButton(const SDL_MouseButtonEvent& button) {
    WindowRecord* target = TargetOf(button.windowID);
    if (target == nullptr) {
        return;
    }
    // Buttons other than left, right and middle post nothing.
    bool down = button.type == SDL_MOUSEBUTTONDOWN;
    UINT message = 0;
    switch (button.button) {
        case SDL_BUTTON_LEFT: message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
        case SDL_BUTTON_RIGHT: message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
        case SDL_BUTTON_MIDDLE: message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
        default: return;
    }
    // The button mask is read at translation time, so a button just released is no longer in it.
    PostMessageA(target->handle, message, MouseKeyState(SDL_GetMouseState(nullptr, nullptr)),
                      ClientPoint(*target, button.x, button.y));
}

void TranslateMotion(const SDL_MouseMotionEvent& motion) {
    WindowRecord* target = TargetOf(motion.windowID);
    if (target == nullptr) {
        return;
    }
    // WM_SETCURSOR goes ahead of every move, so DefWindowProcA can put up the class cursor the way
    // Windows does.
    PostMessageA(target->handle, WM_SETCURSOR, reinterpret_cast<WPARAM>(target->handle),
                      MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    PostMessageA(target->handle, WM_MOUSEMOVE, MouseKeyState(motion.state),
                      ClientPoint(*target, motion.x, motion.y));
}

void TranslateWindowEvent(const SDL_WindowEvent& event) {
    // Unlike input, window events have no fallback target.
    WindowRecord* target = FindWindowForSdlId(event.windowID);
    if (target == nullptr) {
        return;
    }
    switch (event.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            PostMessageA(target->handle, WM_ACTIVATEAPP, TRUE, 0);
            PostMessageA(target->handle, WM_ACTIVATE, WA_ACTIVE, 0);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            PostMessageA(target->handle, WM_ACTIVATEAPP, FALSE, 0);
            PostMessageA(target->handle, WM_ACTIVATE, WA_INACTIVE, 0);
            break;
        case SDL_WINDOWEVENT_CLOSE:
            PostMessageA(target->handle, WM_CLOSE, 0, 0);
            break;
        default:
            break;
    }
}

}  // namespace

// The order is required: SDL reads X once, FollowMonitors applies monitor changes, the events read
// so far become messages, and foreign parents' resizes are passed on last.
void PumpSdlEvents() {
    SDL_PumpEvents();
    FollowMonitors();
    // Only what was read above: a pointer move read later could come from a
    // change of the monitors that FollowMonitors has not seen yet.
    SDL_Event event;
    // SDL_PeepEvents does not pump, so events that arrive after SDL_PumpEvents wait for the next
    // call.
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        switch (event.type) {
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                TranslateKey(event.key);
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                TranslateButton(event.button);
                break;
            case SDL_MOUSEMOTION:
                TranslateMotion(event.motion);
                break;
            case SDL_WINDOWEVENT:
                TranslateWindowEvent(event.window);
                break;
            default:
                break;
        }
    }
    FollowResizedForeignParents();
}
