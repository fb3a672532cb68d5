/*
 * Tests the generic module stream layer over an in-memory module of the eight bytes 10 to 17. The
 * tests cover the all-or-nothing callback registry, the open arguments, short reads, seek
 * clamping, calls on a null stream, and LoadModuleFile's whole-file read and its error text.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "music/loader/memory_stream.h"
#include "music/loader/stream.h"

namespace {

const std::vector<std::uint8_t> kBytes = {10, 11, 12, 13, 14, 15, 16, 17};

// Registers the memory callbacks and opens a fresh stream at position 0 on construction, then
// closes it on destruction, so each seek case starts alike.
struct OpenStream {
    MemoryModule module{kBytes.data(), static_cast<std::uint32_t>(kBytes.size())};
    ModuleStream* stream = nullptr;
    OpenStream() {
        RegisterMemoryStream();
        stream = OpenModuleStream(MemoryModuleId(&module), 0, 0);
    }
    ~OpenStream() { CloseModuleStream(stream); }
};

TEST(ModuleStream, RegistryIsAllOrNothing) {
    RegisterMemoryStream();
    EXPECT_TRUE(StreamCallbacksRegistered());
    // A null read callback makes the whole registration rejected: every callback ends up null, the
    // given ones included, and opening then fails.
    RegisterStreamCallbacks(OpenMemoryStream, CloseMemoryStream, nullptr, SeekMemoryStream,
                            TellMemoryStream);
    EXPECT_FALSE(StreamCallbacksRegistered());
    EXPECT_EQ(streamCallbacks.open, nullptr);
    EXPECT_EQ(streamCallbacks.tell, nullptr);
    const MemoryModule module{kBytes.data(), 8};
    EXPECT_EQ(OpenModuleStream(MemoryModuleId(&module), 0, 0), nullptr);
}

TEST(ModuleStream, OpenKeepsModeAndFlagsAndFailsWithTheOperation) {
    RegisterMemoryStream();
    const MemoryModule module{kBytes.data(), 8};
    ModuleStream* stream = OpenModuleStream(MemoryModuleId(&module), 3, 7);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->mode, 3);
    EXPECT_EQ(stream->flags, 7u);
    CloseModuleStream(stream);
    // A null id makes the open fail, and closing a null stream must do nothing harmful.
    EXPECT_EQ(OpenModuleStream(nullptr, 0, 0), nullptr);
    CloseModuleStream(nullptr);
}

TEST(ModuleStream, ReadsReportTheBytesCopied) {
    OpenStream open;
    std::uint8_t buffer[6] = {0, 0, 0, 0, 0, 0};
    EXPECT_EQ(StreamRead(buffer, 3, open.stream), 3u);
    EXPECT_EQ(buffer[0], 10);
    EXPECT_EQ(buffer[2], 12);
    EXPECT_EQ(StreamTell(open.stream), 3u);
    std::fill(buffer, buffer + 6, 99);
    // From position 3 only the bytes 13 to 17 remain, so 5 of the 6 are copied and buffer[5] keeps
    // 99.
    EXPECT_EQ(StreamRead(buffer, 6, open.stream), 5u);  // short: the rest stays
    EXPECT_EQ(buffer[4], 17);
    EXPECT_EQ(buffer[5], 99);
    EXPECT_EQ(StreamRead(buffer, 1, open.stream), 0u);
}

struct SeekCase {
    std::int32_t start;
    std::int32_t offset;
    int origin;
    std::uint32_t position;
};

TEST(ModuleStream, SeekOriginsAndClamping) {
    // Each case seeks to its start, then applies its offset. For example, {0, -2, SeekEnd} gives 8
    // - 2 = 6, {6, 9, SeekCurrent} clamps 15 to 8, and origin 7 leaves the position at 4.
    const std::vector<SeekCase> cases = {
        {0, 5, SeekSet, 5},     {2, 3, SeekCurrent, 5}, {0, -2, SeekEnd, 6},
        {0, 20, SeekSet, 8},    {6, 9, SeekCurrent, 8}, {0, 4, SeekEnd, 8},
        {3, -10, SeekCurrent, 0}, {0, -1, SeekSet, 0},  {4, 1, 7, 4},  // unknown origin: no move
    };
    for (const SeekCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " " << c.offset << " " << c.origin);
        OpenStream open;
        StreamSeek(open.stream, c.start, SeekSet);
        StreamSeek(open.stream, c.offset, c.origin);
        EXPECT_EQ(StreamTell(open.stream), c.position);
    }
}

TEST(ModuleStream, NullStreamDoesNothing) {
    std::uint8_t byte = 5;
    // A null stream reads nothing and leaves the destination as it was; tell gives 0.
    EXPECT_EQ(StreamRead(&byte, 1, nullptr), 0u);
    StreamSeek(nullptr, 1, SeekSet);
    EXPECT_EQ(StreamTell(nullptr), 0u);
    EXPECT_EQ(byte, 5);
}

TEST(ModuleFile, LoadsAWholeFileOrSaysWhy) {
    const std::string path = testing::TempDir() + "stream_test_module.bin";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(kBytes.data(), 1, kBytes.size(), file);
    std::fclose(file);
    std::vector<std::uint8_t> bytes;
    const char* reason = nullptr;
    EXPECT_TRUE(LoadModuleFile(path.c_str(), &bytes, &reason));
    EXPECT_EQ(bytes, kBytes);
    std::remove(path.c_str());
    // Once the file is removed, the load fails with its reason text and the vector is emptied
    // rather than keeping the earlier bytes.
    EXPECT_FALSE(LoadModuleFile(path.c_str(), &bytes, &reason));
    ASSERT_NE(reason, nullptr);
    EXPECT_EQ(std::string(reason), "cannot open the file");
    EXPECT_TRUE(bytes.empty());
}

}  // namespace
