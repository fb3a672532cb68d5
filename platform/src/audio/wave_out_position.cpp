/*
 * Tracks the play position between SDL buffer requests: WaveOutBufferTaken marks where each taken
 * buffer starts in bytes and in time, and WaveOutPlayedBytes advances from that mark at the byte
 * rate, capped at the bytes handed over, cut to whole frames and never below an earlier report.
 */
#include "audio/wave_out_position.h"

#include <algorithm>

namespace {

constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;
// Longer than any buffer: keeps the byte arithmetic far from overflow.
constexpr std::int64_t kMaxInterpolatedNanoseconds = 60 * kNanosecondsPerSecond;

}  // namespace

void WaveOutBufferTaken(WaveOutPosition* position, std::uint64_t soundBytes, std::int64_t nowNanoseconds) {
    position->chunkStartBytes = position->handedBytes;
    position->handedBytes += soundBytes;
    position->chunkStartNanoseconds = nowNanoseconds;
}

std::uint64_t WaveOutPlayedBytes(WaveOutPosition* position, std::int64_t nowNanoseconds, std::uint32_t byteRate,
                                 std::uint32_t blockAlign) {
    const std::int64_t elapsed =
        std::clamp<std::int64_t>(nowNanoseconds - position->chunkStartNanoseconds, 0, kMaxInterpolatedNanoseconds);
    // At 176400 bytes per second, 5 ms elapsed adds 882 bytes; with blockAlign 4 that is cut to
    // 880 below.
    std::uint64_t played = position->chunkStartBytes +
                           static_cast<std::uint64_t>(elapsed) * byteRate / kNanosecondsPerSecond;
    played = std::min(played, position->handedBytes);
    if (blockAlign > 1) {
        played -= played % blockAlign;
    }
    position->reportedBytes = std::max(position->reportedBytes, played);
    return position->reportedBytes;
}
