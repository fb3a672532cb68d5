// A whole small song pinned as a trace: one line per tick and channel with
// the channel's state and what its voice was given.
//
// When a change of the engine's behaviour is intended, regenerate the trace
// and review its diff:
//   SPARSE_UPDATE_GOLDEN=1 build/tests/music_tests --gtest_filter='GoldenTrace.*'
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine_fixture.h"

namespace {

constexpr int kTraceChannels = 4;
constexpr int kTraceTicks = 2 * 16 * 6 + 30;  // both patterns, then into the restart

// Built from __FILE__, so the trace is read from and written to the source tree beside this file,
// not the build directory.
const std::filesystem::path kTracePath =
    std::filesystem::path(__FILE__).parent_path() / "golden" / "engine_trace.txt";

xmw::Module TraceSong() {
    xmw::Module song = xmw::make_module(kTraceChannels, 2, 16);
    // Orders 0, 1, 0 with restart 1, so order 2 replays pattern 0 before the song wraps to order
    // 1.
    song.order = {0, 1, 0};
    song.restartPosition = 1;
    xmw::Instrument plain = xmw::make_instrument(TestSample());
    xmw::Sample looped = TestSample();
    // A looped sample from frame 100 for 500 frames, with its own volume, finetune, relative note
    // and panning.
    looped.type = 1;
    looped.loopStart = 100;
    looped.loopLength = 500;
    looped.volume = 48;
    looped.finetune = -16;
    looped.relativeNote = 12;
    looped.panning = 96;
    xmw::Instrument shaped = xmw::make_instrument(looped);
    // Sustain at point 2 (8, 40) and a loop over points 2 to 3, with a fade-out of 300 after the
    // key-off.
    shaped.volumeEnvelope = {{0, 0}, {3, 64}, {8, 40}, {20, 20}, {30, 0}};
    shaped.volumeSustain = 2;
    shaped.volumeLoopStart = 2;
    shaped.volumeLoopEnd = 3;
    shaped.volumeType = kEnvelopeOn | kEnvelopeSustain | kEnvelopeLoop;
    shaped.panningEnvelope = {{0, 32}, {10, 64}, {20, 0}};
    shaped.panningType = kEnvelopeOn;
    shaped.vibratoType = 0;
    shaped.vibratoDepth = 6;
    shaped.vibratoRate = 20;
    shaped.vibratoSweep = 8;
    shaped.fadeout = 300;
    song.instruments = {plain, shaped};

    // E4 and G4 are given as plain note numbers.
    const std::uint8_t C4 = kNoteC4, D4 = kNoteD4, E4 = 53, G4 = 56, KeyOff = kXmKeyOff;
    // channel 0: melody with portamento and vibrato
    xmw::set_cell(song, 0, 0, 0, C4, 1, 0, 0x0, 0x37);
    xmw::set_cell(song, 0, 2, 0, G4, 0, 0, 0x3, 0x20);
    xmw::set_cell(song, 0, 4, 0, 0, 0, 0, 0x4, 0x46);
    xmw::set_cell(song, 0, 6, 0, 0, 0, 0xB4, 0x6, 0x02);
    xmw::set_cell(song, 0, 8, 0, E4, 1, 0x30, 0x1, 0x04);
    xmw::set_cell(song, 0, 10, 0, 0, 0, 0, 0x2, 0x00);
    xmw::set_cell(song, 0, 12, 0, KeyOff);
    // channel 1: the enveloped instrument, released, with tremolo and tremor
    xmw::set_cell(song, 0, 0, 1, D4, 2);
    xmw::set_cell(song, 0, 3, 1, 0, 0, 0, 0x7, 0x84);
    xmw::set_cell(song, 0, 6, 1, 0, 0, 0, 0x1D, 0x21);
    xmw::set_cell(song, 0, 9, 1, KeyOff);
    xmw::set_cell(song, 0, 12, 1, C4, 2, 0, 0x15, 0x06);
    // channel 2: retriggers, delays, cuts and offsets
    xmw::set_cell(song, 0, 1, 2, G4, 1, 0x28, 0x1B, 0x52);
    xmw::set_cell(song, 0, 4, 2, C4, 1, 0, 0xE, 0xD3);
    xmw::set_cell(song, 0, 7, 2, C4, 1, 0, 0x9, 0x02);
    xmw::set_cell(song, 0, 9, 2, 0, 0, 0, 0xE, 0xC2);
    xmw::set_cell(song, 0, 11, 2, D4, 1, 0xC4, 0xE, 0x93);
    xmw::set_cell(song, 0, 13, 2, 0, 0, 0xD3, 0x19, 0x30);
    // channel 3: song-wide effects
    xmw::set_cell(song, 0, 2, 3, 0, 0, 0, 0x10, 0x30);
    xmw::set_cell(song, 0, 5, 3, 0, 0, 0, 0x11, 0x20);
    xmw::set_cell(song, 0, 8, 3, 0, 0, 0, 0xF, 0x04);
    xmw::set_cell(song, 0, 10, 3, 0, 0, 0, 0xF, 0x96);
    // D02 on the last row breaks to row 2 of the next order, the parameter read as decimal.
    xmw::set_cell(song, 0, 15, 3, 0, 0, 0, 0xD, 0x02);
    // pattern 1: a loop and a jump
    xmw::set_cell(song, 1, 2, 0, C4, 2, 0, 0xE, 0x60);
    xmw::set_cell(song, 1, 3, 1, E4, 1, 0x40, 0xA, 0x0F);
    // E61 loops once back to the E60 on row 2.
    xmw::set_cell(song, 1, 4, 0, 0, 0, 0, 0xE, 0x61);
    xmw::set_cell(song, 1, 5, 2, G4, 1, 0, 0x21, 0x13);
    xmw::set_cell(song, 1, 6, 3, 0, 0, 0, 0xE, 0xE1);
    // B02 jumps to order 2, pattern 0 again.
    xmw::set_cell(song, 1, 8, 3, 0, 0, 0, 0xB, 0x02);
    return song;
}

std::string Trace() {
    PlayerPtr player = StartSong(TraceSong());
    // An empty trace, from a failed start, fails the non-empty assertion.
    if (!player) return {};
    std::ostringstream out;
    char line[256];
    for (int tick = 0; tick < kTraceTicks; ++tick) {
        // Captured before the step; the trace prints it as the tick within the row.
        const int rowTick = player->tick;
        PlayerTick(player.get());
        for (int i = 0; i < kTraceChannels; ++i) {
            const XmChannel& c = Channels[i];
            const XmVoice& v = *c.voice;
            // Each line holds tick, order:row.tick, channel, period with offset, volume with
            // offset, panning, both envelope values and the fade-out, then the voice's index in
            // VoicePool, amplitude, pan, gains, the 32.32 step as whole part and hex fraction, and
            // the position; snprintf cuts anything past 255 characters.
            std::snprintf(line, sizeof line,
                          "%4d %2d:%02d.%d c%d per %5d%+4d vol %3d%+4d pan %3d env %2d/%2d fade %5u"
                          " | v%02d amp %3u pan %3u gains %3d %3d step %d.%08x pos %u\n",
                          tick, player->orderPosition, player->playedRow, rowTick, i, c.period, c.pitchOffset,
                          c.volume, c.volumeOffset, c.panning, c.volEnvValue, c.panEnvValue, c.fadeoutVolume,
                          static_cast<int>(c.voice - VoicePool), v.amplitude, v.pan, v.leftGain, v.rightGain,
                          v.stepWhole, v.stepFraction, v.position);
            out << line;
        }
    }
    return out.str();
}

TEST(GoldenTrace, SongPlaysAsRecorded) {
    const std::string trace = Trace();
    ASSERT_FALSE(trace.empty());
    // With the variable set, the new trace is written and the test skipped instead of compared.
    if (std::getenv("SPARSE_UPDATE_GOLDEN")) {
        std::filesystem::create_directories(kTracePath.parent_path());
        // Binary mode writes the bytes as they are, with no line-ending translation.
        std::ofstream(kTracePath, std::ios::binary) << trace;
        GTEST_SKIP() << "trace written to " << kTracePath;
    }
    std::ifstream file(kTracePath, std::ios::binary);
    ASSERT_TRUE(file) << "missing " << kTracePath;
    std::stringstream expected;
    expected << file.rdbuf();
    // Compare line by line so that a failure names the first differing tick.
    std::istringstream got(trace), want(expected.str());
    std::string gotLine, wantLine;
    int number = 0;
    // Driven by the recorded lines, so a shorter new trace fails at the first line it lacks.
    while (std::getline(want, wantLine)) {
        ++number;
        ASSERT_TRUE(std::getline(got, gotLine)) << "trace ends before line " << number;
        ASSERT_EQ(gotLine, wantLine) << "line " << number;
    }
    // A longer new trace fails as well.
    EXPECT_FALSE(std::getline(got, gotLine)) << "trace longer than the recorded one";
}

}  // namespace
