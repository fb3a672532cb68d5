/*
 * Tests MixVoices, which renders the voices of VoicePool into an interleaved stereo float buffer,
 * and ConvertToPcm16, which rounds and clamps such a buffer to 16-bit PCM. Samples are built in
 * the loader's layout, and voices are set up either already at their target gains or freshly
 * triggered with zero current gain, so that gain ramps show. Positions and steps are 32.32 fixed
 * point: a whole part plus a 32-bit fraction. Each case reruns ConfigureOutput before setting its
 * voices. The cases cover ramps, forward and ping-pong loops, the end of unlooped samples,
 * splitting one run into pieces, and random voice states that must stay inside their samples.
 */
#include "music/mixer/mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "music/mixer/output_ring.h"
#include "music/engine/voice.h"
#include "music/loader/xm_module.h"

namespace {

// A sample laid out as the loader leaves it: the frames, then zeroed slack,
// with the loop guard frame written after the loop end.
struct TestSample {
    std::vector<std::int16_t> storage;
    XmSample sample = {};

    // Copies the frames and pads them with kSampleSlackFrames zeros. It then writes a guard frame
    // at loopStart + loopLength, so a read just past the loop end sees the loop start for a
    // forward loop, or the last loop frame for any other looped type.
    TestSample(std::vector<std::int16_t> frames, std::uint8_t loopType = LoopNone, std::uint32_t loopStart = 0,
               std::uint32_t loopLength = 0) {
        const auto length = std::uint32_t(frames.size());
        storage = frames;
        storage.resize(length + kSampleSlackFrames, 0);
        // An unlooped sample is stored as a loop of its whole length that starts at frame 0.
        if (loopType == LoopNone) {
            loopStart = 0;
            loopLength = length;
        } else if (loopType == LoopForward) {
            storage[loopStart + loopLength] = storage[loopStart];
        } else {
            storage[loopStart + loopLength] = storage[loopStart + loopLength - 1];
        }
        sample.data = storage.data();
        sample.length = length;
        sample.loopStart = loopStart;
        sample.loopLength = loopLength;
        sample.loopType = loopType;
        sample.bits = 16;
    }
};

std::vector<std::int16_t> Constant(int frames, std::int16_t value) { return std::vector<std::int16_t>(frames, value); }

// Frame n holds 100 * (n + 1), so a whole position can be read back from the output.
std::vector<std::int16_t> Numbered(int frames) {
    std::vector<std::int16_t> result(frames);
    for (int i = 0; i < frames; ++i) result[i] = std::int16_t(100 * (i + 1));
    return result;
}

// This is one half in the 32-bit fraction of a step or position.
constexpr std::uint32_t kHalf = 0x80000000u;

// A voice already at its gains: no ramp runs.
XmVoice& SettledVoice(int index, XmSample* sample, int leftGain, int rightGain, std::int32_t stepWhole = 1,
                      std::uint32_t stepFraction = 0) {
    XmVoice& voice = VoicePool[index];
    voice.sample = sample;
    voice.leftGain = voice.seenLeftGain = leftGain;
    voice.rightGain = voice.seenRightGain = rightGain;
    // Current gains are scaled by 256. With these at target * 256 and the seen gains equal to the
    // targets, the voice has no ramp to run.
    voice.currentLeftGain = leftGain * 256;
    voice.currentRightGain = rightGain * 256;
    voice.rampRemaining = 0;
    voice.stepWhole = stepWhole;
    voice.stepFraction = stepFraction;
    voice.direction = kDirectionForward;
    return voice;
}

// A voice as the engine leaves it on a trigger: current gains and ramp zeroed.
XmVoice& TriggeredVoice(int index, XmSample* sample, int leftGain, int rightGain) {
    XmVoice& voice = SettledVoice(index, sample, leftGain, rightGain);
    // Zero current gains with unchanged targets make the mixer ramp up from silence over
    // rampLength frames.
    voice.currentLeftGain = voice.currentRightGain = 0;
    return voice;
}

class MixerTest : public ::testing::Test {
protected:
    void SetUp() override { ConfigureOutput(kOutputRate); }

