/*
 * Builds and starts the songs that the engine tests play tick by tick. TestSong wraps the sample
 * into a one-instrument module, and StartSong loads it, configures the output and resets playback
 * before any tick is run.
 */
#include "engine_fixture.h"

#include <gtest/gtest.h>

#include "music/mixer/output_ring.h"
#include "music/engine/engine.h"

xmw::Sample TestSample() {
    xmw::Sample sample;
    sample.frames.resize(kTestSampleFrames);
    // A sawtooth repeating every 64 frames, from -32 up to 31.
    for (int i = 0; i < kTestSampleFrames; ++i) sample.frames[i] = static_cast<std::int16_t>((i % 64) - 32);
    return sample;
}

xmw::Module TestSong(int channels, int rows) {
    xmw::Module song = xmw::make_module(channels, 1, rows);
    song.instruments.push_back(xmw::make_instrument(TestSample()));
    return song;
}

PlayerPtr StartSong(const xmw::Module& song) {
    const char* reason = nullptr;
    PlayerPtr player = LoadXmModule(song, &reason);
    // The loader's reason, when it gives one, is shown in the test failure.
    EXPECT_TRUE(player) << (reason ? reason : "");
    if (!player) return player;
    ConfigureOutput(kOutputRate);
    ResetPlaybackState(player.get());
    return player;
}

void StepTicks(XmPlayer* player, int ticks) {
    for (int i = 0; i < ticks; ++i) PlayerTick(player);
}
