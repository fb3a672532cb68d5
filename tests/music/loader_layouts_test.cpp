// The file layouts other trackers write: versions 1.02 and 1.03, pattern
// headers of other lengths and padded pattern data, 4-bit ADPCM samples and
// instruments with more than 16 samples.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "loader_fixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Sets only the frames. Every other field keeps xmw::Sample's default, which these tests load as
// 8-bit data, as Scaled expects.
xmw::Sample EightBit(std::vector<std::int16_t> frames) {
    xmw::Sample sample;
    sample.frames = std::move(frames);
    return sample;
}

// Copies the first length frames of a loaded sample, so frames stored past length, such as the
// guard, stay out of comparisons.
std::vector<std::int16_t> Frames(const XmSample& sample) {
    return std::vector<std::int16_t>(sample.data, sample.data + sample.length);
}

// Loaded 8-bit frames are widened to 16 bits by a factor of 256, so expected values are built the
// same way: {-7, 7} becomes {-1792, 1792}.
std::vector<std::int16_t> Scaled(const std::vector<std::int16_t>& eightBit) {
    std::vector<std::int16_t> frames;
    for (std::int16_t value : eightBit) frames.push_back(static_cast<std::int16_t>(value * 256));
    return frames;
}

// Two patterns of different lengths and two instruments, one with two samples.
xmw::Module LayoutSong() {
    // Three channels and two patterns of 20 rows. Pattern 1 is cut to 12 rows, and its cells are
    // resized to 12 × 3 to keep one cell per row and channel.
    xmw::Module song = xmw::make_module(3, 2, 20);
    song.patterns[1].rows = 12;
    song.patterns[1].cells.resize(12 * 3);
    xmw::set_cell(song, 0, 0, 0, 49, 1, 0x40, 0x0C, 0x20);
    // Note 97 on the last row of pattern 0 must load as KeyOffNote.
    xmw::set_cell(song, 0, 19, 2, 97);
    xmw::set_cell(song, 1, 11, 1, 60, 2, 0, 0x0F, 3);
    xmw::Sample wide;
    wide.sixteenBit = true;
    wide.frames = {1000, -2000, 3000};
    xmw::Instrument first = xmw::make_instrument(EightBit({1, 2, 3, 4}));
    first.samples.push_back(wide);
    // Key 60 of the first instrument plays its second sample, the 16-bit one.
    first.keyMap[60] = 1;
    song.instruments = {first, xmw::make_instrument(EightBit({-7, 7}))};
    // Pattern 1 comes first in the order, so the order and the storage order differ.
    song.order = {1, 0};
    return song;
}

// Checks every value a layout change could shift: both row counts, cells on the first and last
// rows, the key map and the frames of all three samples. Cells are indexed as row × 3 + channel,
// so 19 × 3 + 2 = 59 is the last cell of pattern 0.
void ExpectLayoutSong(const XmPlayer& player) {
    // Asserted rather than expected, so a wrong count stops the checks before patterns[1] is read.
    ASSERT_EQ(player.patternCount, 2u);
    EXPECT_EQ(player.patterns[0].rowCount, 20u);
    EXPECT_EQ(player.patterns[1].rowCount, 12u);
    const XmCell* first = player.patterns[0].cells;
    EXPECT_EQ(first[0].note, 49);
    EXPECT_EQ(first[0].parameter, 0x20);
    EXPECT_EQ(first[19 * 3 + 2].note, KeyOffNote);
    EXPECT_EQ(player.patterns[1].cells[11 * 3 + 1].effect, 0x0F);
    ASSERT_EQ(player.instrumentCount, 2);
    EXPECT_EQ(player.instruments[0].sampleCount, 2u);
    EXPECT_EQ(player.instruments[0].keyMap[60], 1);
    EXPECT_EQ(Frames(*player.instruments[0].samples[0]), Scaled({1, 2, 3, 4}));
    EXPECT_EQ(Frames(*player.instruments[0].samples[1]), (std::vector<std::int16_t>{1000, -2000, 3000}));
    EXPECT_EQ(Frames(*player.instruments[1].samples[0]), Scaled({-7, 7}));
}

// --- versions ------------------------------------------------------------------

