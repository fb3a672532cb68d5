/*
 * Drives SaverWindowProc through a real window of a test class and checks which input ends the
 * saver. The fixture opens the window in Preview mode, so placing the cursor at kReference sets
 * off no rule, and then switches to the mode under test. Each input is posted, or made by moving
 * the cursor, and the queue is drained; a WM_QUIT means the saver ended. The procedure reads the
 * settings through the global saverSettings, and FakePasswordModules decides whether a password is
 * asked and what it answers.
 */
#include <gtest/gtest.h>

#include "fake_password/fake_password_control.h"
#include "platform_testing.h"
#include "shell/settings.h"
#include "shell/window_proc.h"

#include <string>

namespace {

constexpr const char* kClass = "WindowProcTest";
constexpr LONG kThreshold = 50;  // pixels
constexpr LONG kDelay = 15;      // seconds
// 15000 ms, the boundary the timing tests work around.
constexpr DWORD kDelayMilliseconds = kDelay * 1000;
constexpr POINT kReference = {100, 100};

// A saver window with SaverWindowProc, its settings, and the cursor resting
// at kReference as the threshold's reference.
class WindowProcTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings.passwordDelay = kDelay;
        settings.mouseThreshold = kThreshold;
        saverSettings = &settings;
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = SaverWindowProc;
        windowClass.lpszClassName = kClass;
        RegisterClassA(&windowClass);
        OpenWindow(RunMode::Saver);
    }

    void TearDown() override {
        if (IsWindow(window)) {
            DestroyWindow(window);
        }
        Drain();
        saverSettings = nullptr;
        runMode = RunMode::None;
        // Clears any tick offset left by the wrap test, so later tests see the plain counter.
        SetTickCountOffsetForTesting(0);
    }

    void OpenWindow(RunMode mode) {
        // The pointer is placed while no input rule applies.
        runMode = RunMode::Preview;
        // Creation is expected to record the window in settings.window.
        window = CreateWindowExA(0, kClass, "SaverWindow", WS_POPUP | WS_VISIBLE, 0, 0, 320, 240, nullptr, nullptr,
                                 nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(settings.window, window);
        SetCursorPos(kReference.x, kReference.y);
        // The move made by SetCursorPos is handled here while still in Preview, so it ends
        // nothing.
        Drain();
        // Set explicitly, so the reference is exactly kReference whatever creation recorded.
        settings.startCursor = kReference;
        runMode = mode;
    }

    // Handles every queued message; true once the window's quit message came.
    bool Drain() {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            // Returns at once on WM_QUIT; any messages behind it stay queued for the next drain.
            if (message.message == WM_QUIT) {
                return true;
            }
            DispatchMessageA(&message);
        }
        return false;
    }

    // True when the saver ended on this input.
    bool Closes(UINT message, WPARAM wParam = 0) {
        PostMessageA(window, message, wParam, 0);
        bool ended = Drain();
        // The quit message and the window's destruction must happen together.
        EXPECT_EQ(ended, !IsWindow(window));
        return ended;
    }

    bool ClosesOnMoveTo(LONG x, LONG y) {
        SetCursorPos(x, y);
        bool ended = Drain();
        EXPECT_EQ(ended, !IsWindow(window));
        return ended;
    }

    // One millisecond past the delay: the start is 15001 ms before now.
    void StartLongAgo() { settings.startTicks = GetTickCount() - kDelayMilliseconds - 1; }

    SaverSettings settings;
    HWND window = nullptr;
};

struct InputCase {
    const char* name;
    UINT message;
    WPARAM wParam;
};

// Each of these ends a running saver: key and button presses, and deactivation given as FALSE or
// WA_INACTIVE.
const InputCase kClosingInput[] = {
    {"key", WM_KEYDOWN, 'A'},
    {"left button", WM_LBUTTONDOWN, MK_LBUTTON},
    {"right button", WM_RBUTTONDOWN, MK_RBUTTON},
    {"middle button", WM_MBUTTONDOWN, MK_MBUTTON},
    {"application deactivated", WM_ACTIVATEAPP, FALSE},
    {"window deactivated", WM_ACTIVATE, WA_INACTIVE},
    {"caption deactivated", WM_NCACTIVATE, FALSE},
};

TEST_F(WindowProcTest, CreationKeepsTheWindowTheCursorAndTheTicks) {
    EXPECT_EQ(settings.window, window);
    DWORD now = GetTickCount();
    // startTicks is taken at creation; up to 5 s is allowed for slow runs.
    EXPECT_LE(now - settings.startTicks, 5000u);
}

