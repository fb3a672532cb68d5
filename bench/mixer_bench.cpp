// How much faster than real time the engine and mixer fill the output ring,
// on one core: a 16-channel song and a 32-channel song whose channels all
// keep looped samples playing. "realtime" is seconds of audio per second of
// work; "voice_frames" counts frames of every voice that was playing.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "music/audio_out.h"
#include "music/engine.h"
#include "music/memory_stream.h"
#include "music/mixer.h"
#include "music/player.h"
#include "music/voice.h"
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

void BM_Song16Channels(benchmark::State& state) { RenderSong(state, LoopedSong(16, 4)); }
void BM_Song32ChannelsAllBusy(benchmark::State& state) { RenderSong(state, LoopedSong(32, 8)); }

BENCHMARK(BM_Song16Channels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Song32ChannelsAllBusy)->Unit(benchmark::kMillisecond);

}  // namespace
