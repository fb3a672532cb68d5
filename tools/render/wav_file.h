// A 16-bit stereo PCM WAV file, written through the tools' output files: a
// file is replaced only when complete (a failed render leaves what was
// there), while a device, a FIFO or standard output receives the header and
// the frames as they come.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "tools/output/output_file.h"

constexpr int kWavHeaderBytes = 44;
constexpr int kWavBytesPerFrame = 4;
// The most frames the header's 32-bit sizes can describe; a stream of
// unknown length announces this many and simply ends sooner.
constexpr std::uint32_t kMaxWavFrames = (0xFFFFFFFFu - (kWavHeaderBytes - 8)) / kWavBytesPerFrame;

// The RIFF header for `frames` frames at `rate`.
std::array<std::uint8_t, kWavHeaderBytes> WavHeader(std::uint32_t frames, std::uint32_t rate);

struct WavFile {
    OutputFile output;
    std::uint32_t rate;
    std::uint64_t frames;        // written so far
    std::uint32_t framesInHeader;  // what the header written first announces
};

// `expectedFrames` is the length when known beforehand, 0 otherwise; only a
// stream needs it, a file gets its sizes at the end. False with a one-line
// message; nothing is changed then.
bool OpenWavFile(const std::string& path, std::uint32_t rate, std::uint64_t expectedFrames, WavFile* wav,
                 std::string* error);
bool WriteWavFrames(WavFile* wav, const std::int16_t* pcm, int frames, std::string* error);
// Sets the header's sizes and puts the file in place.
bool FinishWavFile(WavFile* wav, std::string* error);
// Leaves what was there before (a stream keeps what it received).
void AbandonWavFile(WavFile* wav);
// True when nothing written so far can reach the destination until finished.
bool WavFileIsReplaced(const WavFile& wav);
