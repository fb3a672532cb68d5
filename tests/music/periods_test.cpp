// Note periods, their frequencies and the steps the mixer takes.
#include <gtest/gtest.h>

#include "music/engine/periods.h"

namespace {

// The periods FastTracker 2 plays, which songs are tuned to.
TEST(AmigaPeriod, Examples) {
    struct Case {
        std::uint8_t note;
        std::int32_t finetune;
        std::int32_t period;
    } const cases[] = {
        {0, 0, 27392}, {48, 0, 1712}, {95, 0, 113},  // C-0, C-4, B-7
        {53, 0, 1280}, {29, 0, 5120},                // F-4, F-2: table values, not 2^(n/12)
        {48, -28, 1736}, {48, 127, 1622},            // halfway between entries for odd 16ths
        {48, -1, 1718}, {48, -8, 1718},              // finetune counts in steps of 8
        {48, 7, 1712},
        {0, -128, 29024},                            // a semitone below C-0
        {59, 120, 862}, {59, 127, 862},              // the last entry has no upper neighbour
        {255, 0, 0},                                 // far above the keyboard
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AmigaPeriod(c.note, c.finetune), c.period) << int(c.note) << " " << c.finetune;
    }
}

TEST(LinearPeriod, Examples) {
    EXPECT_EQ(LinearPeriod(48, 0), 4608);
    EXPECT_EQ(LinearPeriod(0, 0), 7680);
    EXPECT_EQ(LinearPeriod(48, -15), 4615);  // half the finetune, truncated
    EXPECT_EQ(LinearPeriod(48, 127), 4545);
}

TEST(Frequency, Examples) {
    EXPECT_EQ(LinearFrequency(4608, 0), 8363);
    EXPECT_EQ(LinearFrequency(4608 - 768, 0), 16726);  // an octave up
    EXPECT_EQ(LinearFrequency(4608, 768), 16726);      // the offset raises the pitch
}

double StepValue(const VoiceStep& step) { return step.whole + step.fraction / 4294967296.0; }

TEST(Frequency, AmigaStepsAreNotRoundedToWholeHertz) {
    const VoiceStep middle = AmigaStep(1712, 0, 44100);
    EXPECT_EQ(middle.whole, 0);
    EXPECT_EQ(middle.fraction, StepForFrequency(8363, 44100).fraction);  // C-4 at 8363 Hz
    EXPECT_NEAR(StepValue(AmigaStep(1712, 1712, 44100)), 4181.5 / 44100, 1e-9);  // the offset lowers it
    EXPECT_NEAR(StepValue(AmigaStep(25856, 0, 44100)), 8363.0 * 1712 / 25856 / 44100, 1e-9);  // 553.74 Hz
    const double slowest = StepValue(StepForFrequency(kMinFrequency, 44100));
    EXPECT_EQ(StepValue(AmigaStep(200000, 0, 44100)), slowest);
    EXPECT_EQ(StepValue(AmigaStep(-1, 0, 44100)), slowest);
    EXPECT_EQ(StepValue(AmigaStep(1, 0, 44100)), StepValue(StepForFrequency(kMaxFrequency, 44100)));
}

TEST(Frequency, StepPerOutputFrame) {
    const VoiceStep middle = StepForFrequency(8363, 44100);
    EXPECT_EQ(middle.whole, 0);
    EXPECT_NEAR(middle.fraction / 4294967296.0, 0.18963, 1e-5);
    const VoiceStep fast = StepForFrequency(88200 + 22050, 44100);
    EXPECT_EQ(fast.whole, 2);
    EXPECT_EQ(fast.fraction, 0x80000000u);
}

}  // namespace
