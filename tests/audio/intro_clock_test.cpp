/*
 * Tests IntroClock. With music off it must equal counterTime less clockOffset. With the embedded
 * song playing on SDL's dummy driver, each reading must never go backwards. Each must also lie
 * between the device's sample position taken just before and just after it, turned into seconds,
 * less the 0.5 s offset. Over the 1.2 s watch it must advance at roughly wall-clock rate. The
 * fixture resets the shared clock globals after each test.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "audio_fixture.h"
#include "audio/audio_device.h"
#include "audio/intro_clock.h"
#include "music/mixer/output_ring.h"
#include "music/loader/player.h"

namespace {

constexpr int kRate = 44100;
// One sample's length at kRate, 1 / 44100 s.
constexpr float kSecondsPerSample = 2.2675737e-05f;
constexpr auto kWatch = std::chrono::milliseconds(1200);

class IntroClockTest : public testing::Test {
protected:
    void TearDown() override {
        // Puts music back on with zero offset and counter, so no case's settings leak into later
        // tests.
        musicPlaying = true;
        clockOffset = 0.0f;
        counterTime = 0.0f;
    }
};

struct CounterCase {
    float counterTime;
    float clockOffset;
    float expected;
};

TEST_F(IntroClockTest, WithoutMusicIsTheCounterTimeLessTheOffset) {
    const CounterCase cases[] = {
        {0.0f, 0.0f, 0.0f},
        {12.5f, 0.0f, 12.5f},
        {12.5f, 2.25f, 10.25f},
        {1.0f, 3.0f, -2.0f},
    };
    musicPlaying = false;
    for (const CounterCase& c : cases) {
        counterTime = c.counterTime;
        clockOffset = c.clockOffset;
        EXPECT_EQ(IntroClock(), c.expected) << c.counterTime << " - " << c.clockOffset;
    }
}

TEST_F(IntroClockTest, FollowsThePlayPositionSteadilyAtAboutOneSecondPerSecond) {
    UseSoundDriver("dummy");
    XmPlayer* player = CreateEmbeddedSongPlayer();
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(OpenAudioDevice(kRate));
    ASSERT_TRUE(StartPlayback(player));
    musicPlaying = true;
    clockOffset = 0.5f;
    // Waits for the device to move past zero so the first reading already follows real playback.
    ASSERT_TRUE(WaitFor([] { return DevicePosition(TIME_SAMPLES) > 0; }));

    const auto start = std::chrono::steady_clock::now();
    const float first = IntroClock();
    float previous = first;
    int readings = 0;
    while (std::chrono::steady_clock::now() - start < kWatch) {
        const DWORD before = DevicePosition(TIME_SAMPLES);
        const float now = IntroClock();
        const DWORD after = DevicePosition(TIME_SAMPLES);
        ASSERT_GE(now, previous) << "reading " << readings;
        // Example: at 44100 samples, 44100 * kSecondsPerSample is 1.0 s, so with the offset the
        // clock must read about 0.5 s.
        EXPECT_GE(now, float(before) * kSecondsPerSample - 0.5f) << "reading " << readings;
        EXPECT_LE(now, float(after) * kSecondsPerSample - 0.5f) << "reading " << readings;
        previous = now;
        ++readings;
        Sleep(2);
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Loose: a loaded machine may hold the sound device back, never push it ahead.
    EXPECT_GT(previous - first, 0.3 * wall);
    // The upper bound allows 20 % plus 0.1 s beyond wall time, for timer granularity.
    EXPECT_LT(previous - first, 1.2 * wall + 0.1);

    EXPECT_TRUE(DestroyPlayer(player));
    CloseAudioDevice();
}

}  // namespace