TEST(LoaderLayouts, EveryVersionLoadsTheSameSong) {
    // 1.02 and 1.03 put all instrument headers before the patterns and all
    // sample data after them; 1.02 stores the row count minus one in a byte.
    for (const std::uint16_t version : {0x0102, 0x0103, 0x0104, 0x0105}) {
        // Printed in hex, so a failure names the version as 102, 103, 104 or 105.
        SCOPED_TRACE(testing::Message() << std::hex << version);
        xmw::Module song = LayoutSong();
        song.version = version;
        const char* reason = nullptr;
        PlayerPtr player = LoadXmModule(song, &reason);
        ASSERT_NE(player, nullptr) << reason;
        ExpectLayoutSong(*player);
    }
}

// In the 1.03 layout the sample data of every instrument follows the patterns, so a cut one byte
// into instrument 1's data leaves everything before it whole. That byte holds one 8-bit frame, so
// the sample loads as {-7}.
TEST(LoaderLayouts, OldLayoutCutInsideTheSampleDataKeepsWhatIsThere) {
    xmw::Module song = LayoutSong();
    song.version = 0x0103;
    xmw::Layout layout;
    Bytes file = xmw::WriteXm(song, &layout);
    file.resize(layout.sampleData[1][0] + 1);
    PlayerPtr player = LoadXmBytes(file);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->patterns[1].rowCount, 12u);
    EXPECT_EQ(Frames(*player->instruments[0].samples[1]), (std::vector<std::int16_t>{1000, -2000, 3000}));
    EXPECT_EQ(Frames(*player->instruments[1].samples[0]), Scaled({-7}));
}

// A cut three bytes into the pattern section is refused, unlike the cut inside sample data above,
// and the reason must mention the pattern.
TEST(LoaderLayouts, OldLayoutCutBeforeThePatternsIsRefused) {
    xmw::Module song = LayoutSong();
    song.version = 0x0102;
    xmw::Layout layout;
    Bytes file = xmw::WriteXm(song, &layout);
    file.resize(layout.patternsStart + 3);
    const char* reason = nullptr;
    EXPECT_EQ(LoadXmBytes(file, &reason), nullptr);
    ASSERT_NE(reason, nullptr);
    EXPECT_NE(std::string(reason).find("pattern"), std::string::npos) << reason;
}

// --- pattern headers and packed data -------------------------------------------

TEST(LoaderLayouts, PatternHeaderLengthAndPackedSizeAreTakenAsStated) {
    // Each case gives every pattern the stated header length and the stated count of padding bytes
    // after its packed data.
    struct Case {
        const char* name;
        std::uint32_t headerLength;
        std::size_t padding;
        std::uint16_t version;
    };
    const std::vector<Case> cases = {
        {"longer header", 40, 0, 0x0104},
        {"padded packed data", 0, 100, 0x0104},
        {"both", 12, 7, 0x0104},
        {"old layout, longer header", 30, 5, 0x0102},
    };
    // The loader must move from pattern to pattern by the stated header length and packed size, so
    // the song and the sample data after it load unchanged.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        xmw::Module song = LayoutSong();
        song.version = c.version;
        for (xmw::Pattern& pattern : song.patterns) {
            pattern.headerLength = c.headerLength;
            pattern.padding = c.padding;
        }
        const char* reason = nullptr;
        PlayerPtr player = LoadXmModule(song, &reason);
        ASSERT_NE(player, nullptr) << reason;
        ExpectLayoutSong(*player);
    }
}

// Writes 0 as every pattern's header length. The fixed header fields are still read and the song
// loads as written.
TEST(LoaderLayouts, ShortHeaderLengthReadsTheFixedFields) {
    xmw::Layout layout;
    Bytes file = xmw::WriteXm(LayoutSong(), &layout);
    for (std::size_t header : layout.patternHeaders) xmw::put_u32(file, header, 0);
    PlayerPtr player = LoadXmBytes(file);
    ASSERT_NE(player, nullptr);
    ExpectLayoutSong(*player);
}

