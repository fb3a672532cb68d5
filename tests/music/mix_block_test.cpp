/*
 * Checks that MixBlock fills one ring block per call and runs the player's tick handler on exact
 * output frames, both inside a block and across block boundaries. A silent clock voice in
 * VoicePool[0] advances one frame per output frame, so the handler can log each tick's frame from
 * that voice's position. The handler also writes the length of the tick it runs in, which models a
 * tempo change. SetUp configures output, allocates the ring and attaches the player before any
 * MixBlock call; TearDown detaches the player and frees the ring.
 */
#include <gtest/gtest.h>

#include <vector>

#include "music/mixer/output_ring.h"
#include "music/mixer/mixer.h"
#include "music/engine/voice.h"
#include "music/loader/xm_module.h"

namespace {

// Ticks are located by a silent voice stepping one frame per output frame:
// its position at a tick is the frame at which the tick ran.
std::vector<std::uint32_t> tickFrames;
// This is the tick length the handler assigns. A value of 0 exercises the one-frame minimum.
std::int32_t nextTickLength = 0;

void RecordTick(XmPlayer* player) {
    tickFrames.push_back(VoicePool[0].position);
    // Writing samplesPerTick inside the handler sets the length of the tick now starting, as
    // TempoSetDuringTickSetsThatTicksLength checks.
    player->samplesPerTick = nextTickLength;
}

class MixBlockTest : public ::testing::Test {
protected:
    // The clock has 200000 frames, which outlasts every test here, so the unlooped clock never
    // stops. The zeroed slack frames follow them.
    std::vector<std::int16_t> silence = std::vector<std::int16_t>(200000 + kSampleSlackFrames, 0);
    XmSample clock = {};
    XmPlayer player = {};

    void SetUp() override {
        ConfigureOutput(kOutputRate);
        ASSERT_TRUE(AllocateRing());
        clock.data = silence.data();
        clock.length = 200000;
        // An unlooped sample carries a loopLength equal to its length, the same layout TestSample
        // builds.
        clock.loopLength = clock.length;
        clock.loopType = LoopNone;
        VoicePool[0].sample = &clock;
        tickFrames.clear();
        nextTickLength = 882;
        player.samplesPerTick = 882;
        player.tickHandler = RecordTick;
        audioOut.currentPlayer = &player;
        audioOut.fillIndex = 0;
    }
    void TearDown() override {
        audioOut.currentPlayer = nullptr;
        FreeRing();
    }
};

TEST_F(MixBlockTest, TicksFallOnExactFramesInsideBlocks) {
    MixBlock();
    EXPECT_EQ(tickFrames, (std::vector<std::uint32_t>{0, 882}));
    // Blocks are 884 frames long. The tick at frame 882 has used frames 882 and 883, which leaves
    // 882 - 2 = 880.
    EXPECT_EQ(player.samplesLeftInTick, 880);
    MixBlock();
    EXPECT_EQ(tickFrames, (std::vector<std::uint32_t>{0, 882, 1764}));
    EXPECT_EQ(player.samplesLeftInTick, 882 - (1768 - 1764));
    EXPECT_EQ(VoicePool[0].position, 1768u);
}

TEST_F(MixBlockTest, TempoSetDuringTickSetsThatTicksLength) {
    nextTickLength = 432;
    MixBlock();
    EXPECT_EQ(tickFrames, (std::vector<std::uint32_t>{0, 432, 864}));
}

TEST_F(MixBlockTest, TickOfNoFramesStillLastsOneFrame) {
    nextTickLength = 0;
    MixBlock();
    // Each zero-length tick still takes one frame, so an 884-frame block runs 884 ticks and the
    // last one falls on frame 883.
    ASSERT_EQ(tickFrames.size(), 884u);
    EXPECT_EQ(tickFrames[883], 883u);
}

TEST_F(MixBlockTest, FillsBlockAtFillIndexAndWrapsToZero) {
    std::vector<std::int16_t> loud(2000 + kSampleSlackFrames, 1000);
    XmSample tone = {};
    tone.data = loud.data();
    tone.length = 2000;
    tone.loopLength = tone.length;
    tone.loopType = LoopNone;
    XmVoice& voice = VoicePool[1];
    voice.sample = &tone;
    voice.leftGain = voice.seenLeftGain = 255;
    // The current gain already equals target * 256, so no ramp runs and the very first frame
    // carries the full 1000.
    voice.currentLeftGain = 255 * 256;

    // Starting on the last block forces the call to wrap fillIndex back to 0.
    audioOut.fillIndex = audioOut.blockCount - 1;
    MixBlock();
    EXPECT_EQ(audioOut.fillIndex, 0);
    // This is the index of the first left sample of the last block. Odd indices hold the right
    // channel, which gets no gain here and so stays 0.
    const int last = (audioOut.blockCount - 1) * audioOut.blockLength * 2;
    EXPECT_EQ(audioOut.pcmRing[last], 1000);
    EXPECT_EQ(audioOut.pcmRing[last + 1], 0);
    EXPECT_EQ(audioOut.pcmRing[last + 2 * audioOut.blockLength - 2], 1000);
    // Block 0 is written only by the next call.
    EXPECT_EQ(audioOut.pcmRing[0], 0);
    MixBlock();
    EXPECT_EQ(audioOut.fillIndex, 1);
    EXPECT_EQ(audioOut.pcmRing[0], 1000);
}

}  // namespace
