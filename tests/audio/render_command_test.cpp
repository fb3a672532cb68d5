/*
 * Runs the render tool as a child process to export three seconds of the embedded song as a WAV
 * file. It pulls the sound bytes out of that file's data chunk and checks that they match the
 * in-process offline render byte for byte.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio_fixture.h"

namespace {

constexpr int kSeconds = 3;
constexpr int kRate = 44100;

// The sound bytes of a WAV file: the payload of its "data" chunk.
std::vector<std::uint8_t> WavData(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The 12-byte RIFF header is skipped. Each chunk then has a 4-byte id and a 4-byte size in
    // host byte order, so after a 16-byte "fmt " chunk the next one starts at 12 + 8 + 16 = 36.
    constexpr std::size_t kRiffHeaderBytes = 12;
    for (std::size_t at = kRiffHeaderBytes; at + 8 <= file.size();) {
        std::uint32_t size = 0;
        std::memcpy(&size, &file[at + 4], sizeof size);
        if (std::memcmp(&file[at], "data", 4) == 0) {
            // A data chunk that claims more bytes than the file holds is cut at the file's end.
            const std::size_t end = std::min(file.size(), at + 8 + size);
            return std::vector<std::uint8_t>(file.begin() + std::ptrdiff_t(at + 8), file.begin() + std::ptrdiff_t(end));
        }
        // Odd-sized chunks carry one pad byte. If no data chunk is found, the loop ends and an
        // empty vector comes back.
        at += 8 + size + (size & 1);
    }
    return {};
}

TEST(RenderCommand, WithoutAModuleExportsTheEmbeddedSong) {
    const std::filesystem::path out =
        std::filesystem::temp_directory_path() / ("embedded_song_" + std::to_string(::getpid()) + ".wav");
    // The path is single-quoted for the shell, and the tool's stderr is discarded.
    const std::string command = std::string(SPARSE_RENDER_PATH) + " --music '" + out.string() + "' --seconds " +
                                std::to_string(kSeconds) + " 2>/dev/null";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::vector<std::uint8_t> exported = WavData(out);
    std::filesystem::remove(out);
    // Three seconds at 44100 Hz is 132300 frames, or 529200 bytes.
    EXPECT_TRUE(exported == RenderEmbeddedSong(std::int64_t(kSeconds) * kRate)) << exported.size() << " bytes";
}

}  // namespace
