#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <vector>

#include "audio_fixture.h"
#include "audio/audio_device.h"
#include "music/mixer/output_ring.h"
#include "music/loader/player.h"
#include "music/loader/resource_stream.h"
#include "music/loader/xm_module.h"

namespace {

constexpr int kRate = 44100;
constexpr DWORD kSlowTickMilliseconds = 100;

// Ticks of a probe song, seen from the audio thread once `watching` is set
// (before that, the ticks are the ring's first filling on this thread).
struct TickProbe {
    std::atomic<bool> watching{false};
    std::atomic<int> ticks{0};
    std::atomic<bool> slowTickWanted{false};
    std::atomic<bool> inSlowTick{false};
    std::atomic<bool> slowTickDone{false};
};
TickProbe* probe = nullptr;

void ProbeTick(XmPlayer*) {
    if (!probe->watching.load()) return;
    ++probe->ticks;
    if (probe->slowTickWanted.exchange(false)) {
        probe->inSlowTick = true;
        Sleep(kSlowTickMilliseconds);
        probe->slowTickDone = true;
    }
}

// A silent one-pattern song whose every tick goes to the probe; allocated
// as the loader would, so DestroyPlayer can free it.
XmPlayer* CreateProbePlayer() {
    auto* player = static_cast<XmPlayer*>(std::calloc(1, sizeof(XmPlayer)));
    player->patterns = static_cast<XmPattern*>(std::calloc(1, sizeof(XmPattern)));
    player->patterns[0].rowCount = 64;
    player->patternCount = 1;
    player->songLength = 1;
    player->channelCount = 2;
    player->defaultSpeed = 6;
    player->defaultBpm = 125;
    player->initialGlobalVolume = 64;
    player->tickHandler = ProbeTick;
    return player;
}

class AudioThread : public testing::Test {
protected:
    void SetUp() override {
        probe = &probe_;
        UseSoundDriver("dummy");
        RegisterResourceStream();
        ASSERT_TRUE(OpenAudioDevice(kRate));
    }
    void TearDown() override {
        CloseAudioDevice();
        probe = nullptr;
    }

    // After a stop the thread is gone for good: nothing it could still do shows.
    void ExpectNoThreadLeft() {
        EXPECT_EQ(audioOut.thread, nullptr);
        EXPECT_TRUE(audioOut.threadFinished.load());
        EXPECT_FALSE(audioOut.mixingBlock.load());
        EXPECT_EQ(audioOut.currentPlayer, nullptr);
        const int ticks = probe_.ticks;
        const int fillIndex = audioOut.fillIndex;
        Sleep(50);
        EXPECT_EQ(probe_.ticks, ticks);
        EXPECT_EQ(audioOut.fillIndex, fillIndex);
    }

    TickProbe probe_;
};

struct StopCase {
    const char* what;
    bool destroy;  // DestroyPlayer rather than StopPlayback
};

TEST_F(AudioThread, AStopDuringARefillWaitsForIt) {
    const StopCase cases[] = {{"StopPlayback", false}, {"DestroyPlayer", true}};
    for (const StopCase& c : cases) {
        XmPlayer* player = CreateProbePlayer();
        probe_.watching = false;
        probe_.inSlowTick = probe_.slowTickDone = false;
        ASSERT_TRUE(StartPlayback(player)) << c.what;
        probe_.slowTickWanted = true;
        probe_.watching = true;
        // The thread refills block 0 once the device has moved into block 1.
        ASSERT_TRUE(WaitFor([&] { return probe_.inSlowTick.load(); })) << c.what;
        if (c.destroy) {
            EXPECT_TRUE(DestroyPlayer(player)) << c.what;
        } else {
            EXPECT_TRUE(StopPlayback(player)) << c.what;
        }
        EXPECT_TRUE(probe_.slowTickDone) << c.what;
        ExpectNoThreadLeft();
        if (!c.destroy) DestroyPlayer(player);
    }
}

TEST_F(AudioThread, AStopRightAfterTheStartWaitsForTheNewThread) {
    XmPlayer* player = CreateProbePlayer();
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(StartPlayback(player));
        // Cleared by the start itself, whether or not the thread has run yet.
        EXPECT_FALSE(audioOut.threadFinished.load());
        EXPECT_NE(audioOut.thread, nullptr);
        EXPECT_TRUE(StopPlayback(player));
        ExpectNoThreadLeft();
    }
    DestroyPlayer(player);
}