// Pattern 1's row count is patched to 9000 while its packed data still covers 12 rows. The count
// is capped at 256 and the rows past 12 are empty. The sample data after the pattern is still
// found, so the loader advanced by the packed size, not by the rows.
TEST(LoaderLayouts, RowsThePackedDataDoesNotFillAreEmpty) {
    xmw::Module song = LayoutSong();
    xmw::Layout layout;
    Bytes file = xmw::WriteXm(song, &layout);
    xmw::put_u16(file, layout.patternHeaders[1] + 5, 9000);  // more rows than the data holds
    PlayerPtr player = LoadXmBytes(file);
    ASSERT_NE(player, nullptr);
    const XmPattern& pattern = player->patterns[1];
    EXPECT_EQ(pattern.rowCount, 256u);
    EXPECT_EQ(pattern.cells[11 * 3 + 1].note, 60);
    // Starts at cell 36, the first cell of row 12.
    for (std::uint32_t cell = 12 * 3; cell < pattern.rowCount * 3; ++cell) {
        ASSERT_EQ(pattern.cells[cell].note, 0) << cell;
        ASSERT_EQ(pattern.cells[cell].effect, 0) << cell;
    }
    EXPECT_EQ(Frames(*player->instruments[1].samples[0]), Scaled({-7, 7}));
}

// One channel and four rows. The first cell is stored in 3 bytes and the second in 4.
TEST(LoaderLayouts, CellCutByThePackedSizeIsDropped) {
    xmw::Module song = xmw::make_module(1, 1, 4);
    xmw::set_cell(song, 0, 0, 0, 49, 1);
    xmw::set_cell(song, 0, 1, 0, 50, 1, 0x20);
    song.instruments.push_back(xmw::make_instrument(EightBit({5})));
    xmw::Layout layout;
    Bytes file = xmw::WriteXm(song, &layout);
    // Cells: 0x83 49 1 | 0x87 50 1 0x20 | 0x80 | 0x80. Stop the data inside the second.
    const std::size_t header = layout.patternHeaders[0];
    // Packed size 5 at header offset 7 covers the first cell and only 0x87 and 50 of the second.
    xmw::put_u16(file, header + 7, 5);
    // The data starts 9 bytes after the header. Deleting data bytes 5 to 8 (1, 0x20, 0x80, 0x80)
    // keeps the file consistent with the new size.
    file.erase(file.begin() + static_cast<std::ptrdiff_t>(header + 9 + 5),
               file.begin() + static_cast<std::ptrdiff_t>(header + 9 + 9));
    PlayerPtr player = LoadXmBytes(file);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->patterns[0].cells[0].note, 49);
    // The second cell is dropped whole rather than kept with just its note.
    EXPECT_EQ(player->patterns[0].cells[1].note, 0);
    // The sample after the pattern still loads, so reading resumed at the stated end of the data.
    EXPECT_EQ(Frames(*player->instruments[0].samples[0]), Scaled({5}));
}

// --- ADPCM samples -------------------------------------------------------------

// Differences that are all steps of the writer's table.
const std::vector<std::int16_t> kAdpcmFrames = {0, 1, 3, 7, 15, 31, 63, 127, 126, 124, 120, 112, 96, 64, 0, -128, -127};

TEST(LoaderLayouts, AdpcmSamplesDecodeToTheirFrames) {
    // Four-bit codes hold two frames per byte, so with 17 frames the codes end on half a byte and
    // with 16 on a full one.
    for (const std::size_t count : {kAdpcmFrames.size(), kAdpcmFrames.size() - 1}) {  // odd and even
        SCOPED_TRACE(count);
        xmw::Sample sample = EightBit(std::vector<std::int16_t>(kAdpcmFrames.begin(), kAdpcmFrames.begin() + count));
        sample.adpcm = true;
        sample.type = 1;
        // A forward loop from frame 2 to the end makes data[count] the guard, and the guard must
        // repeat frame 2.
        sample.loopStart = 2;
        sample.loopLength = static_cast<std::uint32_t>(count - 2);
        xmw::Instrument instrument = xmw::make_instrument(sample);
        // A plain sample after the ADPCM one checks that reading resumed right after the codes.
        instrument.samples.push_back(EightBit({9, 8}));
        xmw::Module song = xmw::make_module(1, 1, 4);
        song.instruments.push_back(instrument);
        PlayerPtr player = LoadXmModule(song);
        ASSERT_NE(player, nullptr);
        const XmSample& loaded = *player->instruments[0].samples[0];
        EXPECT_EQ(Frames(loaded), Scaled(sample.frames));
        EXPECT_EQ(loaded.data[count], loaded.data[2]);  // loop guard
        EXPECT_EQ(Frames(*player->instruments[0].samples[1]), Scaled({9, 8}));
    }
}

