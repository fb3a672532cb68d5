// Arbitrary bytes as an XM module: load them, run the engine for a few
// thousand ticks with a little mixing of odd lengths between ticks, fill
// output blocks the way playback does, and release everything.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "music/mixer/output_ring.h"
#include "music/engine/engine.h"
#include "music/loader/memory_stream.h"
#include "music/mixer/mixer.h"
#include "music/loader/player.h"

namespace {

constexpr int kEngineTicks = 2000;
// Frames mixed after each tick, cycled: odd lengths reach every loop end and
// ramp position at different phases.
constexpr int kMixLengths[] = {1, 3, 7, 13, 61, 127};
constexpr int kLongestMix = 127;
// A low output rate keeps the ring that StartPlayback fills small (2 s of
// 160-frame blocks); the blocks after it run ticks at exact frame positions.
constexpr int kBlockPathRate = 8000;
constexpr int kBlocksAfterStart = 40;

alignas(16) float accumulator[kLongestMix * kOutputChannels];
std::int16_t pcm[kLongestMix * kOutputChannels];

void RunEngineAndMixer(XmPlayer* player) {
    ConfigureOutput(kOutputRate);
    ResetPlaybackState(player);
    for (int tick = 0; tick < kEngineTicks; ++tick) {
        PlayerTick(player);
        const int frames = kMixLengths[tick % (sizeof kMixLengths / sizeof kMixLengths[0])];
        std::memset(accumulator, 0, sizeof accumulator);
        MixVoices(accumulator, frames);
        ConvertToPcm16(pcm, accumulator, frames);
    }
}

void RunBlockPath(XmPlayer* player) {
    ConfigureOutput(kBlockPathRate);
    if (StartPlayback(player)) {
        for (int block = 0; block < kBlocksAfterStart; ++block) {
            MixBlock();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kMaxModuleFileBytes) {
        return 0;
    }
    RegisterMemoryStream();
    const MemoryModule module{data, static_cast<std::uint32_t>(size)};
    XmPlayer* player = CreatePlayer(MemoryModuleId(&module), nullptr);
    if (player == nullptr) {
        return 0;
    }
    RunEngineAndMixer(player);
    RunBlockPath(player);
    DestroyPlayer(player);
    FreeRing();
    return 0;
}
