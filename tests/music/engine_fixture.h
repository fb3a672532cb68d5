// Songs played by the engine alone, tick by tick, without the mixer: a module
// built with the XM writer, loaded, and reset to the start of playback.
#pragma once

#include <cstdint>
#include <vector>

#include "loader_fixture.h"
#include "music/engine/channel.h"
#include "music/engine/engine.h"
#include "music/engine/voice.h"
#include "tools/xm_writer/xm_writer.h"

constexpr std::uint8_t kNoteC4 = 49;  // real note 48: linear period 4608, 8363 Hz
constexpr std::uint8_t kNoteD4 = 51;  // linear period 4480
constexpr std::uint8_t kXmKeyOff = 97;
constexpr int kTestSampleFrames = 1024;

// An 8-bit sample of kTestSampleFrames frames, no loop, volume 64, centred.
xmw::Sample TestSample();
// One pattern of `rows` rows on `channels` channels, one instrument playing
// TestSample, speed 6, 125 BPM, linear periods.
xmw::Module TestSong(int channels = 1, int rows = 16);

// Loads the song, configures the output at 44100 Hz and resets the playback
// state; fails the test when the song does not load.
PlayerPtr StartSong(const xmw::Module& song);

void StepTicks(XmPlayer* player, int ticks);

// Runs `ticks` ticks and returns probe() after each.
template <typename Probe>
std::vector<std::int64_t> TickTrace(XmPlayer* player, int ticks, Probe probe) {
    std::vector<std::int64_t> trace;
    for (int i = 0; i < ticks; ++i) {
        PlayerTick(player);
        trace.push_back(probe());
    }
    return trace;
}
