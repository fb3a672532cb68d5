/*
 * Checks the WAV writer: the 44-byte header for sixteen-bit stereo PCM, frames written in several
 * calls with sizes patched when the file is finished, and that the output gets its name only then.
 * An abandoned file and an open that cannot write both leave the folder empty, and the open's
 * error names the path.
 */
#include "tools/render/wav_file.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "tests/render/scratch_folder.h"

namespace {

std::vector<std::uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Gives each test a fresh folder under /tmp, removed in TearDown, whose entries the tests count.
class WavFileTest : public ::testing::Test {
protected:
    std::string directory;
    void SetUp() override {
        char name[] = "/tmp/render-wav-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        directory = name;
    }
    void TearDown() override {
        RemoveScratchFolder(directory);
    }
};

// Ten frames of 4 bytes make the 40 data bytes the header announces.
TEST(WavHeader, DescribesSixteenBitStereoPcm) {
    const auto header = WavHeader(10, 44100);
    const std::uint8_t expected[44] = {
        'R', 'I', 'F', 'F', 76, 0, 0, 0, 'W', 'A', 'V', 'E',  // 36 + 40 data bytes
        'f', 'm', 't', ' ', 16, 0, 0, 0,                      // format chunk size
        1, 0, 2, 0,                                           // PCM, stereo
        0x44, 0xAC, 0, 0,                                     // 44100 frames per second
        0x10, 0xB1, 0x02, 0,                                  // 176400 bytes per second
        4, 0, 16, 0,                                          // block align, bits
        'd', 'a', 't', 'a', 40, 0, 0, 0,
    };
    EXPECT_EQ(std::vector<std::uint8_t>(header.begin(), header.end()),
              std::vector<std::uint8_t>(std::begin(expected), std::end(expected)));
}

TEST_F(WavFileTest, WritesFramesAndPatchesSizes) {
    const std::string path = directory + "/out.wav";
    WavFile wav;
    std::string error;
    ASSERT_TRUE(OpenWavFile(path, 44100, 0, &wav, &error)) << error;
    const std::int16_t pcm[] = {1, -1, 258, -32768, 32767, 0};
    // The samples interleave left and right, so two frames take four samples and pcm + 4 starts
    // the third frame.
    ASSERT_TRUE(WriteWavFrames(&wav, pcm, 2, &error));
    ASSERT_TRUE(WriteWavFrames(&wav, pcm + 4, 1, &error));
    EXPECT_TRUE(DirectoryEntries(directory).empty());  // unnamed until finished
    ASSERT_TRUE(FinishWavFile(&wav, &error)) << error;

    const std::vector<std::uint8_t> bytes = ReadFile(path);
    const auto header = WavHeader(3, 44100);
    // 44 header bytes plus 3 frames of 4 bytes each.
    ASSERT_EQ(bytes.size(), 44u + 12u);
    EXPECT_TRUE(std::equal(header.begin(), header.end(), bytes.begin()));
    // The six samples in write order, two bytes each, least significant byte first.
    const std::uint8_t data[] = {1, 0, 0xFF, 0xFF, 2, 1, 0, 0x80, 0xFF, 0x7F, 0, 0};
    EXPECT_TRUE(std::equal(std::begin(data), std::end(data), bytes.begin() + 44));
    EXPECT_EQ(DirectoryEntries(directory), std::vector<std::string>{"out.wav"});
}

TEST_F(WavFileTest, AbandonedFileLeavesNothing) {
    WavFile wav;
    std::string error;
    ASSERT_TRUE(OpenWavFile(directory + "/out.wav", 44100, 0, &wav, &error));
    const std::int16_t pcm[] = {5, 5};
    ASSERT_TRUE(WriteWavFrames(&wav, pcm, 1, &error));
    // Abandoning after a write still leaves no entry.
    AbandonWavFile(&wav);
    EXPECT_TRUE(DirectoryEntries(directory).empty());
}

TEST_F(WavFileTest, UnwritablePlacesAreNamed) {
    // A path in a missing folder and a path that is itself a folder both fail to open.
    for (const std::string& path : {directory + "/missing/out.wav", directory}) {
        WavFile wav;
        std::string error;
        EXPECT_FALSE(OpenWavFile(path, 44100, 0, &wav, &error));
        EXPECT_NE(error.find("cannot write " + path), std::string::npos) << error;
    }
    // The failed opens leave the folder empty.
    EXPECT_TRUE(DirectoryEntries(directory).empty());
}

}  // namespace