    // Returns the zero-initialised stereo buffer after a single MixVoices call of the given frame
    // count.
    std::vector<float> Mix(int frames) {
        std::vector<float> out(2 * frames, 0.0f);
        MixVoices(out.data(), frames);
        return out;
    }
};

TEST_F(MixerTest, OutputSizesAt44100) {
    // At 44100 Hz a block is 884 frames, 100 blocks make the 88400-frame ring, and gains ramp over
    // 128 frames.
    EXPECT_EQ(audioOut.blockLength, 884);
    EXPECT_EQ(audioOut.blockCount, 100);
    EXPECT_EQ(audioOut.ringFrames, 88400);
    EXPECT_EQ(audioOut.rampLength, 128);
    EXPECT_FLOAT_EQ(audioOut.rampReciprocal, 1.0f / 128);
    EXPECT_EQ(VoicePool[200].index, 200);
    EXPECT_EQ(VoicePool[200].stepWhole, 1);
}

TEST_F(MixerTest, EmptyRequestOrIdleVoiceChangesNothing) {
    TestSample sample(Constant(64, 1000));
    struct Case {
        int frames;
        bool withSample;
    };
    // A zero or negative frame count, or a voice with no sample, must leave both the output and
    // every byte of the voice untouched.
    for (const Case& c : {Case{0, true}, Case{-3, true}, Case{16, false}}) {
        ConfigureOutput(kOutputRate);
        TriggeredVoice(0, c.withSample ? &sample.sample : nullptr, 200, 100);
        const XmVoice before = VoicePool[0];
        std::vector<float> out(32, 0.0f);
        MixVoices(out.data(), c.frames);
        EXPECT_EQ(out, std::vector<float>(32, 0.0f)) << c.frames;
        EXPECT_EQ(std::memcmp(&before, &VoicePool[0], sizeof before), 0) << c.frames;
    }
}

TEST_F(MixerTest, NewNoteRampsLinearlyOverRampLength) {
    TestSample sample(Constant(1000, 16384));
    TriggeredVoice(0, &sample.sample, 255, 0);
    const std::vector<float> out = Mix(200);
    // The left gain climbs by 1/128 per frame from 0, so frame i gives 16384 * i / 128; for
    // example, frame 64 gives 8192. The right target is 0, so that side stays silent.
    for (int i = 0; i < 128; ++i) EXPECT_NEAR(out[2 * i], 16384.0f * i / 128, 0.5f) << i;
    for (int i = 128; i < 200; ++i) EXPECT_EQ(out[2 * i], 16384.0f) << i;
    for (int i = 0; i < 200; ++i) EXPECT_EQ(out[2 * i + 1], 0.0f) << i;
    EXPECT_EQ(VoicePool[0].rampRemaining, 0);
    EXPECT_EQ(VoicePool[0].currentLeftGain, 255 * 256);
}

TEST_F(MixerTest, GainChangeMidRampStartsFreshRampFromGainReached) {
    TestSample sample(Constant(1000, 16384));
    XmVoice& voice = TriggeredVoice(0, &sample.sample, 255, 255);
    // 64 frames is half of the 128-frame ramp, so 64 frames remain and the left gain sits near 255
    // * 128.
    Mix(64);
    EXPECT_EQ(voice.rampRemaining, 64);
    const int reached = voice.currentLeftGain;
    EXPECT_NEAR(reached, 255 * 128, 2);
    voice.leftGain = 0;  // the right side keeps its target and its ramp goes on afresh
    const std::vector<float> out = Mix(200);
    // start is the gain reached as a fraction of full. The slope takes reached >> 8, the gain
    // reached in 0..255 units, and spreads it over a fresh 128-frame ramp down to 0. With reached
    // near 32640, start is about 0.5 and the slope is about 127 / 255 / 128.
    const float start = float(reached) / (256.0f * 255.0f);
    const float slope = float(reached >> 8) / 255.0f / 128.0f;
    for (int i = 0; i < 128; ++i) EXPECT_NEAR(out[2 * i], 16384.0f * (start - slope * i), 0.5f) << i;
    for (int i = 128; i < 200; ++i) EXPECT_EQ(out[2 * i], 0.0f) << i;
    // The right side restarts its ramp from the gain reached too: 128 more frames to full.
    EXPECT_LT(out[2 * 120 + 1], 16384.0f);
    EXPECT_EQ(out[2 * 128 + 1], 16384.0f);
    EXPECT_EQ(voice.currentLeftGain, 0);
    EXPECT_EQ(voice.currentRightGain, 255 * 256);
}

TEST_F(MixerTest, UnloopedSampleEndsInsideRequest) {
    TestSample sample(Constant(10, 1000));
    struct Case {
        std::int32_t stepWhole;
        std::uint32_t stepFraction;
        int contributingFrames;  // frames whose position is still below the length
    };
    // Contributing frames for the 10-frame sample: step 1 plays 0..9 (10 frames); step 1.5 plays
    // 0, 1.5, ..., 9 (7 frames); step 3 plays 0, 3, 6, 9 (4 frames); step 0.5 plays 0..9.5 (20
    // frames). The first position at or past 10 is silent.
    for (const Case& c : {Case{1, 0, 10}, Case{1, kHalf, 7}, Case{3, 0, 4}, Case{0, kHalf, 20}}) {
        ConfigureOutput(kOutputRate);
        XmVoice& voice = SettledVoice(0, &sample.sample, 255, 255, c.stepWhole, c.stepFraction);
        const std::vector<float> out = Mix(24);
        for (int i = 0; i < 24; ++i) {
            if (i < c.contributingFrames) {
                EXPECT_NE(out[2 * i], 0.0f) << c.stepWhole << " frame " << i;
            } else {
                EXPECT_EQ(out[2 * i], 0.0f) << c.stepWhole << " frame " << i;
            }
        }
        // Whenever the sample runs out within the request, the voice is cleared, with its sample
        // null and its position and fraction zeroed.
        if (c.contributingFrames < 24) {
            EXPECT_EQ(voice.sample, nullptr);
            EXPECT_EQ(voice.position, 0u);
            EXPECT_EQ(voice.positionFraction, 0u);
        }
    }
}

// A request that ends exactly on the last frame still clears the sample in that same call.
TEST_F(MixerTest, LastFrameOfUnloopedSampleStopsVoiceInSameRequest) {
    TestSample sample(Constant(10, 1000));
    XmVoice& voice = SettledVoice(0, &sample.sample, 255, 255);
    Mix(10);
    EXPECT_EQ(voice.sample, nullptr);
}

TEST_F(MixerTest, ForwardLoopWrapsSeveralLengthsInOneStep) {
    // Loop over frames 4, 5, 6; a step of 10 frames wraps by three loop lengths.
    TestSample sample(Numbered(8), LoopForward, 4, 3);
    XmVoice& voice = SettledVoice(0, &sample.sample, 255, 0, 10);
    const std::vector<float> out = Mix(7);
    // The first frame plays frame 0. After that, 0 + 10 = 10 folds to 4, 4 + 10 = 14 folds to 5, 5
    // + 10 = 15 folds to 6, and so on. The final 6 + 10 = 16 folds back to 4.
    const int expectedFrames[] = {0, 4, 5, 6, 4, 5, 6};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(out[2 * i], 100.0f * (expectedFrames[i] + 1)) << i;
    EXPECT_EQ(voice.position, 4u);
    EXPECT_EQ(voice.sample, &sample.sample);
}

TEST_F(MixerTest, PingPongTurnsAtBothEndsReflectingLessOneUnit) {
    // Loop over frames 2..5, end at 6.
    TestSample sample(Numbered(8), LoopPingPong, 2, 4);
    struct Case {
        std::int32_t stepWhole;
        std::uint32_t stepFraction;
        int frames;
        std::uint32_t position;
        std::uint32_t fraction;
        std::int32_t direction;
    };
    // A position p past the end e reflects to 2e - p less one fraction unit, and a position below
    // the start s reflects to 2s - p less one unit. For example, step 2.5 plays 0, 2.5 and 5, then
    // 7.5 becomes 12 - 7.5 = 4.5 less one unit, which is 4 + 0x7FFFFFFF.
    const Case cases[] = {
        {1, 0, 6, 5, 0xFFFFFFFFu, kDirectionBackward},        // lands on the end: end - 2^-32
        {1, 0, 10, 2, 1, kDirectionForward},                  // and back at the start
        {2, kHalf, 3, 4, 0x7FFFFFFFu, kDirectionBackward},    // 7.5 reflects to 4.5 - 2^-32
        {2, kHalf, 4, 2, 1, kDirectionForward},
    };
    for (const Case& c : cases) {
        ConfigureOutput(kOutputRate);
        XmVoice& voice = SettledVoice(0, &sample.sample, 255, 0, c.stepWhole, c.stepFraction);
        Mix(c.frames);
        EXPECT_EQ(voice.position, c.position) << c.stepWhole << " " << c.frames;
        EXPECT_EQ(voice.positionFraction, c.fraction) << c.stepWhole << " " << c.frames;
        EXPECT_EQ(voice.direction, c.direction) << c.stepWhole << " " << c.frames;
    }
}

TEST_F(MixerTest, PingPongPlaysBackThroughTheLoop) {
    TestSample sample(Numbered(8), LoopPingPong, 2, 4);
    SettledVoice(0, &sample.sample, 255, 0);
    const std::vector<float> out = Mix(14);
    // After the turn the position sits just below a whole frame, so each
    // value is the frame below interpolated almost fully to the next.
    const float expected[] = {100, 200, 300, 400, 500, 600, 600, 600, 500, 400, 300, 400, 500, 600};
    // The guard frame copies frame 5. The turn just under position 6 therefore reads 600 instead
    // of heading toward frame 6's 700, and the reflection off the start at 2 + one unit gives 300.
    for (int i = 0; i < 14; ++i) EXPECT_NEAR(out[2 * i], expected[i], 0.01f) << i;
}

// Zero gain must not change how the position steps. A muted voice and a loud one with the same odd
// step must agree on position, fraction, direction and stopping after every request of uneven
// length.
TEST_F(MixerTest, SilentVoiceAdvancesExactlyAsAudibleOne) {
    TestSample forward(Numbered(50), LoopForward, 10, 7);
    TestSample pingPong(Numbered(50), LoopPingPong, 10, 7);
    TestSample unlooped(Numbered(50));
    for (XmSample* sample : {&forward.sample, &pingPong.sample, &unlooped.sample}) {
        ConfigureOutput(kOutputRate);
        SettledVoice(0, sample, 0, 0, 1, 0x12345679u);
        SettledVoice(1, sample, 255, 255, 1, 0x12345679u);
        for (int frames : {3, 17, 40, 1, 100}) {
            Mix(frames);
            EXPECT_EQ(VoicePool[0].position, VoicePool[1].position);
            EXPECT_EQ(VoicePool[0].positionFraction, VoicePool[1].positionFraction);
            EXPECT_EQ(VoicePool[0].direction, VoicePool[1].direction);
            EXPECT_EQ(VoicePool[0].sample, VoicePool[1].sample);
        }
    }
}

TEST_F(MixerTest, PositionBeyondBoundaryNeverReadsOutsideTheSample) {
    TestSample forward(Numbered(8), LoopForward, 4, 3);
    TestSample pingPong(Numbered(8), LoopPingPong, 4, 3);
    TestSample unlooped(Numbered(8));
    struct Case {
        XmSample* sample;
        std::uint32_t position;
        std::int32_t direction;
        const XmSample* sampleAfter;  // null: the voice stopped
        float firstValue;
    };
    // Frame 1000 in the forward loop folds to 4 + (996 mod 3) = 4, so the first frame reads 500.
    // The ping-pong starting values are only required to land inside the loop.
    const Case cases[] = {
        {&forward.sample, 1000, kDirectionForward, &forward.sample, 500},    // wraps into the loop
        {&pingPong.sample, 1000, kDirectionForward, &pingPong.sample, 0},    // folds into the loop
        {&pingPong.sample, 1, kDirectionBackward, &pingPong.sample, 0},      // below the start going back
        {&pingPong.sample, 900, kDirectionBackward, &pingPong.sample, 0},    // past the end going back
        {&unlooped.sample, 1000, kDirectionForward, nullptr, 0},             // stops
    };
    for (const Case& c : cases) {
        ConfigureOutput(kOutputRate);
        XmVoice& voice = SettledVoice(0, c.sample, 255, 0);
        voice.position = c.position;
        voice.direction = c.direction;
        const std::vector<float> out = Mix(20);
        EXPECT_EQ(voice.sample, c.sampleAfter) << c.position;
        if (c.sampleAfter) {
            EXPECT_GE(voice.position, 4u) << c.position;
            EXPECT_LE(voice.position, 7u) << c.position;
            // Frames 4..7, the guard included, hold 500..700, so any value below 400 would mean a
            // read from before the loop.
            for (int i = 0; i < 20; ++i) EXPECT_GE(out[2 * i], 400.0f) << c.position << " frame " << i;
        } else {
            EXPECT_EQ(out, std::vector<float>(40, 0.0f));
        }
        if (c.firstValue != 0) {
            EXPECT_EQ(out[0], c.firstValue);
        }
    }
}

TEST_F(MixerTest, BackwardRunNeverReadsBeforeFrameZero) {
    // Clearing bit 0 of the fraction before each backward step moves the
    // position one unit further per frame than the step; with an odd step
    // the third frame here would fall just below frame 0.
    TestSample sample(Numbered(8), LoopPingPong, 0, 6);
    XmVoice& voice = SettledVoice(0, &sample.sample, 255, 0, 1, 1);
    voice.position = 2;
    voice.positionFraction = 3;
    voice.direction = kDirectionBackward;
    const std::vector<float> out = Mix(4);
    // The voice reads 2 + 3 units first. Clearing bit 0 and stepping gives 2 + 2 - (1 + 1) = 1 + 1
    // unit. The next step gives 1 - (1 + 1 unit), one unit below 0, which reflects about start 0
    // less one unit to exactly frame 0.
    EXPECT_NEAR(out[0], 300.0f, 0.01f);
    EXPECT_NEAR(out[2], 200.0f, 0.01f);
    EXPECT_EQ(out[4], 100.0f);  // frame 0 itself
    EXPECT_EQ(voice.direction, kDirectionForward);
    EXPECT_LT(voice.position, 6u);
}

TEST_F(MixerTest, ConversionRoundsHalfToEvenAndClamps) {
    struct Case {
        float in;
        std::int16_t out;
    };
    // Halves round to even: 0.5 gives 0, 1.5 gives 2, 2.5 gives 2 and -2.5 gives -2. Anything
    // beyond the int16 range, up to ±1e30, clamps to 32767 or -32768.
    const Case cases[] = {
        {0.5f, 0},        {1.5f, 2},          {-2.5f, -2},         {2.5f, 2},
        {-0.5f, 0},       {0.49f, 0},         {-1.51f, -2},        {32766.5f, 32766},
        {32767.4f, 32767}, {40000.0f, 32767}, {-40000.0f, -32768}, {-32768.6f, -32768},
        {1e30f, 32767},   {-1e30f, -32768},   {100.0f, 100},
    };
    const int count = int(std::size(cases));
    std::vector<float> source;
    std::vector<std::int16_t> expected;
    for (const Case& c : cases) {
        source.push_back(c.in);
        expected.push_back(c.out);
    }
    source.push_back(0.0f);  // whole frames
    expected.push_back(0);
    // The 15 cases plus the padding 0 make 16 values, which is 8 stereo frames.
    const int frames = (count + 1) / 2;
    // All at once (vector path and tail) and frame by frame (tail only).
    std::vector<std::int16_t> all(2 * frames, 7), single(2 * frames, 7);
    ConvertToPcm16(all.data(), source.data(), frames);
    for (int i = 0; i < frames; ++i) ConvertToPcm16(single.data() + 2 * i, source.data() + 2 * i, 1);
    EXPECT_EQ(all, expected);
    EXPECT_EQ(single, expected);

    std::vector<std::int16_t> untouched(4, 7);
    // A zero frame count, a null destination and a null source must each leave the buffer as it
    // was.
    ConvertToPcm16(untouched.data(), source.data(), 0);
    ConvertToPcm16(nullptr, source.data(), 2);
    ConvertToPcm16(untouched.data(), nullptr, 2);
    EXPECT_EQ(untouched, std::vector<std::int16_t>(4, 7));
}

TEST_F(MixerTest, LoudVoicesClipInsteadOfWrapping) {
    TestSample high(Constant(100, 32767));
    TestSample low(Constant(100, -32768));
    // Three voices at gain 127 sum to about 3 * 16319 = 48957 per channel, which must clamp rather
    // than wrap.
    for (int i = 0; i < 3; ++i) SettledVoice(i, &high.sample, 127, 0);
    for (int i = 3; i < 6; ++i) SettledVoice(i, &low.sample, 0, 127);
    const std::vector<float> out = Mix(8);
    std::vector<std::int16_t> pcm(16);
    ConvertToPcm16(pcm.data(), out.data(), 8);
    EXPECT_NEAR(32767.0f * 127 / 255, 16319.0f, 1.0f);  // one voice: about half of full scale
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(pcm[2 * i], 32767);
        EXPECT_EQ(pcm[2 * i + 1], -32768);
    }
}

}  // namespace

