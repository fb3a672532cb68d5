/*
 * Checks window lifetime in the emulation. It covers the order of creation and destruction
 * messages, failed creation through a WM_CREATE answer of -1, default close handling, and handle
 * values. It also checks window rectangles, rejection of unknown classes and missing parents, and
 * duplicate class registration.
 */
#include <gtest/gtest.h>

#include "platform/test_window.h"

#include <cstdint>

namespace {

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both values are statics shared by every test, so without this reset a -1 left by one
        // test would make later creations fail.
        MessageLog().clear();
        CreateAnswer() = 0;
    }
};

TEST_F(WindowTest, CreationDeliversCreateDuringTheCallAndDestructionDestroy) {
    HWND window = MakeTestWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(MessagesOf(window, {WM_NCCREATE, WM_CREATE}), (std::vector<UINT>{WM_NCCREATE, WM_CREATE}));
    // Index 1 is WM_CREATE, since the log starts empty and WM_NCCREATE comes first.
    auto* creation = reinterpret_cast<CREATESTRUCTA*>(MessageLog()[1].lParam);
    EXPECT_NE(creation, nullptr);
    EXPECT_TRUE(IsWindow(window));

    EXPECT_TRUE(DestroyWindow(window));
    EXPECT_EQ(MessagesOf(window, {WM_DESTROY, WM_NCDESTROY}), (std::vector<UINT>{WM_DESTROY, WM_NCDESTROY}));
    EXPECT_FALSE(IsWindow(window));
    // A second destroy fails because the handle no longer names a window.
    EXPECT_FALSE(DestroyWindow(window));
}

TEST_F(WindowTest, CreateAnsweringMinusOneFailsTheCreation) {
    CreateAnswer() = -1;
    EXPECT_EQ(MakeTestWindow(), nullptr);
}

TEST_F(WindowTest, DefaultCloseDestroysTheWindow) {
    HWND window = MakeTestWindow();
    ASSERT_NE(window, nullptr);
    PostMessageA(window, WM_CLOSE, 0, 0);
    DispatchQueued();
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(MessagesOf(window, {WM_CLOSE, WM_DESTROY}), (std::vector<UINT>{WM_CLOSE, WM_DESTROY}));
}

TEST_F(WindowTest, HandlesLieAboveEveryX11WindowId) {
    HWND first = MakeTestWindow();
    HWND second = MakeTestWindow();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    // Handles must be above every 32-bit value so they can never equal an X window id cast to a
    // handle, as foreign windows are.
    EXPECT_GT(reinterpret_cast<std::uintptr_t>(first), std::uintptr_t{0xFFFFFFFF});
    DestroyWindow(first);
    DestroyWindow(second);
}

TEST_F(WindowTest, WindowRectIsWhereTheWindowWasMade) {
    HWND window = MakeTestWindow(WS_POPUP | WS_VISIBLE, 320, 200);
    ASSERT_NE(window, nullptr);
    RECT rect;
    ASSERT_TRUE(GetWindowRect(window, &rect));
    EXPECT_EQ(rect.right - rect.left, 320);
    EXPECT_EQ(rect.bottom - rect.top, 200);
    DestroyWindow(window);
}

TEST_F(WindowTest, UnknownClassesAndChildlessParentsFail) {
    EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "x", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    MakeTestWindow();  // registers the class
    // A child window with no parent is refused, and so is one whose parent handle names no window.
    EXPECT_EQ(CreateWindowExA(0, kTestClass, "x", WS_CHILD, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    // A number that names no window.
    HWND bogus = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-5));
    EXPECT_EQ(CreateWindowExA(0, kTestClass, "x", WS_CHILD, 0, 0, 10, 10, bogus, nullptr, nullptr, nullptr),
              nullptr);
    RECT rect;
    EXPECT_FALSE(GetWindowRect(bogus, &rect));
}

TEST_F(WindowTest, RegisteringAClassTwiceFailsUntilItIsUnregistered) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = LoggingWindowProc;
    windowClass.lpszClassName = "Twice";
    EXPECT_NE(RegisterClassA(&windowClass), 0);
    // Registering the same name again returns 0. After it is unregistered, the name can be
    // registered again.
    EXPECT_EQ(RegisterClassA(&windowClass), 0);
    EXPECT_TRUE(UnregisterClassA("Twice", nullptr));
    EXPECT_NE(RegisterClassA(&windowClass), 0);
}

}  // namespace
