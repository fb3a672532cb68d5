// The play position between two buffer requests of the sound system: SDL only
// says when it takes a buffer, so the position is interpolated at the byte
// rate from the start of the buffer last taken, and held at its end.
#pragma once

#include <cstdint>

struct WaveOutPosition {
    std::uint64_t chunkStartBytes;  // played when the last buffer was taken
    std::uint64_t handedBytes;      // everything taken so far, that buffer included
    std::int64_t chunkStartNanoseconds;
    std::uint64_t reportedBytes;    // the largest position reported
};

// Called with the buffer's sound bytes (silence excluded) when SDL takes it.
void WaveOutBufferTaken(WaveOutPosition* position, std::uint64_t soundBytes, std::int64_t nowNanoseconds);
// Bytes played at nowNanoseconds: whole frames, never less than a position
// reported before, never more than handedBytes.
std::uint64_t WaveOutPlayedBytes(WaveOutPosition* position, std::int64_t nowNanoseconds, std::uint32_t byteRate,
                                 std::uint32_t blockAlign);
