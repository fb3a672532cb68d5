// Note periods, their frequencies and the steps the mixer takes.
#include <gtest/gtest.h>

#include "music/periods.h"

namespace {

TEST(AmigaPeriod, Examples) {
    struct Case {
        std::uint8_t note;
        std::int32_t finetune;
        std::int32_t period;
    } const cases[] = {
        {0, 0, 27392}, {48, 0, 1712}, {95, 0, 113},  // C-0, C-4, B-7
        {48, -28, 1734}, {48, 127, 1616},            // finetune towards the neighbours
        {0, -128, 28930},                            // note 0 uses the upper neighbour rule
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
    EXPECT_EQ(AmigaFrequency(1712, 0), 8362);
    EXPECT_EQ(AmigaFrequency(1712, 1712), 4181);       // the offset lowers it
    EXPECT_EQ(AmigaFrequency(200000, 0), kMinFrequency);
    EXPECT_EQ(AmigaFrequency(-1, 0), kMinFrequency);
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
