/*
 * Writes 16-bit stereo PCM as a WAV in three steps: OpenWavFile opens the output and writes the
 * 44-byte header at once, WriteWavFrames appends little-endian samples and counts frames, and
 * FinishWavFile completes the output. A replaced file's first header announces zero frames, and
 * FinishWavFile rewrites it at offset 0 with the real count. A direct stream keeps the length
 * announced at open. Calls must go open, writes, then finish or abandon.
 */
#include "tools/render/wav_file.h"

#include <bit>
#include <cstring>
#include <vector>

namespace {

constexpr std::uint16_t kPcmFormat = 1;
constexpr std::uint16_t kChannels = 2;
constexpr std::uint16_t kBitsPerSample = 16;
constexpr std::uint32_t kFormatChunkBytes = 16;

void Put16(std::uint8_t* at, std::uint16_t value) {
    at[0] = std::uint8_t(value);
    at[1] = std::uint8_t(value >> 8);
}

void Put32(std::uint8_t* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = std::uint8_t(value >> (8 * i));
}

}  // namespace

std::array<std::uint8_t, kWavHeaderBytes> WavHeader(std::uint32_t frames, std::uint32_t rate) {
    std::array<std::uint8_t, kWavHeaderBytes> header = {};
    std::uint8_t* h = header.data();
    // Each frame is four bytes (two 16-bit channels): 100 frames at 44100 Hz give 400 data bytes,
    // a RIFF size of 436 and a byte rate of 176400.
    const std::uint32_t dataBytes = frames * kWavBytesPerFrame;
    std::memcpy(h, "RIFF", 4);
    Put32(h + 4, kWavHeaderBytes - 8 + dataBytes);
    std::memcpy(h + 8, "WAVE", 4);
    std::memcpy(h + 12, "fmt ", 4);
    Put32(h + 16, kFormatChunkBytes);
    Put16(h + 20, kPcmFormat);
    Put16(h + 22, kChannels);
    Put32(h + 24, rate);
    Put32(h + 28, rate * kWavBytesPerFrame);
    Put16(h + 32, kWavBytesPerFrame);
    Put16(h + 34, kBitsPerSample);
    std::memcpy(h + 36, "data", 4);
    Put32(h + 40, dataBytes);
    return header;
}

bool OpenWavFile(const std::string& path, std::uint32_t rate, std::uint64_t expectedFrames, WavFile* wav,
                 std::string* error) {
    *wav = WavFile{};
    wav->rate = rate;
    if (!OpenOutputFile(path, &wav->output, error)) return false;
    // A file's header is set at the end; a stream must announce its length now.
    wav->framesInHeader = 0;
    if (wav->output.direct) {
        // A stream announces the expected length when it fits the 32-bit sizes, otherwise the
        // maximum; an unknown length (0) also announces the maximum.
        wav->framesInHeader = expectedFrames > 0 && expectedFrames <= kMaxWavFrames ? std::uint32_t(expectedFrames)
                                                                                   : kMaxWavFrames;
    }
    const auto header = WavHeader(wav->framesInHeader, rate);
    if (!WriteOutput(&wav->output, header.data(), header.size(), error)) {
        AbandonWavFile(wav);
        return false;
    }
    return true;
}

bool WriteWavFrames(WavFile* wav, const std::int16_t* pcm, int frames, std::string* error) {
    if (frames <= 0) return true;
    // Capping the total at kMaxWavFrames keeps wav->frames within 32 bits, so FinishWavFile's cast
    // to the header's width loses nothing.
    if (wav->frames + std::uint64_t(frames) > kMaxWavFrames) {
        *error = "the output would exceed the 4 GiB a WAV file can hold";
        return false;
    }
    const std::size_t samples = std::size_t(frames) * kChannels;
    bool written;
    // WAV samples are little-endian: a little-endian host writes the buffer as it is, and any
    // other host first copies each sample into bytes, low byte first.
    if constexpr (std::endian::native == std::endian::little) {
        written = WriteOutput(&wav->output, pcm, samples * sizeof(std::int16_t), error);
    } else {
        std::vector<std::uint8_t> bytes(samples * 2);
        for (std::size_t i = 0; i < samples; ++i) Put16(&bytes[2 * i], std::uint16_t(pcm[i]));
        written = WriteOutput(&wav->output, bytes.data(), bytes.size(), error);
    }
    // Frames are counted only after a successful write, so the final header describes exactly what
    // reached the output.
    if (written) wav->frames += std::uint64_t(frames);
    return written;
}

bool FinishWavFile(WavFile* wav, std::string* error) {
    // Only a replaced file is rewritten at offset 0; a direct stream already carries its header
    // from OpenWavFile.
    if (!wav->output.direct) {
        const auto header = WavHeader(std::uint32_t(wav->frames), wav->rate);
        if (!RewriteOutput(&wav->output, 0, header.data(), header.size(), error)) {
            AbandonWavFile(wav);
            return false;
        }
    }
    return FinishOutputFile(&wav->output, error);
}

void AbandonWavFile(WavFile* wav) { AbandonOutputFile(&wav->output); }

bool WavFileIsReplaced(const WavFile& wav) { return !wav.output.direct; }
