/*
 * Runs the full-screen saver on the test thread with SDL's offscreen video, under different sound
 * drivers and sound settings. It checks that music starts or falls back to silence, and that
 * nothing stays open or playing afterwards. With the disk driver it also checks that the saver
 * plays the embedded song bit for bit from its first frame. A helper thread waits for enough
 * frames, and enough disk bytes when there is a file, then sends SIGTERM to end the saver. The
 * fixture records the cursor count and asks for the desktop display mode back after every test.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include <unistd.h>

#include "audio_fixture.h"
#include "intro/intro.h"
#include "intro/call_counts.h"
#include "audio/audio_device.h"
#include "audio/intro_clock.h"
#include "music/mixer/output_ring.h"
#include "shell/saver_window.h"
#include "shell/settings.h"
#include "window_testing.h"

namespace {

struct OffscreenVideo {
    // As a global, this constructor runs at program start, before any test starts the window
    // layer.
    OffscreenVideo() {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SPARSE_SAVER_MESSAGE_BOX", "stderr", 1);
    }
} offscreenVideo;

constexpr int kFramesBeforeClose = 3;
// A 2 ms pace lets the disk file reach kDiskBytesWanted quickly.
constexpr int kDiskBufferMilliseconds = 2;
// The disk device's file holds at least this much before the saver is closed.
constexpr std::uintmax_t kDiskBytesWanted = 200000;

// ShowCursor returns the new display counter, so showing once and subtracting one gives the
// current count, and hiding undoes the change. Example: with a counter of 0, ShowCursor(TRUE)
// returns 1 and the count is 0.
int CursorCount() {
    int count = ShowCursor(TRUE) - 1;
    ShowCursor(FALSE);
    return count;
}

// Runs the full-screen saver on this thread until it has drawn a few frames
// (and, with the disk driver, played a little), then ends it with SIGTERM.
class SaverMusic : public DiskDevice {
protected:
    void SetUp() override {
        saverSettings = &settings_;
        runMode = RunMode::Saver;
        SetFullScreenAvailableForTesting(true);
        // Starts the window layer (and its signal handling) before any signal.
        GetDeviceCaps(GetDC(nullptr), HORZRES);
        // Recorded so TearDown can show the cursor again as many times as the saver hid it.
        cursorCount_ = CursorCount();
    }

    void TearDown() override {
        DEVMODEA desktop = {};
        desktop.dmSize = sizeof desktop;
        // A DEVMODE with only dmSize set asks for the desktop's mode back, in case the saver
        // switched modes.
        ChangeDisplaySettingsA(&desktop, 0);
        while (CursorCount() < cursorCount_) ShowCursor(TRUE);
        saverSettings = nullptr;
        runMode = RunMode::None;
        musicPlaying = true;
        counterTime = clockOffset = 0.0f;
        DiskDevice::TearDown();
    }

    // The helper thread is done once at least three new frames have been drawn and, when a disk
    // file is in use, the file holds 200000 bytes. After kPatience it sends SIGTERM anyway, so a
    // stalled saver still ends. RunSaverWindow blocks this thread until the signal ends it, and
    // only then is the helper joined.
    void RunSaver(DWORD sound) {
        settings_ = {};
        settings_.sound = sound;
        musicPlaying = true;
        const int frames = introCallCounts.frames;
        const std::filesystem::path disk = diskFile_;
        std::thread closer([&] {
            const auto deadline = std::chrono::steady_clock::now() + kPatience;
            auto done = [&] {
                std::error_code error;
                return introCallCounts.frames - frames >= kFramesBeforeClose &&
                       (disk.empty() || std::filesystem::file_size(disk, error) >= kDiskBytesWanted);
            };
            while (!done() && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            kill(getpid(), SIGTERM);
        });
        RunSaverWindow(nullptr, SW_SHOWNORMAL);
        closer.join();
    }

    SaverSettings settings_;
    int cursorCount_ = 0;
};

struct StartupCase {
    const char* what;
    const char* driver;
    DWORD sound;
    bool musicPlays;
};

TEST_F(SaverMusic, StartsWithMusicOrFallsBackToSilence) {
    const StartupCase cases[] = {
        {"dummy sound device", "dummy", 1, true},
        {"no sound device", "no-such-driver", 1, false},
        {"sound off", "dummy", 0, false},
    };
    for (const StartupCase& c : cases) {
        UseSoundDriver(c.driver);
        const int shutdowns = introCallCounts.shutdowns;
        RunSaver(c.sound);
        // Each run must shut the intro down exactly once, whether music played or not.
        EXPECT_EQ(introCallCounts.shutdowns - shutdowns, 1) << c.what;
        EXPECT_EQ(musicPlaying, c.musicPlays) << c.what;
        // Whatever happened, the saver left nothing playing or open.
        EXPECT_EQ(audioOut.device, nullptr) << c.what;
        EXPECT_EQ(audioOut.thread, nullptr) << c.what;
        EXPECT_EQ(audioOut.currentPlayer, nullptr) << c.what;
        EXPECT_GT(timerFrequency, 0) << c.what;
        EXPECT_GT(timerBase, 0) << c.what;
        // Without music the clock falls back to the counter: 7.5 - 2.0 gives 5.5.
        if (!c.musicPlays) {
            counterTime = 7.5f;
            clockOffset = 2.0f;
            EXPECT_EQ(IntroClock(), 5.5f) << c.what;
        }
    }
}

TEST_F(SaverMusic, PlaysTheEmbeddedSongFromItsStart) {
    UseDiskDriver(kDiskBufferMilliseconds);
    RunSaver(1);
    EXPECT_TRUE(musicPlaying);
    // 200000 bytes are 50000 frames. The file may hold more, so the played bytes are cut to the
    // song's length before comparing.
    const std::vector<std::uint8_t> song = RenderEmbeddedSong(kDiskBytesWanted / kFrameBytes);
    std::vector<std::uint8_t> played = PlayedBytes(song);
    ASSERT_GE(played.size(), song.size());
    played.resize(song.size());
    EXPECT_TRUE(played == song);
}

}  // namespace
