// Shared set-up of the audio tests: SDL's sound driver chosen per test, the
// embedded song, the device's position and an offline render to compare with.
#pragma once

#include <windows.h>
#include <mmsystem.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "music/loader/xm_module.h"

constexpr std::size_t kFrameBytes = 4;
// The buffer wave-out asks SDL for at 44100 Hz: 1024 frames.
constexpr std::size_t kSdlBufferBytes = 1024 * kFrameBytes;
// Generous: only reached when the device stops delivering.
constexpr auto kPatience = std::chrono::seconds(60);

void UseSoundDriver(const char* driver);

// Waits, sleeping a little between checks, until `condition` holds; false
// after kPatience.
template <typename Condition>
bool WaitFor(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        Sleep(1);
    }
    return true;
}

// The open device's play position.
DWORD DevicePosition(UINT type);

// Registers the resource stream and creates the player of resource 109.
XmPlayer* CreateEmbeddedSongPlayer();

// `frames` frames of the embedded song from its start, rendered offline by
// the renderer's block loop, as bytes of 16-bit stereo PCM.
std::vector<std::uint8_t> RenderEmbeddedSong(std::int64_t frames);

class DiskDevice : public testing::Test {
protected:
    // SDL's disk driver writes what it plays to a file; `bufferMilliseconds`
    // paces it (SDL's buffer is 23 ms of sound).
    void UseDiskDriver(int bufferMilliseconds);
    // What the device played, less the whole buffers of silence SDL may write
    // before the first byte: `song` says where the first sound is expected.
    std::vector<std::uint8_t> PlayedBytes(const std::vector<std::uint8_t>& song) const;
    void TearDown() override;

    std::filesystem::path diskFile_;
};
