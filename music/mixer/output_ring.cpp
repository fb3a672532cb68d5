/*
 * Sizes the output for a rate and owns the two buffers it plays through: the interleaved 16-bit
 * PCM ring and a 16-byte aligned float accumulator. ConfigureOutput sets the sizes and must come
 * before AllocateRing. When the ring size changes it frees both buffers so AllocateRing allocates
 * fresh ones; otherwise AllocateRing keeps them and only zeroes them. Configuring also resets the
 * voice pool.
 */
#include "music/mixer/output_ring.h"

#include <cstdlib>
#include <cstring>

#include "music/engine/voice.h"

AudioOut audioOut = {};

namespace {

constexpr int kBlockMilliseconds = 20;
constexpr int kBufferMilliseconds = 1000;
// The ring holds two buffer lengths of blocks.
constexpr int kBuffersInRing = 2;
constexpr int kRampFramesAt44100 = 128;
constexpr std::size_t kAccumulatorSlackBytes = 256;
constexpr std::size_t kAccumulatorAlignment = 16;
// Rates outside this range are clamped so that every size stays positive and small.
constexpr int kMinRate = 1000;
constexpr int kMaxRate = 384000;

std::size_t RingBytes(int frames) { return std::size_t(frames) * kOutputChannels * sizeof(std::int16_t); }
std::size_t AccumulatorBytes(int frames) {
    return std::size_t(frames) * kOutputChannels * sizeof(float) + kAccumulatorSlackBytes;
}

}  // namespace

void ConfigureOutput(int rate) {
    if (rate < kMinRate) rate = kMinRate;
    if (rate > kMaxRate) rate = kMaxRate;
    // Rounds up to a multiple of 4 frames: at 44100, 882 + 3 = 885, masked to 884; with 100 blocks
    // that gives 88400 ring frames.
    const int blockLength = (rate * kBlockMilliseconds / 1000 + 3) & ~3;
    const int blockCount = kBuffersInRing * (kBufferMilliseconds / kBlockMilliseconds);
    if (blockLength * blockCount != audioOut.ringFrames) FreeRing();
    audioOut.rate = rate;
    audioOut.blockLength = blockLength;
    audioOut.blockCount = blockCount;
    audioOut.ringFrames = blockLength * blockCount;
    // Scales 128 frames at 44100 to the rate, e.g. 48000 gives 139. Even at kMinRate the result is
    // 2, so the reciprocal never divides by zero.
    audioOut.rampLength = int(std::int64_t(rate) * kRampFramesAt44100 / kOutputRate);
    audioOut.rampReciprocal = 1.0f / float(audioOut.rampLength);

    ClearVoicePool();
}

void ClearVoicePool() {
    std::memset(VoicePool, 0, sizeof VoicePool);
    for (int i = 0; i < kVoicePoolSize; ++i) {
        VoicePool[i].index = i;
        VoicePool[i].stepWhole = 1;
    }
}

bool AllocateRing() {
    if (audioOut.ringFrames <= 0) return false;
    if (audioOut.pcmRing) {
        std::memset(audioOut.pcmRing, 0, RingBytes(audioOut.ringFrames));
    } else {
        audioOut.pcmRing = static_cast<std::int16_t*>(std::calloc(1, RingBytes(audioOut.ringFrames)));
        if (!audioOut.pcmRing) return false;
    }
    if (!audioOut.accumulatorAllocation) {
        // The extra kAccumulatorAlignment bytes leave room for rounding the address up while still
        // keeping AccumulatorBytes usable.
        void* allocation = std::calloc(1, AccumulatorBytes(audioOut.ringFrames) + kAccumulatorAlignment);
        if (!allocation) return false;
        const auto address = reinterpret_cast<std::uintptr_t>(allocation);
        const auto aligned = (address + kAccumulatorAlignment - 1) & ~(kAccumulatorAlignment - 1);
        audioOut.accumulatorAllocation = allocation;
        audioOut.mixAccumulator = reinterpret_cast<float*>(aligned);
    } else {
        std::memset(audioOut.mixAccumulator, 0, AccumulatorBytes(audioOut.ringFrames));
    }
    return true;
}

void FreeAccumulator() {
    // free of null does nothing, so this is harmless when nothing was allocated.
    std::free(audioOut.accumulatorAllocation);
    audioOut.accumulatorAllocation = nullptr;
    audioOut.mixAccumulator = nullptr;
}

void FreeRing() {
    FreeAccumulator();
    std::free(audioOut.pcmRing);
    audioOut.pcmRing = nullptr;
}