TEST_F(AudioThread, StartsAndStopsManyTimes) {
    XmPlayer* player = CreateEmbeddedSongPlayer();
    ASSERT_NE(player, nullptr);
    for (int i = 0; i < 12; ++i) {
        // Every other round starts again while playing, without a stop.
        ASSERT_TRUE(StartPlayback(player)) << "round " << i;
        Sleep(DWORD(i % 4) * 15);
        if (i % 2 == 1) {
            EXPECT_TRUE(StopPlayback(player)) << "round " << i;
            ExpectNoThreadLeft();
        }
    }
    EXPECT_TRUE(DestroyPlayer(player));
    ExpectNoThreadLeft();
}

TEST_F(AudioThread, StoppingAnotherPlayerLeavesThePlayingOneAlone) {
    XmPlayer* playing = CreateProbePlayer();
    XmPlayer* other = CreateProbePlayer();
    ASSERT_TRUE(StartPlayback(playing));
    EXPECT_TRUE(DestroyPlayer(other));
    EXPECT_EQ(audioOut.currentPlayer, playing);
    EXPECT_NE(audioOut.thread, nullptr);
    EXPECT_NE(audioOut.mixAccumulator, nullptr);
    EXPECT_TRUE(DestroyPlayer(playing));
    ExpectNoThreadLeft();
}

TEST_F(AudioThread, ClosingTheDeviceStopsThePlayback) {
    XmPlayer* player = CreateProbePlayer();
    ASSERT_TRUE(StartPlayback(player));
    CloseAudioDevice();
    EXPECT_EQ(audioOut.device, nullptr);
    EXPECT_EQ(audioOut.pcmRing, nullptr);
    ExpectNoThreadLeft();
    DestroyPlayer(player);
}

struct WrapCase {
    const char* what;
    std::vector<DWORD> readings;  // TIME_BYTES positions, in order
    std::uint64_t total;          // bytes played
    int block;                    // ring block playing
};

TEST(PlayBlock, FollowsThePositionAcrossTheWrapOfItsByteCount) {
    ConfigureOutput(kRate);  // 884-frame blocks, 88400-frame ring
    constexpr std::uint64_t k4G = std::uint64_t(1) << 32;
    // 2^32 bytes are 2^30 frames, 35424 frames past a whole number of rings.
    const WrapCase cases[] = {
        {"start", {0}, 0, 0},
        {"inside the first block", {883 * 4}, 883 * 4, 0},
        {"second block", {884 * 4}, 884 * 4, 1},
        {"last block of the first loop", {88399 * 4}, 88399 * 4, 99},
        {"second loop", {88400 * 4 + 884 * 4}, 88400 * 4 + 884 * 4, 1},
        {"just before the wrap", {0xFFFF0000u, 0xFFFFFFFCu}, k4G - 4, 40},
        {"just after the wrap", {0xFFFF0000u, 0xFFFFFFFCu, 4}, k4G + 4, 40},
        {"a block after the wrap", {0xFFFF0000u, 4, 884 * 4}, k4G + 884 * 4, 41},
        {"the second wrap", {0x80000000u, 0xFFFF0000u, 4, 0x80000000u, 0xFFFFFFF0u, 0x10u},
         2 * k4G + 0x10u, int((2 * k4G + 0x10u) / 4 % 88400 / 884)},
    };
    for (const WrapCase& c : cases) {
        PlayedBytes played = {};
        std::uint64_t total = 0;
        for (DWORD reading : c.readings) total = AdvancePlayedBytes(&played, reading);
        EXPECT_EQ(total, c.total) << c.what;
        EXPECT_EQ(PlayBlockAt(total), c.block) << c.what;
    }
    // Read modulo 2^32, the count would jump 40 blocks back at the wrap.
    EXPECT_EQ(PlayBlockAt(4), 0);
}

}  // namespace
