// A window class that records every message its windows receive.
#pragma once

#include <windows.h>

#include <algorithm>
#include <vector>

struct LoggedMessage {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// One log is shared by every window and every test, so tests that count entries clear it first.
inline std::vector<LoggedMessage>& MessageLog() {
    static std::vector<LoggedMessage> log;
    return log;
}

// What WM_CREATE answers; -1 makes creation fail.
inline LRESULT& CreateAnswer() {
    static LRESULT answer = 0;
    return answer;
}

inline LRESULT CALLBACK LoggingWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Logging happens before anything else, so messages that DefWindowProcA then acts on, such as
    // WM_CLOSE, are recorded too.
    MessageLog().push_back({window, message, wParam, lParam});
    if (message == WM_CREATE) {
        return CreateAnswer();
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

inline constexpr const char* kTestClass = "LoggingWindow";

// Registration is tried on every call. Windows start at 0,0 with the given size.
inline HWND MakeTestWindow(DWORD style = WS_POPUP | WS_VISIBLE, int width = 200, int height = 150) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = LoggingWindowProc;
    windowClass.lpszClassName = kTestClass;
    RegisterClassA(&windowClass);  // fails harmlessly when already there
    return CreateWindowExA(0, kTestClass, "test", style, 0, 0, width, height, nullptr, nullptr, nullptr, nullptr);
}

// Dispatches everything queued; true when WM_QUIT came.
inline bool DispatchQueued() {
    MSG message;
    // Returns at WM_QUIT without dispatching it, and any messages after it stay queued.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            return true;
        }
        DispatchMessageA(&message);
    }
    return false;
}

// Keeps the order in which messages were logged, so tests can compare whole sequences.
inline std::vector<UINT> MessagesOf(HWND window, std::initializer_list<UINT> wanted) {
    std::vector<UINT> result;
    for (const LoggedMessage& entry : MessageLog()) {
        if (entry.window == window && std::find(wanted.begin(), wanted.end(), entry.message) != wanted.end()) {
            result.push_back(entry.message);
        }
    }
    return result;
}