namespace {

TEST_F(MixerTest, MixingInPiecesMatchesOneRun) {
    std::vector<std::int16_t> frames(300);
    // Multiplying i by 7919 and taking it mod 20000 spreads the frames over -10000..9999 in an
    // irregular order.
    for (int i = 0; i < 300; ++i) frames[i] = std::int16_t((i * 7919) % 20000 - 10000);
    TestSample forward(frames, LoopForward, 40, 211);
    TestSample pingPong(frames, LoopPingPong, 0, 97);
    auto start = [&] {
        ConfigureOutput(kOutputRate);
        SettledVoice(0, &forward.sample, 200, 31, 1, 0x9E3779B9u);
        SettledVoice(1, &pingPong.sample, 17, 255, 2, 0x7F4A7C15u);
        // Step whole 0 with an odd fraction makes this voice cross frame boundaries at uneven
        // points in the run.
        SettledVoice(2, &pingPong.sample, 90, 90, 0, 0x12345677u);
    };
    start();
    const std::vector<float> whole = Mix(1000);
    // Only voice 1's bytes are kept for the final comparison.
    const XmVoice wholeEnd = VoicePool[1];
    start();
    std::vector<float> pieces(2000, 0.0f);
    for (int i = 0; i < 1000;) {
        // Requests cycle through 1..5 frames, so loop wraps, ping-pong turns and interpolation
        // must carry across call boundaries and give bit-identical floats.
        const int frames = std::min(1 + i % 5, 1000 - i);
        MixVoices(pieces.data() + 2 * i, frames);
        i += frames;
    }
    EXPECT_EQ(whole, pieces);
    EXPECT_EQ(std::memcmp(&wholeEnd, &VoicePool[1], sizeof wholeEnd), 0);
}

}  // namespace

