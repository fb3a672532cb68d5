// Envelopes step by step, and the instrument's auto-vibrato.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "music/engine/envelope.h"

namespace {

// One envelope run: points, type flags, sustain and loop as point indices, and the tick the key is
// released.
struct EnvelopeCase {
    std::string name;
    std::vector<XmEnvelopePoint> points;
    std::uint8_t type;
    std::uint8_t sustain;
    std::uint8_t loopStart;
    std::uint8_t loopEnd;
    int keyOffTick;  // from this tick on the key is released; -1 never
    std::vector<std::int32_t> expected;  // value after each tick
    int doneTick = -1;  // tick after which the envelope is done; -1 never
};

const std::vector<EnvelopeCase>& EnvelopeCases() {
    constexpr std::uint8_t On = kEnvelopeOn, Sustain = kEnvelopeSustain, Loop = kEnvelopeLoop;
    // Worked readings: 0 to 64 between x 0 and 4 rises 16 a tick; with the loop end at point 2 (x
    // 4), tick 3 gives 48 and tick 4 jumps back to point 0's value 0; a second point at the same x
    // 0 as the first keeps the value at 10, as the cursor never passes it; loop start 9 lies past
    // the two points, so the run ends at 64.
    static const std::vector<EnvelopeCase> cases = {
        {"RunsToTheLastPoint", {{0, 0}, {4, 64}, {8, 32}}, On, 0, 0, 0, -1,
         {0, 16, 32, 48,    // up 16 a tick
          64, 56, 48, 40,   // down 8 a tick
          32, 32}, 8},      // done on the last point
        {"HoldsOnTheSustainPointWhileTheKeyIsDown", {{0, 0}, {4, 64}, {8, 32}}, On | Sustain, 1, 0, 0, 7,
         {0, 16, 32, 48,
          64, 64, 64,       // held
          64, 56, 48, 40, 32}, 11},  // released on tick 7
        {"ReleasedBeforeTheSustainPointDoesNotHold", {{0, 0}, {4, 64}, {8, 32}}, On | Sustain, 1, 0, 0, 0,
         {0, 16, 32, 48, 64, 56}},
        {"LoopsFromTheLoopEndToTheLoopStart", {{0, 0}, {2, 64}, {4, 32}}, On | Loop, 0, 0, 2, -1,
         {0, 32, 64, 48,
          0, 32, 64, 48,
          0}},
        {"LoopOnOnePointGoesOn", {{0, 0}, {2, 64}, {4, 32}}, On | Loop, 0, 1, 1, -1,
         {0, 32, 64, 48, 32, 32}, 4},
        {"PointBehindTheTickIsNeverReached", {{0, 10}, {0, 50}, {2, 30}}, On, 0, 0, 0, -1,
         {10, 10, 10, 10}},
        {"LoopIndicesPastThePointsAreIgnored", {{0, 0}, {2, 64}}, On | Loop, 0, 9, 0, -1,
         {0, 32, 64}, 2},
    };
    return cases;
}

class EnvelopeTable : public testing::TestWithParam<EnvelopeCase> {};

TEST_P(EnvelopeTable, ValuesPerTick) {
    const EnvelopeCase& c = GetParam();
    // Slots past the case's own points hold zeros.
    XmEnvelopePoint points[kEnvelopePoints] = {};
    for (std::size_t i = 0; i < c.points.size(); ++i) points[i] = c.points[i];
    const EnvelopeShape shape{points, static_cast<std::uint32_t>(c.points.size()), c.type, c.sustain,
                              c.loopStart, c.loopEnd};
    // A zeroed channel gives a fresh volume cursor at tick 0.
    XmChannel channel{};
    std::vector<std::int32_t> values;
    int doneTick = -1;
    for (int tick = 0; tick < static_cast<int>(c.expected.size()); ++tick) {
        const bool keyOff = c.keyOffTick >= 0 && tick >= c.keyOffTick;
        std::uint8_t flags = 0;
        // Stepping stops once volEnvDone is set, so the value then repeats.
        if (!channel.volEnvDone) {
            StepEnvelope(shape, VolumeCursorOf(channel), keyOff, UpdateVolume, flags);
            // Each step raises only the bit it was given.
            EXPECT_EQ(flags, UpdateVolume) << tick;
        }
        // doneTick records the first tick whose step set done.
        if (channel.volEnvDone && doneTick < 0) doneTick = tick;
        values.push_back(channel.volEnvValue);
    }
    EXPECT_EQ(values, c.expected);
    EXPECT_EQ(doneTick, c.doneTick);
}

INSTANTIATE_TEST_SUITE_P(Envelopes, EnvelopeTable, testing::ValuesIn(EnvelopeCases()),
                         [](const testing::TestParamInfo<EnvelopeCase>& info) { return info.param.name; });

TEST(Envelope, PanningEnvelopeRaisesThePanningBit) {
    XmInstrument instrument{};
    instrument.panningEnvelope[0] = {0, 32};
    instrument.panningEnvelope[1] = {4, 64};
    instrument.panningPointCount = 2;
    instrument.panningType = kEnvelopeOn;
    XmChannel channel{};
    // Two steps on the points (0, 32) and (4, 64): the first gives 32, the second moves a quarter
    // of the way, to 40.
    StepInstrumentEnvelopes(&channel, instrument);
    StepInstrumentEnvelopes(&channel, instrument);
    EXPECT_EQ(channel.panEnvValue, 40);
    // Only the panning bit, as the volume envelope is off.
    EXPECT_EQ(channel.updateFlags, UpdatePanning);
}

TEST(Fadeout, RunsDownByTheDoubledValueAndStopsAtZero) {
    XmInstrument instrument{};
    instrument.fadeout = 30000;
    XmChannel channel{};
    // keyOff is set by hand, since the fade follows the release; the volume stops at 0 and stays
    // there instead of going below it.
    channel.keyOff = 1;
    channel.fadeoutVolume = kFadeoutFull;
    std::vector<std::uint32_t> volumes;
    for (int tick = 0; tick < 4; ++tick) {
        StepInstrumentEnvelopes(&channel, instrument);
        volumes.push_back(channel.fadeoutVolume);
    }
    EXPECT_EQ(volumes, (std::vector<std::uint32_t>{35536, 5536, 0, 0}));
}

TEST(AutoVibrato, WaveValues) {
    struct Case {
        std::uint8_t type;
        std::uint32_t phase;
        std::int32_t wave;
    } const cases[] = {
        {0, 0, 0}, {0, 32, 45}, {0, 64, 63}, {0, 192, -63},  // sine: the peaks fall just short of 64
        {1, 0, 64}, {1, 127, 64}, {1, 128, -64},             // square
        {2, 0, 0}, {2, 64, -32}, {2, 192, 32},               // ramp down
        {3, 0, 0}, {3, 64, 32}, {3, 192, -32},               // ramp up
    };
    for (const Case& c : cases) EXPECT_EQ(AutoVibratoWave(c.type, c.phase), c.wave) << int(c.type) << " " << c.phase;
}

TEST(AutoVibrato, SweepsInAndAddsToThePitchOffset) {
    XmInstrument instrument{};
    instrument.vibratoType = 1;  // square
    instrument.vibratoDepth = 8;
    instrument.vibratoSweep = 4;
    // Rate 64 moves the phase a quarter cycle a tick, so the square reads 64, 64, -64, -64, 64,
    // 64; the full offset is 8 × 64 / 64 = 8, and the sweep scales it by tick / 4, giving 0, 2,
    // -4, -6, then 8.
    instrument.vibratoRate = 64;
    XmChannel channel{};
    std::vector<std::int32_t> offsets;
    for (int tick = 0; tick < 6; ++tick) {
        // Cleared each tick because the vibrato adds to the offset rather than setting it.
        channel.pitchOffset = 0;
        channel.updateFlags = 0;
        StepAutoVibrato(&channel, &instrument);
        EXPECT_EQ(channel.updateFlags, UpdateFrequency);
        offsets.push_back(channel.pitchOffset);
    }
    EXPECT_EQ(offsets, (std::vector<std::int32_t>{0, 2, -4, -6,  // depth 8 x 64 swept in over 4 ticks
                                                  8, 8}));       // full depth
    // The sweep counter stops at the sweep length 4.
    EXPECT_EQ(channel.autoVibratoTicks, 4u);
}

}  // namespace
