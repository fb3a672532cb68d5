#include <gtest/gtest.h>

#include "intro/call_counts.h"
#include "intro/viewport.h"
#include "shell/saver_window.h"
#include "shell/settings.h"
#include "window_testing.h"

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

constexpr int kBurst = 100;  // messages queued before the loop starts
constexpr int kFramesBeforeClose = 3;

// ShowCursor's display count, left as it was.
int CursorCount() {
    int count = ShowCursor(TRUE) - 1;
    ShowCursor(FALSE);
    return count;
}

// Runs the saver window on this thread; another thread ends it with SIGTERM
// once the loop has drawn a few frames.
class SaverWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        saverSettings = &settings;
        settings.passwordDelay = 15;
        settings.mouseThreshold = 50;
        SetFullScreenAvailableForTesting(true);
        // Starts the window layer (and with it the signal handling) before any signal.
        GetDeviceCaps(GetDC(nullptr), HORZRES);
        startups = introCallCounts.startups;
        frames = introCallCounts.frames;
        shutdowns = introCallCounts.shutdowns;
        cursorCount = CursorCount();
    }

    void TearDown() override {
        DEVMODEA desktop = {};
        desktop.dmSize = sizeof desktop;
        ChangeDisplaySettingsA(&desktop, 0);
        SetFullScreenAvailableForTesting(true);
        RecordSwapsForTesting(false);
        while (CursorCount() < cursorCount) {
            ShowCursor(TRUE);
        }
        saverSettings = nullptr;
        runMode = RunMode::None;
    }

    void RunUntilFramesThenSignal(HWND parent) {
        std::thread closer([this] {
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (introCallCounts.frames - frames < kFramesBeforeClose && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            kill(getpid(), SIGTERM);
        });
        RunSaverWindow(parent, SW_SHOWNORMAL);
        closer.join();
    }

    SaverSettings settings;
    int startups = 0;
    int frames = 0;
    int shutdowns = 0;
    int cursorCount = 0;
};

TEST_F(SaverWindowTest, ABurstOfQueuedMessagesIsDrainedBeforeTheNextFrame) {
    runMode = RunMode::Saver;
    RecordSwapsForTesting(true);
    for (int i = 0; i < kBurst; ++i) {
        PostMessageA(nullptr, WM_USER, static_cast<WPARAM>(i), 0);
    }
    RunUntilFramesThenSignal(nullptr);

    std::vector<int> queued = QueuedMessagesAtSwapsForTesting();
    ASSERT_GE(queued.size(), 2u);
    EXPECT_EQ(queued[0], kBurst);  // the start-up's picture, before the loop
    EXPECT_EQ(queued[1], 0);       // the loop's first frame
    EXPECT_EQ(introCallCounts.startups - startups, 1);
    EXPECT_EQ(introCallCounts.shutdowns - shutdowns, 1);
    EXPECT_GE(introCallCounts.frames - frames, kFramesBeforeClose);
    EXPECT_EQ(saverWindow, nullptr);
    EXPECT_FALSE(IsWindow(settings.window));
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
}

TEST_F(SaverWindowTest, FullScreenDrawsAtSixForty) {
    runMode = RunMode::Saver;
    testing::internal::CaptureStderr();
    RunUntilFramesThenSignal(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(ViewportSize.width, 640);
    EXPECT_EQ(ViewportSize.height, 480);
    // The desktop mode was kept before the switch.
    EXPECT_GT(SavedDisplayMode.width, 0u);
    EXPECT_GT(SavedDisplayMode.height, 0u);
    // The cursor was hidden once; the entry's ShowCursor(TRUE) brings it back.
    EXPECT_EQ(CursorCount(), cursorCount - 1);
}

// An unattended saver never waits on a box: the screen is covered at its
// own mode and the 640 x 480 picture scaled into it.
TEST_F(SaverWindowTest, RefusedFullScreenCoversTheScreenWithoutABox) {
    runMode = RunMode::Saver;
    settings.resolution = Resolution::Original;
    SetFullScreenAvailableForTesting(false);
    testing::internal::CaptureStderr();
    RunUntilFramesThenSignal(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(introCallCounts.startups - startups, 1);
    EXPECT_EQ(ViewportSize.width, 640);
    EXPECT_EQ(ViewportSize.height, 480);
    EXPECT_EQ(CursorCount(), cursorCount - 1);
}

// Native draws the 4:3 picture as large as the desktop's mode holds it.
TEST_F(SaverWindowTest, NativeDrawsAtTheScreensOwnResolution) {
    runMode = RunMode::Saver;
    settings.resolution = Resolution::Native;
    testing::internal::CaptureStderr();
    RunUntilFramesThenSignal(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    const int screenWidth = int(SavedDisplayMode.width);
    const int screenHeight = int(SavedDisplayMode.height);
    const int height = std::min(screenHeight, screenWidth * 3 / 4);
    EXPECT_EQ(ViewportSize.height, height);
    EXPECT_EQ(ViewportSize.width, height * 4 / 3);
    EXPECT_EQ(CursorCount(), cursorCount - 1);
}

TEST_F(SaverWindowTest, APreviewOfANumberThatIsNoWindowReturnsWithoutAMessage) {
    runMode = RunMode::Preview;
    testing::internal::CaptureStderr();
    RunSaverWindow(reinterpret_cast<HWND>(std::uintptr_t{12345}), SW_SHOWNORMAL);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(introCallCounts.startups - startups, 0);
    EXPECT_EQ(saverWindow, nullptr);
}

TEST_F(SaverWindowTest, AClassThatCannotBeRegisteredIsReportedAndNothingStarts) {
    runMode = RunMode::Saver;
    WNDCLASSA taken = {};
    taken.lpfnWndProc = DefWindowProcA;
    taken.lpszClassName = "OpenGL";
    ASSERT_NE(RegisterClassA(&taken), 0);
    testing::internal::CaptureStderr();
    RunSaverWindow(nullptr, SW_SHOWNORMAL);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error: RegisterClass() failed:  Cannot register window class.\n");
    EXPECT_EQ(introCallCounts.startups - startups, 0);
    EXPECT_EQ(CursorCount(), cursorCount);  // no display change, no hidden cursor
    UnregisterClassA("OpenGL", nullptr);
}

}  // namespace