namespace {

// Voice states the engine never makes (positions far outside, odd loop
// bounds, wild steps and gains) must neither read outside the sample's
// frames nor stall; the sanitizer build checks the reads.
TEST_F(MixerTest, ArbitraryVoiceStatesStayInsideTheirSamples) {
    // A fixed seed makes any failing round repeat.
    std::mt19937 random(1234);
    auto pick = [&](std::uint32_t limit) { return std::uint32_t(random() % limit); };
    for (int round = 0; round < 400; ++round) {
        ConfigureOutput(kOutputRate);
        std::vector<std::vector<std::int16_t>> storage(8);
        std::vector<XmSample> samples(8);
        for (int i = 0; i < 8; ++i) {
            const std::uint32_t length = 1 + pick(40);
            storage[i].assign(length + kSampleSlackFrames, std::int16_t(pick(60000)));
            XmSample& sample = samples[i];
            sample.data = storage[i].data();
            sample.length = length;
            // In a quarter of the draws a loop bound takes a full 32-bit value far past the
            // sample; otherwise it stays within four frames of the length.
            sample.loopStart = pick(4) == 0 ? random() : pick(length + 4);
            sample.loopLength = pick(4) == 0 ? random() : pick(length + 4);
            sample.loopType = std::uint8_t(pick(8));
        }
        for (int v = 0; v < 8; ++v) {
            // The voices are spaced eight entries apart in the pool.
            XmVoice& voice = VoicePool[v * 8];
            voice.sample = &samples[v];
            voice.position = pick(3) == 0 ? random() : pick(60);
            voice.positionFraction = random();
            voice.stepWhole = pick(5) == 0 ? std::int32_t(random()) : std::int32_t(pick(5));
            voice.stepFraction = random();
            voice.direction = std::int32_t(pick(4));
            // Gains and ramp counts may be negative or far above 255 * 256.
            voice.leftGain = pick(6) == 0 ? std::int32_t(random()) : std::int32_t(pick(300)) - 20;
            voice.rightGain = std::int32_t(pick(300)) - 20;
            voice.currentLeftGain = std::int32_t(pick(70000)) - 1000;
            voice.currentRightGain = pick(6) == 0 ? std::int32_t(random()) : std::int32_t(pick(70000));
            voice.rampRemaining = std::int32_t(pick(300)) - 50;
        }
        std::vector<float> out(2 * 900, 0.0f);
        // Four calls of 1..900 frames each write into the same 900-frame buffer, so every request
        // fits.
        for (int call = 0; call < 4; ++call) MixVoices(out.data(), 1 + int(pick(900)));
        for (int v = 0; v < 8; ++v) {
            const XmVoice& voice = VoicePool[v * 8];
            if (voice.sample) {
                // Any voice still playing must end each round with its position no higher than its
                // sample's length.
                EXPECT_LE(voice.position, voice.sample->length) << round;
            }
        }
    }
}

}  // namespace
