#include <gtest/gtest.h>

#include "platform/test_window.h"
#include "window/window_system.h"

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

void ProgramsOwnHandler(int) {}

// A tool that draws off screen catches the signals itself before its first
// window and reads its own flag; the window layer leaves those handlers be,
// and takes the ones nobody handles.
TEST(ShutdownSignals, HandlersTheProgramSetItselfAreKept) {
    struct sigaction own = {};
    own.sa_handler = ProgramsOwnHandler;
    sigemptyset(&own.sa_mask);
    struct sigaction before = {};
    sigaction(SIGHUP, &own, &before);
    signal(SIGINT, SIG_IGN);
    InstallShutdownSignals();
    struct sigaction hangUp = {};
    struct sigaction interrupt = {};
    sigaction(SIGHUP, nullptr, &hangUp);
    sigaction(SIGINT, nullptr, &interrupt);
    EXPECT_EQ(hangUp.sa_handler, ProgramsOwnHandler);
    EXPECT_NE(interrupt.sa_handler, SIG_IGN);  // ignoring is not handling

    // As the other tests expect: every signal the window layer's.
    sigaction(SIGHUP, &before, nullptr);
    InstallShutdownSignals();
}

}  // namespace