TEST_F(WindowProcTest, EveryInputOfTheSaverClosesIt) {
    for (const InputCase& input : kClosingInput) {
        // Cleared each round, so this input has to set the flag again.
        settings.closeRequested = FALSE;
        EXPECT_TRUE(Closes(input.message, input.wParam)) << input.name;
        EXPECT_TRUE(settings.closeRequested) << input.name;
        // The input destroyed the window, so a new one is opened.
        OpenWindow(RunMode::Saver);
    }
}

TEST_F(WindowProcTest, ActivationDoesNotClose) {
    // Only wParam separates these from the closing messages: TRUE, WA_ACTIVE and WA_CLICKACTIVE
    // mean activation.
    EXPECT_FALSE(Closes(WM_ACTIVATEAPP, TRUE));
    EXPECT_FALSE(Closes(WM_ACTIVATE, WA_ACTIVE));
    EXPECT_FALSE(Closes(WM_ACTIVATE, WA_CLICKACTIVE));
    EXPECT_FALSE(settings.closeRequested);
}

TEST_F(WindowProcTest, PreviewNeverCloses) {
    runMode = RunMode::Preview;
    for (const InputCase& input : kClosingInput) {
        EXPECT_FALSE(Closes(input.message, input.wParam)) << input.name;
    }
    // 150 pixels on both axes, three times the threshold.
    EXPECT_FALSE(ClosesOnMoveTo(kReference.x + 3 * kThreshold, kReference.y + 3 * kThreshold));
    EXPECT_FALSE(settings.closeRequested);
    SendMessageA(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    // SetCursor returns the previous cursor, so this reads what WM_SETCURSOR set: the arrow in
    // preview.
    EXPECT_EQ(SetCursor(nullptr), LoadCursorA(nullptr, IDC_ARROW));
}

TEST_F(WindowProcTest, MovesUpToTheThresholdKeepTheSaverAndOnePixelMoreOnEitherAxisEndsIt) {
    struct Case {
        LONG dx;
        LONG dy;
        bool closes;
    };
    // The threshold is inclusive and applies to each axis on its own: 50 on both axes keeps the
    // saver, while 51 on either axis, in either direction, ends it.
    const Case cases[] = {
        {kThreshold, 0, false},       {0, kThreshold, false},       {kThreshold, kThreshold, false},
        {-kThreshold, -kThreshold, false}, {kThreshold + 1, 0, true}, {0, kThreshold + 1, true},
        {-kThreshold - 1, 0, true},   {0, -kThreshold - 1, true},   {kThreshold + 1, kThreshold, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClosesOnMoveTo(kReference.x + c.dx, kReference.y + c.dy), c.closes) << c.dx << "," << c.dy;
        if (IsWindow(window)) {
            // Moves back so the next case starts from kReference with no move pending.
            ClosesOnMoveTo(kReference.x, kReference.y);
        } else {
            OpenWindow(RunMode::Saver);
        }
    }
}

TEST_F(WindowProcTest, WhereTheDisplayChangeLeftThePointerIsTheNewReference) {
    // The system moves the pointer when the monitor under it goes away.
    const POINT moved = {kReference.x + 3 * kThreshold, kReference.y + 2 * kThreshold};
    // The move happens under Preview, so it ends nothing.
    runMode = RunMode::Preview;
    ClosesOnMoveTo(moved.x, moved.y);
    runMode = RunMode::Saver;
    // WM_DISPLAYCHANGE is expected to take the pointer's current position as the new reference.
    SendMessageA(window, WM_DISPLAYCHANGE, 32, MAKELPARAM(800, 600));
    EXPECT_EQ(settings.startCursor.x, moved.x);
    EXPECT_EQ(settings.startCursor.y, moved.y);
    // A move message with the cursor where it already is changes nothing.
    EXPECT_FALSE(Closes(WM_MOUSEMOVE));
    // Measured from moved: 50 pixels keep the saver and 51 end it.
    EXPECT_FALSE(ClosesOnMoveTo(moved.x + kThreshold, moved.y));
    EXPECT_TRUE(ClosesOnMoveTo(moved.x + kThreshold + 1, moved.y));
}

TEST_F(WindowProcTest, ACloseTheSaverDidNotAskForIsRefused) {
    // Without closeRequested set, WM_CLOSE neither closes the window nor sets the flag.
    EXPECT_FALSE(Closes(WM_CLOSE));
    EXPECT_FALSE(settings.closeRequested);
}

TEST_F(WindowProcTest, OutsideThePreviewACloseDestroysTheWindow) {
    runMode = RunMode::Preview;
    EXPECT_TRUE(Closes(WM_CLOSE));
}

// In the saver, exact SC_SCREENSAVE and SC_CLOSE return 0 and keep the window. SC_CLOSE | 0x0002
// is not an exact match, so the close goes ahead, and in preview SC_CLOSE closes too.
TEST_F(WindowProcTest, SystemCommandsToCloseOrStartASaverAreSwallowedOnlyWhenExact) {
    // With a close already asked for, a command that reached default processing
    // would close the window through WM_CLOSE.
    settings.closeRequested = TRUE;
    struct Case {
        RunMode mode;
        WPARAM command;
        bool destroyed;
    };
    const Case cases[] = {
        {RunMode::Saver, SC_SCREENSAVE, false},
        {RunMode::Saver, SC_CLOSE, false},
        {RunMode::Saver, SC_CLOSE | 0x0002, true},
        {RunMode::Preview, SC_CLOSE, true},
    };
    for (const Case& c : cases) {
        runMode = c.mode;
        // Every case is expected to return 0, swallowed or not.
        EXPECT_EQ(SendMessageA(window, WM_SYSCOMMAND, c.command, 0), 0);
        EXPECT_EQ(!IsWindow(window), c.destroyed) << c.command;
        if (!IsWindow(window)) {
            Drain();
            OpenWindow(RunMode::Saver);
            settings.closeRequested = TRUE;
        }
    }
}

TEST_F(WindowProcTest, InsideThePasswordDelayTheSaverClosesWithoutAsking) {
    FakePasswordModules modules;
    // Exactly the delay: still inside. The ticks move on, so the case is tried
    // until one run sees no millisecond pass.
    bool sawBoundary = false;
    // Retried up to 200 times because the tick count may move during the send. Only a run in which
    // it stayed the same proves the exact boundary.
    for (int attempt = 0; attempt < 200 && !sawBoundary; ++attempt) {
        DWORD before = GetTickCount();
        // If no tick passes, elapsed is exactly 15000 ms, still inside the delay, so the close
        // asks nothing.
        settings.startTicks = before - kDelayMilliseconds;
        settings.closeRequested = TRUE;
        SendMessageA(window, WM_CLOSE, 0, 0);
        sawBoundary = GetTickCount() == before;
        if (sawBoundary) {
            EXPECT_FALSE(IsWindow(window));
            EXPECT_TRUE(modules.Calls().empty());
        }
        if (!IsWindow(window)) {
            Drain();
            OpenWindow(RunMode::Saver);
        }
    }
    EXPECT_TRUE(sawBoundary);
}

TEST_F(WindowProcTest, OneMillisecondPastTheDelayAsksForThePassword) {
    FakePasswordModules modules;
    modules.SetAnswer(true);
    StartLongAgo();
    EXPECT_TRUE(Closes(WM_KEYDOWN, 'A'));
    // The fake logs the window handle as an unsigned number.
    std::vector<std::string> expected = {"VerifyScreenSavePwd " +
                                         std::to_string(reinterpret_cast<std::uintptr_t>(window))};
    EXPECT_EQ(modules.Calls(), expected);
}

TEST_F(WindowProcTest, AVeryLongDelayDoesNotWrapIntoAShortOne) {
    FakePasswordModules modules;
    // 4294968 s is 704 ms more than 2^32 ms.
    settings.passwordDelay = 4294968;
    settings.startTicks = GetTickCount() - 1000;
    EXPECT_TRUE(Closes(WM_KEYDOWN, 'A'));
    EXPECT_TRUE(modules.Calls().empty());
}

TEST_F(WindowProcTest, ElapsedTimeIsRightAcrossTheTickCounterWrap) {
    FakePasswordModules modules;
    modules.SetAnswer(false);
    struct Case {
        DWORD elapsedAfterWrap;  // milliseconds
        bool asks;
    };
    // Elapsed is measured from startTicks: 1000 ms is inside the delay and closes without asking.
    // 16000 ms is past 15000, so the key asks, is refused and keeps the window.
    for (Case c : {Case{1000, false}, Case{kDelayMilliseconds + 1000, true}}) {
        // The window was made 500 ms before the counter wraps.
        SetTickCountOffsetForTesting(0);
        DWORD raw = GetTickCount();
        // With this offset the counter reads 0xFFFFFFFF - 499, 500 ms before it wraps to 0.
        SetTickCountOffsetForTesting(0xFFFFFFFFu - 499u - raw);
        settings.startTicks = GetTickCount();
        // Moves the reading on by elapsedAfterWrap. For 1000 it now reads about 500, past the
        // wrap, and now minus start in unsigned arithmetic is still 1000.
        SetTickCountOffsetForTesting(0xFFFFFFFFu - 499u - raw + c.elapsedAfterWrap);
        ASSERT_LT(GetTickCount(), 0x80000000u);
        size_t callsBefore = modules.Calls().size();
        bool closed = Closes(WM_KEYDOWN, 'A');
        EXPECT_EQ(modules.Calls().size() - callsBefore, c.asks ? 1u : 0u) << c.elapsedAfterWrap;
        // A refused password keeps the window, and no password asked means the key closed it.
        EXPECT_EQ(closed, !c.asks) << c.elapsedAfterWrap;
        if (closed) {
            OpenWindow(RunMode::Saver);
        }
    }
}

TEST_F(WindowProcTest, ARefusedPasswordKeepsTheSaverWithTheCursorWhereTheDialogLeftIt) {
    FakePasswordModules modules;
    StartLongAgo();
    const POINT left = {kReference.x + 30, kReference.y};
    // 30 pixels stays under the threshold, so the cursor rests at (130, 100) when the key asks and
    // is refused.
    EXPECT_FALSE(ClosesOnMoveTo(left.x, left.y));
    EXPECT_FALSE(Closes(WM_KEYDOWN, 'A'));
    EXPECT_EQ(modules.Calls().size(), 1u);
    // The refusal leaves closeRequested set and the check finished.
    EXPECT_TRUE(settings.closeRequested);
    EXPECT_FALSE(settings.inPasswordCheck);
    EXPECT_EQ(settings.startCursor.x, left.x);
    EXPECT_EQ(settings.startCursor.y, left.y);

    // Measured from the new reference: 80 pixels from the old one, only 50 from it.
    EXPECT_FALSE(ClosesOnMoveTo(left.x + kThreshold, left.y));
    EXPECT_EQ(modules.Calls().size(), 1u);
    modules.SetAnswer(true);
    // With the answer now accepting, the 51 pixel move asks a second time and closes.
    EXPECT_TRUE(ClosesOnMoveTo(left.x + kThreshold + 1, left.y));
    EXPECT_EQ(modules.Calls().size(), 2u);
}

TEST_F(WindowProcTest, DuringThePasswordCheckInputIsIgnoredAndTheArrowShows) {
    // While inPasswordCheck is set, closing input, a large move and an earlier close request all
    // leave the saver running.
    settings.inPasswordCheck = TRUE;
    for (const InputCase& input : kClosingInput) {
        EXPECT_FALSE(Closes(input.message, input.wParam)) << input.name;
    }
    EXPECT_FALSE(ClosesOnMoveTo(kReference.x + 3 * kThreshold, kReference.y));
    EXPECT_FALSE(settings.closeRequested);
    // A close asked for earlier is refused while the dialog is up.
    settings.closeRequested = TRUE;
    EXPECT_FALSE(Closes(WM_CLOSE));
    SendMessageA(window, WM_SETCURSOR, 0, 0);
    // The cursor is the arrow while the check runs.
    EXPECT_EQ(SetCursor(nullptr), LoadCursorA(nullptr, IDC_ARROW));
}

TEST_F(WindowProcTest, TheRunningSaverHidesTheCursorAndTheCheckShowsIt) {
    // In a running saver WM_SETCURSOR hides the cursor. BeginPasswordCheck shows the arrow, and
    // EndPasswordCheck hides it again and clears inPasswordCheck.
    SendMessageA(window, WM_SETCURSOR, 0, 0);
    EXPECT_EQ(SetCursor(nullptr), nullptr);
    BeginPasswordCheck();
    EXPECT_EQ(SetCursor(nullptr), LoadCursorA(nullptr, IDC_ARROW));
    EndPasswordCheck();
    EXPECT_EQ(SetCursor(nullptr), nullptr);
    EXPECT_FALSE(settings.inPasswordCheck);
}

TEST_F(WindowProcTest, OnTheNtPlatformThePasswordIsNeverAsked) {
    // No FakePasswordModules here, so Windows 9x is not reported; past the delay, the key still
    // closes without asking.
    StartLongAgo();
    EXPECT_TRUE(Closes(WM_KEYDOWN, 'A'));
}

}  // namespace
