/*
 * Tests the resource-backed stream over two resources that are registered when the test binary
 * initializes its globals: one of type RC_RTDATA holding ten digit bytes, and one with the same
 * bytes under numeric type 10. Reads copy at most what is left and leave the rest of the buffer
 * untouched, seeks clamp the position to between 0 and the size, and an id not found as RC_RTDATA
 * opens as an empty stream. The last tests run the generic module stream through these functions
 * and load the song embedded in the program into a player.
 */
#include "music/loader/resource_stream.h"

#include <embedded_resources.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "music/loader/player.h"
#include "music/loader/stream.h"

namespace {

constexpr WORD kTenBytesId = 901;
constexpr WORD kOtherTypeId = 902;
constexpr WORD kMissingId = 903;
// Distinct digits make every position visible in the read text.
constexpr BYTE kTenBytes[] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};

const EmbeddedResource kStreamResources[] = {
    {{"RC_RTDATA", 0}, {nullptr, kTenBytesId}, 0, kTenBytes, sizeof(kTenBytes)},
    {{nullptr, 10}, {nullptr, kOtherTypeId}, 0, kTenBytes, sizeof(kTenBytes)},
};
// The result is kept so that SetUp fails every fixture test if registration failed.
const bool registered = RegisterEmbeddedResources(kStreamResources, std::size(kStreamResources));

class ResourceStreamTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(registered);
        handle_ = OpenResourceStream(MAKEINTRESOURCEA(kTenBytesId));
        ASSERT_NE(handle_, nullptr);
    }
    void TearDown() override { CloseResourceStream(handle_); }

    // Returns the bytes read, then '|', then whatever part of the '.'-filled buffer was left
    // untouched. For example, reading 10 with 6 bytes left gives "456789|....".
    std::string Read(std::uint32_t count) {
        std::string destination(count, '.');
        const std::uint32_t got = ReadResourceStream(destination.data(), count, handle_);
        return destination.substr(0, got) + "|" + destination.substr(got);
    }

    void* handle_ = nullptr;
};

TEST_F(ResourceStreamTest, OpensAtTheStartWithTheResourceSize) {
    // The handle is the ResourceStream itself, so its size and position fields can be checked
    // directly.
    const auto* stream = static_cast<ResourceStream*>(handle_);
    EXPECT_EQ(stream->size, 10);
    EXPECT_EQ(stream->position, 0);
    EXPECT_EQ(TellResourceStream(handle_), 0u);
}

TEST_F(ResourceStreamTest, ReadsAdvanceAndStopShortAtTheEnd) {
    EXPECT_EQ(Read(4), "0123|");
    EXPECT_EQ(TellResourceStream(handle_), 4u);
    EXPECT_EQ(Read(0), "|");
    EXPECT_EQ(Read(10), "456789|....");  // short read: the rest stays as it was
    EXPECT_EQ(TellResourceStream(handle_), 10u);
    // At the end a read copies nothing, and every byte of the buffer stays a dot.
    EXPECT_EQ(Read(3), "|...");
}

TEST_F(ResourceStreamTest, HugeCountsCopyOnlyWhatIsLeft) {
    SeekResourceStream(handle_, 4, SeekSet);
    char destination[6] = {};
    // A count of UINT32_MAX must not overflow when added to the position. Only the 6 bytes after
    // position 4 are copied, and the next read copies none.
    EXPECT_EQ(ReadResourceStream(destination, UINT32_MAX, handle_), 6u);
    EXPECT_EQ(std::string(destination, 6), "456789");
    EXPECT_EQ(ReadResourceStream(destination, UINT32_MAX, handle_), 0u);
}

struct SeekCase {
    const char* what;
    std::int32_t from;
    std::int32_t offset;
    int origin;
    std::uint32_t expected;
};

