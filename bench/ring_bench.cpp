// The cost of the output ring with the embedded song, on the calling thread:
// filling the whole two-second ring at the start of playback, and one block
// refill as the audio thread does it.
#include <benchmark/benchmark.h>

#include <windows.h>

#include "music/mixer/output_ring.h"
#include "music/mixer/mixer.h"
#include "music/loader/player.h"
#include "music/loader/resource_stream.h"

namespace {

constexpr WORD kSongResource = 109;

XmPlayer* CreateSongPlayer(benchmark::State& state) {
    ConfigureOutput(kOutputRate);
    RegisterResourceStream();
    XmPlayer* player = CreatePlayer(MAKEINTRESOURCEA(kSongResource), nullptr);
    if (!player) state.SkipWithError("the embedded song does not load");
    return player;
}

// StartPlayback without a device: the song reset and all 100 blocks mixed.
void BM_PrefillRing(benchmark::State& state) {
    XmPlayer* player = CreateSongPlayer(state);
    if (!player) return;
    for (auto _ : state) {
        StartPlayback(player);
        benchmark::DoNotOptimize(audioOut.pcmRing[0]);
    }
    state.counters["blocks"] = audioOut.blockCount;
    DestroyPlayer(player);
    FreeRing();
}
BENCHMARK(BM_PrefillRing)->Unit(benchmark::kMillisecond);

// One 884-frame block; the song runs on through all its parts and loops.
void BM_RefillOneBlock(benchmark::State& state) {
    XmPlayer* player = CreateSongPlayer(state);
    if (!player) return;
    StartPlayback(player);
    for (auto _ : state) {
        MixBlock();
        benchmark::DoNotOptimize(audioOut.pcmRing[0]);
    }
    state.counters["realtime"] = benchmark::Counter(double(state.iterations()) * audioOut.blockLength / kOutputRate,
                                                    benchmark::Counter::kIsRate);
    DestroyPlayer(player);
    FreeRing();
}
BENCHMARK(BM_RefillOneBlock)->Unit(benchmark::kMicrosecond);

}  // namespace
