#include "tools/render/wav_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr std::uint16_t kPcmFormat = 1;
constexpr std::uint16_t kChannels = 2;
constexpr std::uint16_t kBitsPerSample = 16;
constexpr std::uint32_t kFormatChunkBytes = 16;
// RIFF sizes are 32-bit: the data chunk and the 36 header bytes after the size field.
constexpr std::uint64_t kMaxWavFrames = (0xFFFFFFFFull - (kWavHeaderBytes - 8)) / kWavBytesPerFrame;

void Put16(std::uint8_t* at, std::uint16_t value) {
    at[0] = std::uint8_t(value);
    at[1] = std::uint8_t(value >> 8);
}

void Put32(std::uint8_t* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = std::uint8_t(value >> (8 * i));
}

std::string SystemError(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

void CloseQuietly(WavFile* wav) {
    if (wav->file) std::fclose(wav->file);
    wav->file = nullptr;
}

}  // namespace

std::array<std::uint8_t, kWavHeaderBytes> WavHeader(std::uint32_t frames, std::uint32_t rate) {
    std::array<std::uint8_t, kWavHeaderBytes> header = {};
    std::uint8_t* h = header.data();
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

bool OpenWavFile(const std::string& path, std::uint32_t rate, WavFile* wav, std::string* error) {
    *wav = WavFile{nullptr, path, path + ".partial-XXXXXX", rate, 0};
    struct stat existing;
    if (stat(path.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) {
        errno = EISDIR;
        *error = SystemError("cannot write", path);
        wav->temporaryPath.clear();
        return false;
    }
    std::vector<char> name(wav->temporaryPath.begin(), wav->temporaryPath.end());
    name.push_back('\0');
    const int descriptor = mkstemp(name.data());
    if (descriptor < 0) {
        *error = SystemError("cannot write", path);
        return false;
    }
    wav->temporaryPath = name.data();
    // mkstemp creates the file private; the result gets the usual permissions.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(descriptor, 0666 & ~mask);
    wav->file = fdopen(descriptor, "wb");
    if (!wav->file) {
        *error = SystemError("cannot write", path);
        close(descriptor);
        AbandonWavFile(wav);
        return false;
    }
    const auto header = WavHeader(0, rate);
    if (std::fwrite(header.data(), 1, header.size(), wav->file) != header.size()) {
        *error = SystemError("cannot write", path);
        AbandonWavFile(wav);
        return false;
    }
    return true;
}

bool WriteWavFrames(WavFile* wav, const std::int16_t* pcm, int frames, std::string* error) {
    if (frames <= 0) return true;
    if (wav->frames + std::uint64_t(frames) > kMaxWavFrames) {
        *error = "the output would exceed the 4 GiB a WAV file can hold";
        return false;
    }
    const std::size_t samples = std::size_t(frames) * 2;
    bool written;
    if constexpr (std::endian::native == std::endian::little) {
        written = std::fwrite(pcm, sizeof(std::int16_t), samples, wav->file) == samples;
    } else {
        std::vector<std::uint8_t> bytes(samples * 2);
        for (std::size_t i = 0; i < samples; ++i) Put16(&bytes[2 * i], std::uint16_t(pcm[i]));
        written = std::fwrite(bytes.data(), 1, bytes.size(), wav->file) == bytes.size();
    }
    if (!written) {
        *error = SystemError("cannot write", wav->path);
        return false;
    }
    wav->frames += std::uint64_t(frames);
    return true;
}

bool FinishWavFile(WavFile* wav, std::string* error) {
    const auto header = WavHeader(std::uint32_t(wav->frames), wav->rate);
    bool ok = std::fflush(wav->file) == 0 && std::fseek(wav->file, 0, SEEK_SET) == 0 &&
              std::fwrite(header.data(), 1, header.size(), wav->file) == header.size() &&
              std::fflush(wav->file) == 0 && fsync(fileno(wav->file)) == 0;
    if (ok) {
        ok = std::fclose(wav->file) == 0;
        wav->file = nullptr;
    }
    if (ok) ok = std::rename(wav->temporaryPath.c_str(), wav->path.c_str()) == 0;
    if (!ok) {
        *error = SystemError("cannot write", wav->path);
        AbandonWavFile(wav);
        return false;
    }
    wav->temporaryPath.clear();
    return true;
}

void AbandonWavFile(WavFile* wav) {
    CloseQuietly(wav);
    if (!wav->temporaryPath.empty()) std::remove(wav->temporaryPath.c_str());
    wav->temporaryPath.clear();
}
