/*
 * Tests starting and stopping playback of a small player with one empty pattern. StartPlayback
 * must reset the song and the channels, mix the whole output ring ahead of time and allocate a
 * 16-byte-aligned mix accumulator. StopPlayback must drop the player and the accumulator but leave
 * the ring pointer as it was. The tick handler counts every tick in a shared counter that SetUp
 * zeroes, and on the first tick it puts a looped tone on voice 0 so the ring's contents can be
 * checked.
 */
#include <gtest/gtest.h>

#include <vector>

#include "music/mixer/output_ring.h"
#include "music/engine/channel.h"
#include "music/engine/voice.h"
#include "music/loader/xm_module.h"

namespace {

// Every frame holds 2000, the kSampleSlackFrames frames past the 1000-frame tone included, so any
// frame the mixer reads gives the same value.
std::vector<std::int16_t> toneFrames(1000 + kSampleSlackFrames, 2000);
XmSample tone = {};
int ticks = 0;

// Keeps a looped tone going on voice 0 from the first tick on.
void StartToneOnFirstTick(XmPlayer*) {
    // Only the first call sets up the voice, but every call is counted, so ticks equals the number
    // of ticks run.
    if (ticks++ > 0) return;
    tone.data = toneFrames.data();
    tone.length = 1000;
    tone.loopStart = 0;
    tone.loopLength = 1000;
    tone.loopType = LoopForward;
    XmVoice& voice = VoicePool[0];
    voice.sample = &tone;
    voice.leftGain = voice.rightGain = 255;
}

XmPlayer MakePlayer() {
    // Static, so the pointer stored in the returned player stays valid after MakePlayer returns.
    static XmPattern pattern = {64, nullptr};
    XmPlayer player = {};
    player.patterns = &pattern;
    player.songLength = 1;
    player.channelCount = 2;
    player.patternCount = 1;
    player.defaultSpeed = 6;
    player.defaultBpm = 125;
    player.initialGlobalVolume = 64;
    player.tickHandler = StartToneOnFirstTick;
    return player;
}

class PlaybackTest : public ::testing::Test {
protected:
    void SetUp() override {
        ConfigureOutput(kOutputRate);
        ticks = 0;
    }
    void TearDown() override { FreeRing(); }
};

TEST_F(PlaybackTest, NullPlayerIsRefused) {
    EXPECT_FALSE(StartPlayback(nullptr));
    EXPECT_FALSE(StopPlayback(nullptr));
    EXPECT_EQ(audioOut.currentPlayer, nullptr);
    EXPECT_EQ(audioOut.pcmRing, nullptr);
}

TEST_F(PlaybackTest, StartFillsTheWholeRingFromTheSongStart) {
    XmPlayer player = MakePlayer();
    // Mid-song position, leftover tick samples and a non-zero channel volume are set first, so the
    // test can see StartPlayback reset them.
    player.row = 9;
    player.orderPosition = 3;
    player.samplesLeftInTick = 5;
    Channels[1].volume = 40;
    ASSERT_TRUE(StartPlayback(&player));
    EXPECT_EQ(audioOut.currentPlayer, &player);
    EXPECT_EQ(audioOut.fillIndex, 0);
    // Worked count: 100 ticks reach frame 88200, which is still below 88400, so a 101st tick
    // starts there.
    EXPECT_EQ(player.samplesPerTick, 882);
    EXPECT_EQ(Channels[1].volume, 0);
    EXPECT_EQ(Channels[1].voice, &VoicePool[1]);
    // 88400 frames at 882 per tick: 101 ticks, the first at frame 0.
    EXPECT_EQ(ticks, 101);
    ASSERT_NE(audioOut.pcmRing, nullptr);
    // The test expects a ramp over the first frames: at frame 64 the left sample is about half of
    // 2000, that is 1000 within 2.
    EXPECT_NEAR(audioOut.pcmRing[2 * 64], 2000 * 64 / 128, 2);  // ramping in
    // Frame 200 is past the ramp, and the last frame's right sample shows the ring is mixed to its
    // very end.
    EXPECT_EQ(audioOut.pcmRing[2 * 200], 2000);
    EXPECT_EQ(audioOut.pcmRing[2 * (audioOut.ringFrames - 1) + 1], 2000);
    EXPECT_NE(audioOut.mixAccumulator, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(audioOut.mixAccumulator) % 16, 0u);

    std::int16_t* ring = audioOut.pcmRing;
    EXPECT_TRUE(StopPlayback(&player));
    EXPECT_EQ(audioOut.currentPlayer, nullptr);
    EXPECT_EQ(audioOut.mixAccumulator, nullptr);
    EXPECT_EQ(audioOut.pcmRing, ring);  // a device may still be reading it
}

TEST_F(PlaybackTest, StartingAgainRestartsTheSong) {
    XmPlayer player = MakePlayer();
    ASSERT_TRUE(StartPlayback(&player));
    // The counter is reset, so a second 101 shows the restart mixed the full ring again from the
    // first tick, and StartToneOnFirstTick runs its setup again.
    ticks = 0;
    ASSERT_TRUE(StartPlayback(&player));
    EXPECT_EQ(ticks, 101);
    EXPECT_EQ(audioOut.currentPlayer, &player);
    StopPlayback(&player);
}

}  // namespace