TEST(LoaderLayouts, AdpcmCutInsideItsCodesKeepsTheDecodedFrames) {
    xmw::Sample sample = EightBit(kAdpcmFrames);
    sample.adpcm = true;
    xmw::Module song = xmw::make_module(1, 1, 4);
    song.instruments.push_back(xmw::make_instrument(sample));
    xmw::Layout layout;
    Bytes file = xmw::WriteXm(song, &layout);
    file.resize(layout.sampleData[0][0] + 16 + 3);  // table and 3 bytes of codes
    PlayerPtr player = LoadXmBytes(file);
    ASSERT_NE(player, nullptr);
    // Three code bytes at two frames each give six frames.
    EXPECT_EQ(Frames(*player->instruments[0].samples[0]), Scaled({0, 1, 3, 7, 15, 31}));
    file.resize(layout.sampleData[0][0] + 10);  // inside the table
    player = LoadXmBytes(file);
    ASSERT_NE(player, nullptr);
    // A cut inside the table still loads, with an empty sample.
    EXPECT_EQ(player->instruments[0].samples[0]->length, 0u);
}

TEST(LoaderLayouts, AdpcmMarkOnSixteenBitDataIsIgnored) {
    xmw::Sample sample;
    sample.sixteenBit = true;
    sample.frames = {300, -300};
    xmw::Module song = xmw::make_module(1, 1, 4);
    song.instruments.push_back(xmw::make_instrument(sample));
    xmw::Layout layout;
    Bytes file = xmw::WriteXm(song, &layout);
    // Sets the byte at offset 17 of the sample header to the mark named in the test. On 16-bit
    // data the frames stay as stored.
    xmw::put_u8(file, layout.sampleHeaders[0][0] + 17, 0xAD);
    PlayerPtr player = LoadXmBytes(file);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(Frames(*player->instruments[0].samples[0]), (std::vector<std::int16_t>{300, -300}));
}

// --- many samples --------------------------------------------------------------

xmw::Module ManySamples(int count) {
    xmw::Instrument many;
    // Sample i holds the frames i % 100 and i % 100 + 1, so any kept sample can be recognised by
    // its index.
    for (int i = 0; i < count; ++i) {
        const auto first = static_cast<std::int16_t>(i % 100);
        many.samples.push_back(EightBit({first, static_cast<std::int16_t>(first + 1)}));
    }
    // Notes map to samples 100 to 195, which exist only in the 256- and 300-sample cases.
    for (int note = 0; note < 96; ++note) many.keyMap[note] = static_cast<std::uint8_t>(note + 100);
    // Note 0 leads to sample 19, whose frames are {19, 20} in every case.
    many.keyMap[0] = 19;
    xmw::Module song = xmw::make_module(1, 1, 4);
    // A second instrument after the large one shows whether every stored sample was stepped over.
    song.instruments = {many, xmw::make_instrument(EightBit({42}))};
    return song;
}

TEST(LoaderLayouts, InstrumentsWithMoreThanSixteenSamples) {
    struct Case {
        int samples;
        std::uint32_t kept;
    };
    // With 300 samples only 256 are kept, and the last kept one is sample 255, whose frames are
    // {55, 56}. With 20 samples, keyMap[95] = 195 points past them and leads to EmptySample.
    for (const Case c : {Case{20, 20}, Case{256, 256}, Case{300, 256}}) {
        SCOPED_TRACE(c.samples);
        const char* reason = nullptr;
        PlayerPtr player = LoadXmModule(ManySamples(c.samples), &reason);
        ASSERT_NE(player, nullptr) << reason;
        const XmInstrument& many = player->instruments[0];
        EXPECT_EQ(many.sampleCount, c.kept);
        EXPECT_EQ(Frames(*many.samples[many.keyMap[0]]), Scaled({19, 20}));
        EXPECT_EQ(Frames(*many.samples[c.kept - 1]), Scaled({static_cast<std::int16_t>((c.kept - 1) % 100),
                                                             static_cast<std::int16_t>((c.kept - 1) % 100 + 1)}));
        // Key-map entries past the kept samples lead to the silent sample.
        EXPECT_EQ(many.samples[many.keyMap[95]] == &EmptySample, many.keyMap[95] >= c.kept);
        // The samples past the kept ones are stepped over.
        EXPECT_EQ(Frames(*player->instruments[1].samples[0]), Scaled({42}));
    }
}

}  // namespace
