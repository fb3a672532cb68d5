// How much faster than real time the engine and mixer fill the output ring,
// on one core: a 16-channel song with many notes, effects and envelopes, and
// a 32-channel song whose channels all keep looped samples playing.
// "realtime" is seconds of audio per second of work; "voice_frames" counts
// frames of every voice that was playing.
//
// With SPARSE_BENCH_SONGS=<folder> set, the program only writes the two
// songs there (bench-16-channels.xm, bench-32-channels.xm) and exits, so that
// whole renders of them can be timed (bench/compare_render.sh).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "music/mixer/output_ring.h"
#include "music/engine/engine.h"
#include "music/loader/memory_stream.h"
#include "music/mixer/mixer.h"
#include "music/loader/player.h"
#include "music/engine/voice.h"
#include "tools/xm_writer/xm_writer.h"

namespace {

constexpr int kRows = 64;
constexpr int kBlocksPerIteration = 50;  // one second of audio at 44100 Hz

xmw::Sample LoopedSample(int frames, int harmonics, bool pingPong) {
    xmw::Sample sample;
    sample.sixteenBit = true;
    sample.frames.resize(std::size_t(frames));
    for (int i = 0; i < frames; ++i) {
        double value = 0.0;
        for (int h = 1; h <= harmonics; ++h) value += std::sin(2.0 * M_PI * h * i / frames) / h;
        sample.frames[std::size_t(i)] = std::int16_t(12000.0 * value / harmonics);
    }
    sample.loopStart = std::uint32_t(frames / 8);
    sample.loopLength = std::uint32_t(frames - frames / 8);
    sample.type = pingPong ? 2 : 1;
    return sample;
}

// Every channel plays looped notes; `notesEvery` rows apart a channel
// triggers again, handing its old note to the other voice of its pair to
// ramp out and run on silently.
xmw::Module LoopedSong(int channels, int notesEvery) {
    xmw::Module song = xmw::make_module(channels, 2, kRows);
    song.order = {0, 1};
    for (int i = 0; i < 4; ++i) {
        song.instruments.push_back(xmw::make_instrument(LoopedSample(600 + 317 * i, 3 + i, i % 2 == 1)));
    }
    for (int pattern = 0; pattern < 2; ++pattern) {
        for (int channel = 0; channel < channels; ++channel) {
            for (int row = (channel % notesEvery); row < kRows; row += notesEvery) {
                const auto note = std::uint8_t(37 + (channel * 5 + row + pattern * 7) % 36);
                const auto instrument = std::uint8_t(1 + (channel + pattern) % 4);
                xmw::set_cell(song, pattern, row, channel, note, instrument, std::uint8_t(0x10 + 48));
            }
        }
    }
    return song;
}

// Instruments with volume and panning envelopes, fade-out and auto-vibrato.
void ShapeInstrument(xmw::Instrument& instrument, int i) {
    instrument.volumeEnvelope = {{0, 0}, {4, 64}, {12, 40}, {30, 48}, {60, 20}, {120, 0}};
    instrument.volumeSustain = 3;
    instrument.volumeLoopStart = 2;
    instrument.volumeLoopEnd = 3;
    instrument.volumeType = i % 2 == 0 ? 7 : 3;  // on, sustain, and loop on half of them
    instrument.panningEnvelope = {{0, 16}, {20, 48}, {40, 24}, {80, 32}};
    instrument.panningType = 1;
    instrument.vibratoType = std::uint8_t(i % 4);
    instrument.vibratoSweep = 12;
    instrument.vibratoDepth = 6;
    instrument.vibratoRate = std::uint8_t(8 + 4 * i);
    instrument.fadeout = 600;
}

// Notes every other row on every channel, each followed by an effect row,
// and key-offs now and then.
xmw::Module ExpressiveSong(int channels) {
    xmw::Module song = LoopedSong(channels, 2);
    for (int i = 0; i < 4; ++i) ShapeInstrument(song.instruments[std::size_t(i)], i);
    struct Effect {
        std::uint8_t volume, effect, parameter;
    };
    const Effect effects[] = {
        {0, 0x4, 0x46}, {0, 0x0, 0x37}, {0, 0xA, 0x02}, {0x73, 0x1, 0x04}, {0, 0x2, 0x03},
        {0, 0x7, 0x54}, {0xD2, 0x6, 0x01}, {0xB6, 0x0, 0x47}, {0, 0x3, 0x10}, {0, 0xE, 0xA2},
    };
    for (int pattern = 0; pattern < 2; ++pattern) {
        for (int channel = 0; channel < channels; ++channel) {
            for (int row = 0; row < kRows; ++row) {
                const std::size_t index = std::size_t(row) * std::size_t(channels) + std::size_t(channel);
                xmw::Cell& cell = song.patterns[std::size_t(pattern)].cells[index];
                const Effect& e = effects[(channel * 3 + row + pattern) % 10];
                if (cell.note != 0) {
                    if ((row + channel) % 16 == 14) cell = {97, 0, 0, 0, 0};
                    cell.effect = e.effect;
                    cell.parameter = e.parameter;
                } else {
                    cell = {0, 0, e.volume, e.effect, e.parameter};
                }
            }
        }
    }
    return song;
}

int PlayingVoices() {
    int count = 0;
    for (int i = 0; i < kMixedVoices; ++i) count += VoicePool[i].sample != nullptr;
    return count;
}

void RenderSong(benchmark::State& state, const xmw::Module& song) {
    const std::vector<std::uint8_t> file = xmw::WriteXm(song);
    ConfigureOutput(kOutputRate);
    RegisterMemoryStream();
    const MemoryModule module{file.data(), std::uint32_t(file.size())};
    XmPlayer* player = CreatePlayer(MemoryModuleId(&module), nullptr);
    if (!player || !AllocateRing()) {
        state.SkipWithError("cannot set up the song");
        return;
    }
    ResetPlaybackState(player);
    audioOut.currentPlayer = player;
    audioOut.fillIndex = 0;
    // Let every channel start its notes before measuring.
    for (int i = 0; i < audioOut.blockCount; ++i) MixBlock();

    std::int64_t frames = 0;
    std::int64_t voiceFrames = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBlocksPerIteration; ++i) {
            voiceFrames += std::int64_t(PlayingVoices()) * audioOut.blockLength;
            MixBlock();
        }
        frames += std::int64_t(kBlocksPerIteration) * audioOut.blockLength;
    }
    state.counters["realtime"] = benchmark::Counter(double(frames) / kOutputRate, benchmark::Counter::kIsRate);
    state.counters["voice_frames"] = benchmark::Counter(double(voiceFrames), benchmark::Counter::kIsRate);
    state.counters["voices"] = benchmark::Counter(double(voiceFrames) / double(frames ? frames : 1));

    audioOut.currentPlayer = nullptr;
    DestroyPlayer(player);
    FreeRing();
}

void BM_Song16Channels(benchmark::State& state) { RenderSong(state, ExpressiveSong(16)); }
void BM_Song32ChannelsAllBusy(benchmark::State& state) { RenderSong(state, LoopedSong(32, 8)); }

bool SaveSong(const std::string& path, const xmw::Module& song) {
    const std::vector<std::uint8_t> file = xmw::WriteXm(song);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    return std::fclose(out) == 0 && written;
}

// Runs before the benchmark library's main.
const bool songsWritten = [] {
    const char* folder = std::getenv("SPARSE_BENCH_SONGS");
    if (!folder) return false;
    const std::string base = folder;
    const bool saved = SaveSong(base + "/bench-16-channels.xm", ExpressiveSong(16)) &&
                       SaveSong(base + "/bench-32-channels.xm", LoopedSong(32, 8));
    if (!saved) std::perror(folder);
    std::exit(saved ? 0 : 1);
}();

BENCHMARK(BM_Song16Channels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Song32ChannelsAllBusy)->Unit(benchmark::kMillisecond);

}  // namespace