TEST_F(ResourceStreamTest, SeeksClampToTheData) {
    // Each case first seeks to 5 from the start, then applies its offset from its origin. For
    // example, SeekEnd with -3 gives 10 - 3 = 7. The INT32_MIN and INT32_MAX rows check that the
    // sum is clamped without overflowing. Origins other than the three known ones leave the
    // position at 5.
    const SeekCase cases[] = {
        {"set", 5, 3, SeekSet, 3},
        {"set to the end", 5, 10, SeekSet, 10},
        {"set beyond the end", 5, 20, SeekSet, 10},
        {"set before the start", 5, -5, SeekSet, 0},
        {"set to the lowest offset", 5, INT32_MIN, SeekSet, 0},
        {"forward", 5, 2, SeekCurrent, 7},
        {"back", 5, -2, SeekCurrent, 3},
        {"back before the start", 5, -7, SeekCurrent, 0},
        {"forward past the end without overflow", 5, INT32_MAX, SeekCurrent, 10},
        {"from the end", 5, -3, SeekEnd, 7},
        {"beyond the end", 5, 1, SeekEnd, 10},
        {"from the end before the start", 5, -20, SeekEnd, 0},
        {"unknown origin", 5, 1, 3, 5},
        {"negative origin", 5, 1, -1, 5},
    };
    for (const SeekCase& c : cases) {
        SeekResourceStream(handle_, c.from, SeekSet);
        SeekResourceStream(handle_, c.offset, c.origin);
        EXPECT_EQ(TellResourceStream(handle_), c.expected) << c.what;
    }
}

TEST_F(ResourceStreamTest, ReadsFromTheStartAfterSeekingBeforeIt) {
    // From position 0, moving back 4 clamps to 0, so the next read starts at '0'.
    SeekResourceStream(handle_, -4, SeekCurrent);
    EXPECT_EQ(Read(2), "01|");
}

TEST(ResourceStream, MissingResourceReadsAsEmpty) {
    // A missing id and an id found only under another type must both open to a non-null stream of
    // size 0: reads copy nothing, the destination keeps "abcd", and a seek to 5 clamps to 0.
    for (LPCSTR id : {MAKEINTRESOURCEA(kMissingId), MAKEINTRESOURCEA(kOtherTypeId)}) {
        void* handle = OpenResourceStream(id);
        ASSERT_NE(handle, nullptr);
        char destination[4] = {'a', 'b', 'c', 'd'};
        EXPECT_EQ(ReadResourceStream(destination, sizeof(destination), handle), 0u);
        EXPECT_EQ(std::string(destination, 4), "abcd");
        SeekResourceStream(handle, 5, SeekSet);
        EXPECT_EQ(TellResourceStream(handle), 0u);
        CloseResourceStream(handle);
    }
}

TEST(ResourceStream, ServesTheModuleStreamOnceRegistered) {
    // Installs the resource functions as the module stream callbacks. The last line clears them so
    // later tests start with none registered.
    RegisterResourceStream();
    ASSERT_TRUE(StreamCallbacksRegistered());
    ModuleStream* stream = OpenModuleStream(MAKEINTRESOURCEA(kTenBytesId), 0, 0);
    ASSERT_NE(stream, nullptr);
    char bytes[3] = {};
    // Two bytes before the end is position 8, so a 3-byte read gets only "89" and leaves the
    // position at 10.
    StreamSeek(stream, -2, SeekEnd);
    EXPECT_EQ(StreamRead(bytes, sizeof(bytes), stream), 2u);
    EXPECT_EQ(std::string(bytes, 2), "89");
    EXPECT_EQ(StreamTell(stream), 10u);
    CloseModuleStream(stream);
    RegisterStreamCallbacks(nullptr, nullptr, nullptr, nullptr, nullptr);
}

// The song built into the program (linked in from the resources).
TEST(ResourceStream, EmbeddedSongLoads) {
    constexpr WORD kSongId = 109;
    // The raw resource is checked first, so a failed load can be told apart from a missing
    // resource. Its first 17 bytes must be the XM header text.
    HRSRC found = FindResourceExA(nullptr, "RC_RTDATA", MAKEINTRESOURCEA(kSongId), 0);
    ASSERT_NE(found, nullptr);
    const char* data = static_cast<const char*>(LockResource(LoadResource(nullptr, found)));
    ASSERT_GT(SizeofResource(nullptr, found), 17u);
    EXPECT_EQ(std::string(data, 17), "Extended Module: ");

    RegisterResourceStream();
    const char* reason = nullptr;
    // If loading fails, whatever reason CreatePlayer gave is printed with the assertion.
    XmPlayer* player = CreatePlayer(MAKEINTRESOURCEA(kSongId), nullptr, &reason);
    ASSERT_NE(player, nullptr) << (reason != nullptr ? reason : "");
    EXPECT_EQ(player->channelCount, 16);
    EXPECT_EQ(player->songLength, 9);
    EXPECT_EQ(player->instrumentCount, 6);
    EXPECT_TRUE(DestroyPlayer(player));
    RegisterStreamCallbacks(nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace
