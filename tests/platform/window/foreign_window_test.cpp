/*
 * Checks that windows made by another X client work as HWNDs. The X window id itself is cast to
 * the handle, GetWindowRect reports the window's screen position, and IsWindow follows whether the
 * window still exists. GetForegroundWindow follows X input focus. Tests skip when no X display can
 * be opened.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <X11/Xlib.h>

#include <cstdint>
#include <cstdlib>

namespace {

// Windows of another program, made on the test script's X server.
class ForeignWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr || (display = XOpenDisplay(nullptr)) == nullptr) {
            GTEST_SKIP() << "needs an X display";
        }
        // Placed at (100, 60) with size 200x150, so the rect should run to (300, 210).
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 100, 60, 200, 150, 0, 0, 0);
        XMapWindow(display, window);
        XSync(display, False);
    }

    void TearDown() override {
        if (display != nullptr) {
            // Closing the connection also frees the window this client made.
            XCloseDisplay(display);
        }
    }

    // Widening through uintptr_t turns the X id straight into a handle value.
    HWND Handle() const { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window)); }

    Display* display = nullptr;
    Window window = 0;
};

TEST_F(ForeignWindowTest, WindowRectIsInScreenCoordinates) {
    RECT rect = {};
    ASSERT_TRUE(GetWindowRect(Handle(), &rect));
    EXPECT_EQ(rect.left, 100);
    EXPECT_EQ(rect.top, 60);
    EXPECT_EQ(rect.right, 300);
    EXPECT_EQ(rect.bottom, 210);
    EXPECT_TRUE(IsWindow(Handle()));
}

TEST_F(ForeignWindowTest, AGoneWindowHasNoRect) {
    XDestroyWindow(display, window);
    XSync(display, False);
    RECT rect = {};
    EXPECT_FALSE(GetWindowRect(Handle(), &rect));
    EXPECT_FALSE(IsWindow(Handle()));
}

TEST_F(ForeignWindowTest, TheFocusedWindowIsTheForegroundWindow) {
    XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
    XSync(display, False);
    EXPECT_EQ(GetForegroundWindow(), Handle());
    // Focus goes back to the pointer root so this window is not left focused.
    XSetInputFocus(display, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(display, False);
}

}  // namespace
