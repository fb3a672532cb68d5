/*
 * Gives the audio tests their shared helpers. SDL's sound driver is picked through environment
 * variables, and the open wave-out device's play position can be read back. The embedded song
 * resource can be rendered offline into 16-bit stereo bytes to compare against. DiskDevice points
 * SDL's disk driver at a per-process temp file, and the tests call it before opening the device.
 * PlayedBytes then reads that file back and cuts the leading silence so it lines up with the
 * offline render, and TearDown deletes the file.
 */
#include "audio_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "audio/audio_device.h"
#include "music/mixer/output_ring.h"
#include "music/loader/player.h"
#include "music/loader/resource_stream.h"
#include "tools/render/render_song.h"

namespace {

constexpr WORD kSongResource = 109;

// Gives the index of the first nonzero byte, so {0, 0, 5} gives 2; an empty or all-zero vector
// gives bytes.size().
std::size_t FirstSound(const std::vector<std::uint8_t>& bytes) {
    return std::size_t(std::find_if(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b != 0; }) -
                       bytes.begin());
}

}  // namespace

// The last argument 1 overwrites any driver set by an earlier test.
void UseSoundDriver(const char* driver) { setenv("SDL_AUDIODRIVER", driver, 1); }

// Checks that wType comes back unchanged, so the device really reported in the requested unit;
// u.cb and u.sample are both DWORDs at the same place in the union, so this serves TIME_BYTES and
// TIME_SAMPLES alike.
DWORD DevicePosition(UINT type) {
    MMTIME time = {};
    time.wType = type;
    EXPECT_EQ(waveOutGetPosition(audioOut.device, &time, sizeof time), MMSYSERR_NOERROR);
    EXPECT_EQ(time.wType, type);
    return time.u.cb;
}

XmPlayer* CreateEmbeddedSongPlayer() {
    RegisterResourceStream();
    return CreatePlayer(MAKEINTRESOURCEA(kSongResource), nullptr);
}

// Gives an empty vector if the player can't be made. Otherwise each rendered block adds count * 4
// bytes, so 1000 frames reserve 4000 bytes.
std::vector<std::uint8_t> RenderEmbeddedSong(std::int64_t frames) {
    std::vector<std::uint8_t> bytes;
    XmPlayer* player = CreateEmbeddedSongPlayer();
    EXPECT_NE(player, nullptr);
    if (!player) return bytes;
    bytes.reserve(std::size_t(frames) * kFrameBytes);
    RenderSong(player, frames, [&](const std::int16_t* pcm, int count) {
        const auto* first = reinterpret_cast<const std::uint8_t*>(pcm);
        bytes.insert(bytes.end(), first, first + std::size_t(count) * kFrameBytes);
        return true;
    });
    DestroyPlayer(player);
    return bytes;
}

void DiskDevice::UseDiskDriver(int bufferMilliseconds) {
    UseSoundDriver("disk");
    // The process id in the name keeps test processes running at once from sharing a file.
    diskFile_ = std::filesystem::temp_directory_path() /
                ("audio_test_" + std::to_string(::getpid()) + ".raw");
    setenv("SDL_DISKAUDIOFILE", diskFile_.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", std::to_string(bufferMilliseconds).c_str(), 1);
}

std::vector<std::uint8_t> DiskDevice::PlayedBytes(const std::vector<std::uint8_t>& song) const {
    std::ifstream in(diskFile_, std::ios::binary);
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::size_t played = FirstSound(bytes);
    const std::size_t expected = FirstSound(song);
    if (played == bytes.size() || played < expected) {
        ADD_FAILURE() << "no sound where the song has some: " << bytes.size() << " bytes played, first sound at "
                      << played;
        return {};
    }
    // Example: the song's first sound at byte 100 and the file's at 4196 gives 4096 bytes of
    // silence, one whole SDL buffer, which is then erased.
    const std::size_t silence = played - expected;
    EXPECT_EQ(silence % kSdlBufferBytes, 0u) << "silence of part of a buffer: " << silence << " bytes";
    EXPECT_LE(silence, 2 * kSdlBufferBytes);
    bytes.erase(bytes.begin(), bytes.begin() + std::ptrdiff_t(silence));
    return bytes;
}

// The file is removed only if UseDiskDriver named one. Going back to the dummy driver stops later
// tests from writing to disk.
void DiskDevice::TearDown() {
    if (!diskFile_.empty()) std::filesystem::remove(diskFile_);
    UseSoundDriver("dummy");
}
