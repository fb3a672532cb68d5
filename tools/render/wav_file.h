// A 16-bit stereo PCM WAV file written under a temporary name next to its
// destination and renamed into place only when complete, so that a failed
// render never leaves a partial file behind.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

constexpr int kWavHeaderBytes = 44;
constexpr int kWavBytesPerFrame = 4;

// The RIFF header for `frames` frames at `rate`.
std::array<std::uint8_t, kWavHeaderBytes> WavHeader(std::uint32_t frames, std::uint32_t rate);

struct WavFile {
    std::FILE* file;
    std::string path;
    std::string temporaryPath;
    std::uint32_t rate;
    std::uint64_t frames;
};

// False with a one-line message; nothing is left on disk then.
bool OpenWavFile(const std::string& path, std::uint32_t rate, WavFile* wav, std::string* error);
bool WriteWavFrames(WavFile* wav, const std::int16_t* pcm, int frames, std::string* error);
// Patches the sizes into the header and moves the file into place.
bool FinishWavFile(WavFile* wav, std::string* error);
// Removes the temporary file.
void AbandonWavFile(WavFile* wav);
