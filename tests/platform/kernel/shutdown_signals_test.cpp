#include <gtest/gtest.h>

#include "platform/test_window.h"

#include <csignal>

namespace {

// A procedure that refuses WM_CLOSE, as the saver does when it did not ask.
LRESULT CALLBACK RefusingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE) {
        return 0;
    }
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST(ShutdownSignals, EachSignalDestroysTheWindowsAndEndsTheLoop) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = RefusingProc;
    windowClass.lpszClassName = "Refusing";
    RegisterClassA(&windowClass);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        HWND window =
            CreateWindowExA(0, "Refusing", "x", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        std::raise(signal);
        EXPECT_TRUE(DispatchQueued()) << signal;
        EXPECT_FALSE(IsWindow(window)) << signal;
    }
}

TEST(ShutdownSignals, WithoutWindowsTheSignalStillEndsTheLoop) {
    HWND window = MakeTestWindow();  // starts video, which installs the handlers
    ASSERT_NE(window, nullptr);
    DestroyWindow(window);
    DispatchQueued();
    std::raise(SIGTERM);
    EXPECT_TRUE(DispatchQueued());
}

}  // namespace
