/*
 * Checks the emulated message queue. It covers posting order, PeekMessageA ranges and PM_NOREMOVE,
 * SendMessageA against posted delivery, and posting from another thread. It also covers dropped
 * messages for destroyed windows and null arguments. The fixture's window and MessageLog record
 * what reaches the window procedure.
 */
#include <gtest/gtest.h>

#include "platform/test_window.h"

#include <thread>

namespace {

class MessageQueueTest : public ::testing::Test {
protected:
    // Creation messages are dispatched and then cleared, so each test counts only its own
    // messages.
    void SetUp() override {
        window = MakeTestWindow();
        ASSERT_NE(window, nullptr);
        DispatchQueued();
        MessageLog().clear();
    }
    void TearDown() override { DestroyWindow(window); }

    HWND window = nullptr;
};

TEST_F(MessageQueueTest, PostedMessagesComeOutInOrderAndQuitAfterThem) {
    PostMessageA(window, WM_USER + 1, 1, 0);
    // The quit is posted between user messages but must come out last, after all of them. A post
    // with a null window still enters the queue as a thread message.
    PostQuitMessage(7);
    PostMessageA(window, WM_USER + 2, 2, 0);
    PostMessageA(nullptr, WM_USER + 3, 3, 0);

    std::vector<std::pair<UINT, WPARAM>> seen;
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        seen.emplace_back(message.message, message.wParam);
        if (message.message == WM_QUIT) {
            break;
        }
    }
    std::vector<std::pair<UINT, WPARAM>> expected = {
        {WM_USER + 1, 1}, {WM_USER + 2, 2}, {WM_USER + 3, 3}, {WM_QUIT, 7}};
    EXPECT_EQ(seen, expected);
    // The loop stops at WM_QUIT, and by then the queue must be empty.
    EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessageQueueTest, NoRemoveLeavesTheMessageAndRangesFilter) {
    PostMessageA(window, WM_USER + 1, 0, 0);
    PostMessageA(window, WM_USER + 5, 0, 0);
    MSG message;
    // The range skips the earlier WM_USER + 1. NOREMOVE leaves WM_USER + 5 for the next, removing
    // peek, after which it is gone. A window filter with no range then finds WM_USER + 1.
    ASSERT_TRUE(PeekMessageA(&message, nullptr, WM_USER + 5, WM_USER + 5, PM_NOREMOVE));
    EXPECT_EQ(message.message, static_cast<UINT>(WM_USER + 5));
    ASSERT_TRUE(PeekMessageA(&message, nullptr, WM_USER + 5, WM_USER + 5, PM_REMOVE));
    EXPECT_FALSE(PeekMessageA(&message, nullptr, WM_USER + 5, WM_USER + 5, PM_REMOVE));
    ASSERT_TRUE(PeekMessageA(&message, window, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, static_cast<UINT>(WM_USER + 1));
}

TEST_F(MessageQueueTest, SendCallsTheProcedureAtOnceAndDispatchDeliversPosted) {
    SendMessageA(window, WM_USER + 9, 4, 5);
    ASSERT_EQ(MessageLog().size(), 1u);
    EXPECT_EQ(MessageLog()[0].message, static_cast<UINT>(WM_USER + 9));
    EXPECT_EQ(MessageLog()[0].lParam, 5);

    PostMessageA(window, WM_USER + 10, 0, 0);
    // Posting does not call the procedure; only dispatch does.
    EXPECT_EQ(MessageLog().size(), 1u);
    DispatchQueued();
    EXPECT_EQ(MessagesOf(window, {WM_USER + 10}).size(), 1u);
}

TEST_F(MessageQueueTest, AnotherThreadCanPostToTheWindow) {
    // The other thread's post goes to the window's queue, so this thread's dispatch delivers it.
    std::thread poster([this] { EXPECT_TRUE(PostMessageA(window, WM_USER + 20, 0, 0)); });
    poster.join();
    DispatchQueued();
    EXPECT_EQ(MessagesOf(window, {WM_USER + 20}).size(), 1u);
}

TEST_F(MessageQueueTest, MessagesForADestroyedWindowAreDropped) {
    PostMessageA(window, WM_USER + 1, 0, 0);
    // The queued WM_USER + 1 must be dropped along with the window, and a post to the destroyed
    // handle fails.
    DestroyWindow(window);
    MessageLog().clear();
    EXPECT_FALSE(PostMessageA(window, WM_USER + 2, 0, 0));
    DispatchQueued();
    EXPECT_TRUE(MessageLog().empty());
}

TEST(MessageQueue, TranslateAndDispatchAcceptThreadMessagesAndNull) {
    // A message with no window has no procedure to call, so dispatch returns 0.
    MSG message = {nullptr, WM_USER, 0, 0, 0, {0, 0}};
    EXPECT_EQ(DispatchMessageA(&message), 0);
    EXPECT_EQ(DispatchMessageA(nullptr), 0);
    EXPECT_FALSE(TranslateMessage(nullptr));
    EXPECT_FALSE(PeekMessageA(nullptr, nullptr, 0, 0, PM_REMOVE));
}

}  // namespace
