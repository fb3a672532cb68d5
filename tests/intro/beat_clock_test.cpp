/*
 * Tests the global beat clock, which counts one beat per 0.47 s of frame time, one scene per
 * kBeatsPerScene beats, and restarts at beat 208 by moving clockOffset. The parameterised test
 * steps whole frames at 60 and 25 fps through a full cycle and the restart. The fixed tests check
 * the strict boundary, the one-beat-per-call limit and the two-beat phase. The clock lives in
 * globals, so SetUp and TearDown both reset them to keep tests from leaking into each other.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <mmsystem.h>

#include "intro/beat_clock.h"
#include "audio/intro_clock.h"

namespace {

// Clears all three globals that UpdateBeatClock reads and writes.
void ResetClock() {
    beatClock = BeatClock{};
    clockOffset = 0.0f;
    frameTime = 0.0f;
}

// Feeds the clock frames of a steady frame rate, as the sequencer does:
// the frame's time is the raw clock minus clockOffset.
struct FrameRun {
    int fps;
    int frame = 0;

    // Frame 29 at 60 fps gives 29 / 60 = 0.483 s, the first frame past the 0.47 s beat.
    void Step() {
        ++frame;
        frameTime = float(frame) / float(fps) - clockOffset;
        UpdateBeatClock();
    }
};

struct RateCase {
    int fps;
    int framesPerBeat;     // first frame more than 0.47 s after the last beat
    int framesToRestart;   // beat 208 counted in this frame
    // At 25 fps, frame 12 is at 0.48 s, past the beat, while frame 11 is at 0.44 s. After the
    // restart, 24 frames give 0.96 s, past 0.941 s.
    int framesToFirstBeatAfterRestart;  // more than 0.941 s
};

class BeatClockRates : public ::testing::TestWithParam<RateCase> {
protected:
    void SetUp() override { ResetClock(); }
    void TearDown() override { ResetClock(); }
};

TEST_P(BeatClockRates, BeatsScenesAndRestart) {
    const RateCase c = GetParam();
    FrameRun run{c.fps};
    int beats = 0;
    while (beatClock.beatCount == 0 && run.frame < c.framesPerBeat) run.Step();
    ASSERT_EQ(run.frame, c.framesPerBeat);
    ASSERT_EQ(beatClock.beatCount, 1);

    int lastScene = 0;
    beats = 1;
    // Stops one frame short of the restart, so the next Step is the one that counts beat 208.
    while (run.frame < c.framesToRestart - 1) {
        run.Step();
        beats = beatClock.beatCount;
        ASSERT_EQ(beatClock.sceneNumber, beats / kBeatsPerScene) << "frame " << run.frame;
        if (beatClock.sceneNumber != lastScene) {
            lastScene = beatClock.sceneNumber;
            EXPECT_FLOAT_EQ(beatClock.sceneStart[lastScene], float(lastScene) * 7.52f);
            EXPECT_EQ(run.frame % c.framesPerBeat, 0) << "scenes change on a beat";
        }
    }
    EXPECT_EQ(beatClock.beatCount, 207);
    // 207 beats fall in scene 12, and beat 208 would open scene 13; sceneStart[13] is 13 scenes of
    // 7.52 s each.
    EXPECT_EQ(beatClock.sceneNumber, 12);

    // clockOffset takes the raw time of the restart frame, so frameTime starts again near 0.
    const float restartTime = float(c.framesToRestart) / float(c.fps);
    run.Step();  // beat 208: back to scene 0, the clock taken back to about 0
    EXPECT_EQ(beatClock.beatCount, 0);
    EXPECT_EQ(beatClock.sceneNumber, 0);
    EXPECT_FLOAT_EQ(beatClock.lastBeatTime, 0.471f);
    EXPECT_FLOAT_EQ(clockOffset, restartTime);
    EXPECT_FLOAT_EQ(beatClock.sceneStart[13], 13 * 7.52f);

    const int restartFrame = run.frame;
    while (beatClock.beatCount == 0 && run.frame - restartFrame < 1000) run.Step();
    EXPECT_EQ(run.frame - restartFrame, c.framesToFirstBeatAfterRestart);
    // After the restart the last beat sits at 0.471 s, so the next beat needs more than 0.471 +
    // 0.47 = 0.941 s.
    EXPECT_GT(frameTime, 0.941f);
}

INSTANTIATE_TEST_SUITE_P(FrameRates, BeatClockRates,
                         ::testing::Values(
                             // 28 frames are 0.467 s: each beat waits for frame 29,
                             // so the restart comes at 100.5 s rather than 97.76 s.
                             RateCase{60, 29, 208 * 29, 57},
                             RateCase{25, 12, 208 * 12, 24}),
                         [](const auto& info) { return std::to_string(info.param.fps) + "fps"; });

class BeatClockTest : public ::testing::Test {
protected:
    void SetUp() override { ResetClock(); }
    void TearDown() override { ResetClock(); }
};

// A beat needs strictly more than 0.47 s since the last one, so exactly 0.47 s counts nothing.
TEST_F(BeatClockTest, ExactlyOneBeatLengthCountsNoBeat) {
    frameTime = 0.47f;
    UpdateBeatClock();
    EXPECT_EQ(beatClock.beatCount, 0);
    frameTime = 0.4700001f;
    UpdateBeatClock();
    EXPECT_EQ(beatClock.beatCount, 1);
    EXPECT_FLOAT_EQ(beatClock.lastBeatTime, 0.4700001f);
}

// Even five seconds late, each call adds one beat at most, and the second call is then less than
// 0.47 s after it.
TEST_F(BeatClockTest, AtMostOneBeatPerFrame) {
    frameTime = 5.0f;  // ten beats late
    UpdateBeatClock();
    UpdateBeatClock();
    EXPECT_EQ(beatClock.beatCount, 1);
}

// At 0.1 s on beat 0 the phase is 0.57 s. After a beat at 0.5 s, 0.6 s is on beat 1 and the phase
// is the plain 0.1 s.
TEST_F(BeatClockTest, TwoBeatPhaseAddsABeatOnEvenBeats) {
    frameTime = 0.1f;
    EXPECT_FLOAT_EQ(TimeSinceBeat(), 0.1f);
    EXPECT_FLOAT_EQ(TwoBeatPhase(), 0.1f + 0.47f) << "beat 0 is even";
    frameTime = 0.5f;
    UpdateBeatClock();
    frameTime = 0.6f;
    EXPECT_FLOAT_EQ(TimeSinceBeat(), 0.6f - 0.5f);
    EXPECT_FLOAT_EQ(TwoBeatPhase(), 0.6f - 0.5f) << "beat 1 is odd";
}

}  // namespace
