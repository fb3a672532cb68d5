/*
 * Checks that SDL events aimed at a test window reach its procedure as Win32 messages. Key presses
 * become WM_KEYDOWN with a virtual key, and button presses become the matching button-down message
 * with the position in lParam. Pointer motion gives WM_SETCURSOR then WM_MOUSEMOVE, focus loss
 * gives deactivation, and a window-manager close gives WM_CLOSE. Each event is addressed by the
 * SDL window id taken from FindWindowRecord.
 */
#include <gtest/gtest.h>

#include "platform/test_window.h"
#include "window/window_system.h"

#include <SDL.h>

namespace {

class SdlEventsTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = MakeTestWindow();
        ASSERT_NE(window, nullptr);
        DispatchQueued();
        MessageLog().clear();
        // The SDL window behind this test's window, whatever windows came before it.
        WindowRecord* record = FindWindowRecord(window);
        ASSERT_NE(record, nullptr);
        sdlWindow = record->sdlWindow;
        ASSERT_NE(sdlWindow, nullptr);
    }
    void TearDown() override { DestroyWindow(window); }

    // SDL_PushEvent returns 1 once the event is queued. The dispatch right after it brings the
    // resulting messages to the procedure, so the log can be checked as soon as Push returns.
    void Push(SDL_Event event) {
        ASSERT_EQ(SDL_PushEvent(&event), 1);
        DispatchQueued();
    }

    HWND window = nullptr;
    SDL_Window* sdlWindow = nullptr;
};

TEST_F(SdlEventsTest, KeyPressBecomesKeyDownWithItsVirtualKey) {
    struct Case {
        SDL_Keycode key;
        WPARAM virtualKey;
    };
    // Letters map to the upper-case character ('a' gives 'A'), digits map to themselves, and
    // escape and space map to their VK_ codes.
    for (Case c : {Case{SDLK_a, 'A'}, Case{SDLK_7, '7'}, Case{SDLK_ESCAPE, VK_ESCAPE}, Case{SDLK_SPACE, VK_SPACE}}) {
        // Cleared for each case so each count sees only that key's messages.
        MessageLog().clear();
        SDL_Event event = {};
        event.type = SDL_KEYDOWN;
        event.key.windowID = SDL_GetWindowID(sdlWindow);
        event.key.state = SDL_PRESSED;
        event.key.keysym.sym = c.key;
        Push(event);
        ASSERT_EQ(MessagesOf(window, {WM_KEYDOWN}).size(), 1u) << c.key;
        for (const LoggedMessage& entry : MessageLog()) {
            if (entry.message == WM_KEYDOWN) {
                EXPECT_EQ(entry.wParam, c.virtualKey);
            }
        }
    }
}

TEST_F(SdlEventsTest, ButtonsBecomeTheirButtonDownMessages) {
    struct Case {
        Uint8 button;
        UINT message;
    };
    for (Case c : {Case{SDL_BUTTON_LEFT, WM_LBUTTONDOWN}, Case{SDL_BUTTON_RIGHT, WM_RBUTTONDOWN},
                   Case{SDL_BUTTON_MIDDLE, WM_MBUTTONDOWN}}) {
        MessageLog().clear();
        SDL_Event event = {};
        event.type = SDL_MOUSEBUTTONDOWN;
        event.button.windowID = SDL_GetWindowID(sdlWindow);
        event.button.button = c.button;
        event.button.state = SDL_PRESSED;
        event.button.x = 12;
        event.button.y = 34;
        Push(event);
        EXPECT_EQ(MessagesOf(window, {c.message}).size(), 1u) << int(c.button);
        for (const LoggedMessage& entry : MessageLog()) {
            if (entry.message == c.message) {
                // The position 12, 34 must come back unchanged from the signed low and high words
                // of lParam.
                EXPECT_EQ(GET_X_LPARAM(entry.lParam), 12);
                EXPECT_EQ(GET_Y_LPARAM(entry.lParam), 34);
            }
        }
    }
}

TEST_F(SdlEventsTest, MotionBecomesSetCursorThenMouseMove) {
    // The test window sits at 0,0, so window and screen coordinates are the same and GetCursorPos
    // should read 40, 30.
    SDL_WarpMouseInWindow(sdlWindow, 40, 30);
    DispatchQueued();
    EXPECT_EQ(MessagesOf(window, {WM_SETCURSOR, WM_MOUSEMOVE}),
              (std::vector<UINT>{WM_SETCURSOR, WM_MOUSEMOVE}));
    POINT cursor;
    ASSERT_TRUE(GetCursorPos(&cursor));
    EXPECT_EQ(cursor.x, 40);
    EXPECT_EQ(cursor.y, 30);
}

TEST_F(SdlEventsTest, FocusLossBecomesDeactivationWithLowWordZero) {
    SDL_Event event = {};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = SDL_GetWindowID(sdlWindow);
    event.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    Push(event);
    EXPECT_EQ(MessagesOf(window, {WM_ACTIVATEAPP, WM_ACTIVATE}),
              (std::vector<UINT>{WM_ACTIVATEAPP, WM_ACTIVATE}));
    // Every logged message is checked, so any message the focus loss produces must carry zero,
    // meaning inactive, in its low word.
    for (const LoggedMessage& entry : MessageLog()) {
        EXPECT_EQ(LOWORD(entry.wParam), 0);
    }
}

TEST_F(SdlEventsTest, WindowManagerCloseBecomesCloseAndDestroysByDefault) {
    SDL_Event event = {};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = SDL_GetWindowID(sdlWindow);
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    Push(event);
    EXPECT_EQ(MessagesOf(window, {WM_CLOSE}).size(), 1u);
    // The test procedure passes WM_CLOSE to DefWindowProcA, and the window is destroyed.
    EXPECT_FALSE(IsWindow(window));
}

}  // namespace
