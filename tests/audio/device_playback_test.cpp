#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "audio_fixture.h"
#include "audio/audio_device.h"
#include "music/mixer/output_ring.h"
#include "music/loader/player.h"
#include "music/loader/resource_stream.h"
#include "music/loader/stream.h"
#include "music/engine/voice.h"

namespace {

constexpr int kRate = 44100;
// SDL's disk driver writes a 23 ms buffer every 10 ms: the song runs a little
// over twice as fast as heard, still paced for the audio thread.
constexpr int kDiskBufferMilliseconds = 10;

std::uint64_t RingBytes() { return std::uint64_t(audioOut.ringFrames) * kFrameBytes; }

std::size_t FirstDifference(const std::vector<std::uint8_t>& played, const std::vector<std::uint8_t>& song) {
    for (std::size_t i = 0; i < played.size(); ++i) {
        if (i >= song.size() || played[i] != song[i]) return i;
    }
    return played.size();
}

TEST_F(DiskDevice, PlaysTheSongBitForBitFromItsFirstFrameOverSeveralRingLoops) {
    UseDiskDriver(kDiskBufferMilliseconds);
    XmPlayer* player = CreateEmbeddedSongPlayer();
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(OpenAudioDevice(kRate));
    ASSERT_TRUE(StartPlayback(player));
    // Three and a half loops: every block of the ring refilled three times.
    ASSERT_TRUE(WaitFor([] { return DevicePosition(TIME_BYTES) > 7 * RingBytes() / 2; }));
    const std::uint64_t ringBytes = RingBytes();
    EXPECT_TRUE(DestroyPlayer(player));
    CloseAudioDevice();

    const std::int64_t frames = std::int64_t(std::filesystem::file_size(diskFile_) / kFrameBytes) + 1;
    const std::vector<std::uint8_t> song = RenderEmbeddedSong(frames);
    const std::vector<std::uint8_t> played = PlayedBytes(song);
    ASSERT_GT(played.size(), 7 * ringBytes / 2);
    EXPECT_EQ(FirstDifference(played, song), played.size()) << "of " << played.size() << " bytes";
}

TEST_F(DiskDevice, StartingAgainWhilePlayingPlaysTheSongFromItsStart) {
    UseDiskDriver(kDiskBufferMilliseconds);
    XmPlayer* player = CreateEmbeddedSongPlayer();
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(OpenAudioDevice(kRate));
    ASSERT_TRUE(StartPlayback(player));
    ASSERT_TRUE(WaitFor([] { return DevicePosition(TIME_BYTES) > RingBytes() / 2; }));
    // The device lets go of the ring before it is rewritten; its count starts again.
    ASSERT_TRUE(StartPlayback(player));
    EXPECT_LT(DevicePosition(TIME_BYTES), RingBytes() / 2);
    ASSERT_TRUE(WaitFor([] { return DevicePosition(TIME_BYTES) > 3 * RingBytes() / 2; }));
    EXPECT_TRUE(DestroyPlayer(player));
    CloseAudioDevice();

    // The new sound device writes its file afresh: the second run only.
    const std::int64_t frames = std::int64_t(std::filesystem::file_size(diskFile_) / kFrameBytes) + 1;
    const std::vector<std::uint8_t> song = RenderEmbeddedSong(frames);
    const std::vector<std::uint8_t> played = PlayedBytes(song);
    ASSERT_GT(played.size(), 3 * std::size_t(audioOut.ringFrames) * kFrameBytes / 2);
    EXPECT_EQ(FirstDifference(played, song), played.size()) << "of " << played.size() << " bytes";
}

struct OpenCase {
    const char* what;
    bool streamRegistered;
    const char* driver;
    bool opens;
};

TEST(AudioDevice, OpensOnlyWithTheStreamRegisteredAndASoundDevice) {
    const OpenCase cases[] = {
        {"no stream operations", false, "dummy", false},
        {"no sound driver", true, "no-such-driver", false},
        {"dummy driver", true, "dummy", true},
    };
    for (const OpenCase& c : cases) {
        RegisterResourceStream();
        if (!c.streamRegistered) RegisterStreamCallbacks(nullptr, nullptr, nullptr, nullptr, nullptr);
        UseSoundDriver(c.driver);
        ConfigureOutput(1000);
        EXPECT_EQ(OpenAudioDevice(kRate), c.opens) << c.what;
        EXPECT_EQ(audioOut.device != nullptr, c.opens) << c.what;
        if (c.opens) {
            EXPECT_EQ(audioOut.blockLength, 884);
            EXPECT_EQ(audioOut.blockCount, 100);
            EXPECT_EQ(audioOut.ringFrames, 88400);
            EXPECT_EQ(audioOut.rampLength, 128);
            for (int i = 0; i < kVoicePoolSize; ++i) {
                ASSERT_EQ(VoicePool[i].index, i);
                ASSERT_EQ(VoicePool[i].stepWhole, 1);
            }
        }
        CloseAudioDevice();
        EXPECT_EQ(audioOut.device, nullptr) << c.what;
    }
    UseSoundDriver("dummy");
    // Opening again closes the device left open: the platform keeps at most
    // eight open, so ten opens in a row show that none is left behind.
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(OpenAudioDevice(kRate)) << "open " << i;
    CloseAudioDevice();
}

TEST(AudioDevice, StartingWithoutADeviceOnlyFillsTheRing) {
    XmPlayer* player = CreateEmbeddedSongPlayer();
    ASSERT_NE(player, nullptr);
    ConfigureOutput(kRate);
    ASSERT_TRUE(StartPlayback(player));
    EXPECT_EQ(audioOut.thread, nullptr);
    EXPECT_EQ(audioOut.ringHeader.lpData, nullptr);
    EXPECT_EQ(audioOut.fillIndex, 0);
    EXPECT_TRUE(DestroyPlayer(player));
    FreeRing();
}

}  // namespace
