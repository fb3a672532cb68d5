/*
 * Checks what CreatePlayer builds from XM data written by xmw::WriteXm, which is often patched or
 * cut at byte offsets taken from xmw::Layout. Samples must come out as 16-bit frames with a guard
 * frame and zeroed slack, with loops and volumes clamped. Instruments keep their header fields,
 * with out-of-range values replaced. Patterns get capped or default row counts, and invalid cell
 * fields are cleared. Song header values are clamped, and damaged files must either fail with a
 * reason naming the part at fault or load with every loop inside its sample.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "loader_fixture.h"
#include "music/mixer/output_ring.h"
#include "music/engine/engine.h"
#include "music/loader/memory_stream.h"
#include "music/loader/player.h"
#include "music/loader/xm_loader.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// type carries the loop bits: in the cases below 1 loads as LoopForward, and 2 and 3 load as
// LoopPingPong. loopStart and loopLength are given in frames.
xmw::Sample MakeSample(std::vector<std::int16_t> frames, bool sixteenBit = false,
                       std::uint8_t type = 0, std::uint32_t loopStart = 0,
                       std::uint32_t loopLength = 0) {
    xmw::Sample sample;
    sample.frames = std::move(frames);
    sample.sixteenBit = sixteenBit;
    sample.type = type;
    sample.loopStart = loopStart;
    sample.loopLength = loopLength;
    return sample;
}

// Two channels, one pattern and one instrument whose only sample is the given one.
xmw::Module OneSampleModule(const xmw::Sample& sample) {
    xmw::Module module = xmw::make_module(2, 1);
    module.instruments.push_back(xmw::make_instrument(sample));
    return module;
}

// Takes an explicit count, so checks can reach past length into the guard and slack frames.
std::vector<std::int16_t> Frames(const XmSample& sample, std::uint32_t count) {
    return std::vector<std::int16_t>(sample.data, sample.data + count);
}

// Cells are stored row by row: with 3 channels, row 2 channel 1 is cell 7.
const XmCell& CellAt(const XmPlayer& player, int pattern, int row, int channel) {
    return player.patterns[pattern].cells[row * player.channelCount + channel];
}

// --- samples -----------------------------------------------------------------

struct SampleCase {
    const char* name;
    xmw::Sample sample;
    std::uint32_t length;
    std::uint32_t loopStart;
    std::uint32_t loopLength;
    std::uint8_t loopType;
    std::vector<std::int16_t> frames;  // length + 1: the frame after the end is the guard
};

// When looping is off, the loader reports loopStart 0 and loopLength equal to length. The guard
// goes at the loop end, loopStart + loopLength, even when that lies before length: with frames 10,
// 20, 30, 40 and a forward loop over 1..3, frame 3 becomes 5120, a copy of the loop start, and
// frame 4 is 0. Ping-pong copies the last loop frame instead (7680). A loop running past the data
// is clamped, so start 1 and length 50 over 3 frames become length 2.
TEST(LoaderSamples, ConvertsToSixteenBitFramesWithLoopGuard) {
    const std::vector<SampleCase> cases = {
        {"8-bit scaled by 256", MakeSample({1, -1, 127, -128}), 4, 0, 4, LoopNone,
         {256, -256, 32512, -32768, 0}},
        {"16-bit as stored", MakeSample({1000, -1000, 32767}, true), 3, 0, 3, LoopNone,
         {1000, -1000, 32767, 0}},
        {"forward guard repeats loop start", MakeSample({10, 20, 30, 40}, false, 1, 1, 2), 4, 1, 2,
         LoopForward, {2560, 5120, 7680, 5120, 0}},
        {"ping-pong guard repeats loop end", MakeSample({10, 20, 30, 40}, false, 2, 1, 2), 4, 1, 2,
         LoopPingPong, {2560, 5120, 7680, 7680, 0}},
        {"both loop bits loop ping-pong", MakeSample({10, 20, 30, 40}, false, 3, 0, 4), 4, 0, 4,
         LoopPingPong, {2560, 5120, 7680, 10240, 10240}},
        {"16-bit loop in frames", MakeSample({-5, 6, -7, 8}, true, 1, 2, 2), 4, 2, 2, LoopForward,
         {-5, 6, -7, 8, -7}},
        {"loop length 0 plays unlooped", MakeSample({1, 2, 3}, false, 1, 1, 0), 3, 0, 3, LoopNone,
         {256, 512, 768, 0}},
        {"loop start beyond the end: loop off", MakeSample({1, 2, 3}, false, 1, 9, 2), 3, 0, 3,
         LoopNone, {256, 512, 768, 0}},
        {"loop end beyond the end: clamped", MakeSample({1, 2, 3}, false, 1, 1, 50), 3, 1, 2,
         LoopForward, {256, 512, 768, 512}},
    };
    for (const SampleCase& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerPtr player = LoadXmModule(OneSampleModule(c.sample));
        ASSERT_NE(player, nullptr);
        const XmSample& sample = *player->instruments[0].samples[0];
        EXPECT_EQ(sample.length, c.length);
        EXPECT_EQ(sample.loopStart, c.loopStart);
        EXPECT_EQ(sample.loopLength, c.loopLength);
        EXPECT_EQ(sample.loopType, c.loopType);
        EXPECT_EQ(sample.bits, 16);
        EXPECT_EQ(Frames(sample, c.length + 1), c.frames);
        // Every frame from length + 1 up to length + kSampleSlackFrames must be zero.
        for (std::uint32_t k = c.length + 1; k < c.length + kSampleSlackFrames; ++k) {
            EXPECT_EQ(sample.data[k], 0) << "slack frame " << k;
        }
    }
}

TEST(LoaderSamples, EightBitDeltasAccumulateModulo256) {
    // Stored deltas d0 = 100, d1 = 100: frames 256 x 100 and 256 x (200 - 256).
    xmw::Layout layout;
    Bytes file = xmw::WriteXm(OneSampleModule(MakeSample({0, 0})), &layout);
    // Replaces the two stored data bytes with raw deltas, in place of whatever the writer stored
    // for frames {0, 0}.
    file[layout.sampleData[0][0]] = 100;
    file[layout.sampleData[0][0] + 1] = 100;
    PlayerPtr player = LoadXmBytes(file);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(Frames(*player->instruments[0].samples[0], 2), (std::vector<std::int16_t>{25600, -14336}));
}

TEST(LoaderSamples, HeaderFieldsAreKept) {
    // Volume, finetune, panning and relative note within range pass through unchanged.
    xmw::Sample source = MakeSample({1});
    source.volume = 40;
    source.finetune = -16;
    source.panning = 200;
    source.relativeNote = -12;
    PlayerPtr player = LoadXmModule(OneSampleModule(source));
    ASSERT_NE(player, nullptr);
    const XmSample& sample = *player->instruments[0].samples[0];
    EXPECT_EQ(sample.volume, 40);
    EXPECT_EQ(sample.finetune, -16);
    EXPECT_EQ(sample.panning, 200u);
    EXPECT_EQ(sample.relativeNote, -12);
}

// Cases that the writer cannot express, made by patching its output.
struct PatchedSampleCase {
    const char* name;
    // headerOffset is counted from the start of the sample header, and value is the raw number
    // written there.
    std::size_t headerOffset;
    std::uint32_t value;
    std::uint32_t length;
    std::uint32_t loopStart;
    std::uint32_t loopLength;
    std::uint8_t loopType;
};

// Every case starts from the 16-bit sample {-5, 6, -7, 8} with a forward loop of 2 frames from
// frame 1. A loop length of 1 byte halves to 0 frames, so looping goes off. A length of 7 bytes
// gives 3 frames, and a length far past the file keeps the 4 frames that are present.
TEST(LoaderSamples, PatchedHeadersAreMadeSafe) {
    const std::vector<PatchedSampleCase> cases = {
        {"16-bit loop of one byte halves to none", xmw::kSampleLoopLengthOffset, 1, 4, 0, 4, LoopNone},
        {"16-bit odd byte length rounds down", xmw::kSampleLengthOffset, 7, 3, 1, 2, LoopForward},
        {"length beyond the file is cut", xmw::kSampleLengthOffset, 0x7FFFFFF0, 4, 1, 2, LoopForward},
        {"volume above 64 is 64", 12, 0x7F, 4, 1, 2, LoopForward},
    };
    for (const PatchedSampleCase& c : cases) {
        SCOPED_TRACE(c.name);
        xmw::Module module = OneSampleModule(MakeSample({-5, 6, -7, 8}, true, 1, 1, 2));
        xmw::Layout layout;
        Bytes file = xmw::WriteXm(module, &layout);
        const std::size_t at = layout.sampleHeaders[0][0] + c.headerOffset;
        // Offset 12 takes one byte; the other offsets take a 32-bit value.
        if (c.headerOffset == 12) {
            xmw::put_u8(file, at, static_cast<std::uint8_t>(c.value));
        } else {
            xmw::put_u32(file, at, c.value);
        }
        PlayerPtr player = LoadXmBytes(file);
        ASSERT_NE(player, nullptr);
        const XmSample& sample = *player->instruments[0].samples[0];
        EXPECT_EQ(sample.length, c.length);
        EXPECT_EQ(sample.loopStart, c.loopStart);
        EXPECT_EQ(sample.loopLength, c.loopLength);
        EXPECT_EQ(sample.loopType, c.loopType);
        // Only the upper bound is checked, so any volume up to 64 passes.
        EXPECT_LE(sample.volume, 64);
        // The first three frames must be intact in every case, so no patch may shift where the
        // data is read from.
        EXPECT_EQ(Frames(sample, 3), (std::vector<std::int16_t>{-5, 6, -7}));
    }
}

// The first sample holds 3 frames of 16-bit data, but its length is patched to 7 bytes. One
// padding byte is inserted where the second sample's data began. The loader must advance by all 7
// bytes, so the second sample still reads 11 and 12, that is 2816 and 3072.
TEST(LoaderSamples, OddSixteenBitLengthAdvancesByTheByteLength) {
    xmw::Instrument instrument = xmw::make_instrument(MakeSample({-5, 6, -7}, true));
    instrument.samples.push_back(MakeSample({11, 12}));
    xmw::Module module = xmw::make_module(2, 1);
    module.instruments.push_back(instrument);
    xmw::Layout layout;
    Bytes file = xmw::WriteXm(module, &layout);
    // One padding byte after the first sample's data, announced by an odd length.
    xmw::put_u32(file, layout.sampleHeaders[0][0], 7);
    file.insert(file.begin() + static_cast<std::ptrdiff_t>(layout.sampleData[0][1]), 0x55);
    PlayerPtr player = LoadXmBytes(file);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(Frames(*player->instruments[0].samples[0], 3), (std::vector<std::int16_t>{-5, 6, -7}));
    EXPECT_EQ(Frames(*player->instruments[0].samples[1], 2), (std::vector<std::int16_t>{2816, 3072}));
}

TEST(LoaderSamples, FileCutInsideSampleDataKeepsWhatIsThere) {
    // Six 8-bit frames with a forward loop over 2..6. Cutting 3 bytes leaves 3 frames, the loop is
    // clamped to start 2 and length 1, and the guard at frame 3 repeats frame 2 (768).
    Bytes file = xmw::WriteXm(OneSampleModule(MakeSample({1, 2, 3, 4, 5, 6}, false, 1, 2, 4)));
    file.resize(file.size() - 3);
    PlayerPtr player = LoadXmBytes(file);
    ASSERT_NE(player, nullptr);
    const XmSample& sample = *player->instruments[0].samples[0];
    EXPECT_EQ(sample.length, 3u);
    EXPECT_EQ(sample.loopStart, 2u);
    EXPECT_EQ(sample.loopLength, 1u);
    EXPECT_EQ(Frames(sample, 4), (std::vector<std::int16_t>{256, 512, 768, 768}));
}

TEST(LoaderSamples, EmptySampleHasNoData) {
    // With no frames, data stays null and the loop bits set by type 1 are dropped.
    PlayerPtr player = LoadXmModule(OneSampleModule(MakeSample({}, false, 1, 0, 4)));
    ASSERT_NE(player, nullptr);
    const XmSample& sample = *player->instruments[0].samples[0];
    EXPECT_EQ(sample.data, nullptr);
    EXPECT_EQ(sample.length, 0u);
    EXPECT_EQ(sample.loopLength, 0u);
    EXPECT_EQ(sample.loopType, LoopNone);
}

// Each call appends the byte count, bit depth, instrument index and sample index, in that order.
std::vector<std::uint32_t> SampleReaderCalls;

// Fills the destination with bytes of 2 instead of the file's data.
void RecordingSampleReader(void* destination, std::uint32_t byteCount, std::uint8_t bits,
                           int instrumentIndex, int sampleIndex) {
    SampleReaderCalls.insert(SampleReaderCalls.end(),
                             {byteCount, bits, static_cast<std::uint32_t>(instrumentIndex),
                              static_cast<std::uint32_t>(sampleIndex)});
    std::memset(destination, 2, byteCount);
}

// With a reader, the file's sample bytes are not used and no delta decoding runs. Each 8-bit byte
// of 2 loads as 2 × 256 = 512, not as a running sum, and a 16-bit frame made of two such bytes is
// 0x0202.
TEST(LoaderSamples, SampleReaderReplacesTheFileDataWithoutDeltaDecoding) {
    xmw::Module module = xmw::make_module(2, 1);
    module.instruments.push_back(xmw::make_instrument(MakeSample({9, 9, 9})));
    xmw::Instrument second = xmw::make_instrument(MakeSample({}));
    second.samples.push_back(MakeSample({9, 9}, true));
    module.instruments.push_back(second);
    const Bytes file = xmw::WriteXm(module);
    RegisterMemoryStream();
    const MemoryModule memory{file.data(), static_cast<std::uint32_t>(file.size())};
    // The global is cleared first, since it keeps its contents between tests.
    SampleReaderCalls.clear();
    // CreatePlayer is called directly so the reader can be passed, and memory stays alive as a
    // local for the whole test.
    PlayerPtr player(CreatePlayer(MemoryModuleId(&memory), RecordingSampleReader));
    ASSERT_NE(player, nullptr);
    // No call is made for sample 0 of instrument 1, which has no frames.
    EXPECT_EQ(SampleReaderCalls, (std::vector<std::uint32_t>{3, 8, 0, 0,  // 8-bit, 3 bytes
                                                              4, 16, 1, 1}));  // after the empty one
    EXPECT_EQ(Frames(*player->instruments[0].samples[0], 3), (std::vector<std::int16_t>{512, 512, 512}));
    EXPECT_EQ(Frames(*player->instruments[1].samples[1], 2), (std::vector<std::int16_t>{0x0202, 0x0202}));
}

// --- instruments -------------------------------------------------------------

TEST(LoaderInstruments, HeaderFieldsAndFadeoutDoubling) {
    // The fadeout is doubled and kept to 16 bits: 0x8123 × 2 = 0x10246, stored as 0x0246. Sample
    // slots past sampleCount all point at EmptySample.
    xmw::Instrument source = xmw::make_instrument(MakeSample({1}));
    source.volumeEnvelope = {{0, 64}, {10, 32}, {20, 0}};
    source.volumeType = 7;
    source.volumeSustain = 1;
    source.volumeLoopStart = 0;
    source.volumeLoopEnd = 2;
    source.panningEnvelope = {{0, 32}, {5, 60}};
    source.panningType = 1;
    source.vibratoType = 2;
    source.vibratoSweep = 3;
    source.vibratoDepth = 4;
    source.vibratoRate = 5;
    source.fadeout = 0x8123;
    source.keyMap[50] = 3;
    xmw::Module module = xmw::make_module(2, 1);
    module.instruments.push_back(source);
    PlayerPtr player = LoadXmModule(module);
    ASSERT_NE(player, nullptr);
    const XmInstrument& instrument = player->instruments[0];
    EXPECT_EQ(instrument.fadeout, 0x0246);  // shifted in 16 bits
    EXPECT_EQ(instrument.volumePointCount, 3);
    EXPECT_EQ(instrument.volumeType, 7);
    EXPECT_EQ(instrument.volumeEnvelope[1].x, 10);
    EXPECT_EQ(instrument.volumeEnvelope[1].y, 32);
    EXPECT_EQ(instrument.panningPointCount, 2);
    EXPECT_EQ(instrument.panningEnvelope[1].y, 60);
    EXPECT_EQ(instrument.panningType, 1);
    EXPECT_EQ(instrument.vibratoType, 2);
    EXPECT_EQ(instrument.vibratoSweep, 3);
    EXPECT_EQ(instrument.vibratoDepth, 4);
    EXPECT_EQ(instrument.vibratoRate, 5);
    EXPECT_EQ(instrument.keyMap[50], 3);
    EXPECT_EQ(instrument.sampleCount, 1u);
    for (int slot = 1; slot < kSamplesPerInstrument; ++slot) {
        EXPECT_EQ(instrument.samples[slot], &EmptySample);
    }
}

// Settings applied to both the volume and the panning envelope, with the point count and type
// expected after loading.
struct EnvelopeCase {
    const char* name;
    std::size_t points;
    std::uint8_t type;
    std::uint8_t sustain;
    std::uint8_t loopStart;
    std::uint8_t loopEnd;
    std::uint8_t pointCount;  // after loading
    std::uint8_t typeAfter;
};

// In these cases, fewer than two points clear the type and more than 12 points are cut to 12. A
// bad sustain point removes 2 from the type (7 to 5), and a bad loop removes 4 (7 to 3).
TEST(LoaderInstruments, EnvelopeChecks) {
    const std::vector<EnvelopeCase> cases = {
        {"one point: off", 1, 7, 0, 0, 0, 1, 0},
        {"no points: off", 0, 1, 0, 0, 0, 0, 0},
        {"two points stay on", 2, 7, 1, 0, 1, 2, 7},
        {"more than 12 points: 12", 20, 1, 0, 0, 0, 12, 1},
        {"sustain beyond the points: sustain off", 3, 7, 3, 0, 2, 3, 5},
        {"loop end beyond the points: loop off", 3, 7, 1, 0, 3, 3, 3},
        {"loop start after loop end: loop off", 3, 7, 1, 2, 1, 3, 3},
    };
    for (const EnvelopeCase& c : cases) {
        SCOPED_TRACE(c.name);
        xmw::Instrument source = xmw::make_instrument(MakeSample({1}));
        for (std::size_t i = 0; i < c.points; ++i) {
            // Points are 4 ticks apart, so x keeps rising.
            source.volumeEnvelope.push_back({static_cast<std::uint16_t>(i * 4), 64});
            source.panningEnvelope.push_back({static_cast<std::uint16_t>(i * 4), 32});
        }
        source.volumeType = source.panningType = c.type;
        source.volumeSustain = source.panningSustain = c.sustain;
        source.volumeLoopStart = source.panningLoopStart = c.loopStart;
        source.volumeLoopEnd = source.panningLoopEnd = c.loopEnd;
        xmw::Module module = xmw::make_module(2, 1);
        module.instruments.push_back(source);
        PlayerPtr player = LoadXmModule(module);
        ASSERT_NE(player, nullptr);
        const XmInstrument& instrument = player->instruments[0];
        EXPECT_EQ(instrument.volumePointCount, c.pointCount);
        EXPECT_EQ(instrument.volumeType, c.typeAfter);
        EXPECT_EQ(instrument.panningPointCount, c.pointCount);
        EXPECT_EQ(instrument.panningType, c.typeAfter);
    }
}

TEST(LoaderInstruments, OutOfRangeValuesAreMadeSafe) {
    // Vibrato type 7 falls back to 0. Key-map entries that name samples the instrument lacks lead
    // to EmptySample, and an envelope value of 200 is cut to 64.
    xmw::Instrument source = xmw::make_instrument(MakeSample({1}));
    source.vibratoType = 7;
    source.keyMap[0] = 16;
    source.keyMap[1] = 255;
    source.volumeEnvelope = {{0, 64}, {4, 200}};
    source.volumeType = 1;
    xmw::Module module = xmw::make_module(2, 1);
    module.instruments.push_back(source);
    PlayerPtr player = LoadXmModule(module);
    ASSERT_NE(player, nullptr);
    const XmInstrument& instrument = player->instruments[0];
    EXPECT_EQ(instrument.vibratoType, 0);  // sine
    EXPECT_EQ(instrument.samples[instrument.keyMap[0]], &EmptySample);
    EXPECT_EQ(instrument.samples[instrument.keyMap[1]], &EmptySample);
    EXPECT_EQ(instrument.volumeEnvelope[1].y, 64);
}

TEST(LoaderInstruments, InstrumentWithoutSamplesLeadsEveryNoteToTheEmptySample) {
    // An instrument with no samples still counts, and the instrument after it loads normally.
    xmw::Module module = xmw::make_module(2, 1);
    module.instruments.push_back(xmw::Instrument{});
    module.instruments.push_back(xmw::make_instrument(MakeSample({1, 2})));
    PlayerPtr player = LoadXmModule(module);
    ASSERT_NE(player, nullptr);
    ASSERT_EQ(player->instrumentCount, 2);
    const XmInstrument& empty = player->instruments[0];
    EXPECT_EQ(empty.sampleCount, 0u);
    for (int note = 0; note < kKeyMapNotes; ++note) {
        EXPECT_EQ(empty.samples[empty.keyMap[note]], &EmptySample);
    }
    EXPECT_EQ(player->instruments[1].samples[0]->length, 2u);
}

TEST(LoaderInstruments, LargerHeaderSizesAreSkipped) {
    // Header sizes larger than the fields they hold are skipped by their stated size, for an empty
    // instrument, a full one and the song header. The second instrument's sample therefore still
    // reads {3, 4}, that is 768 and 1024.
    xmw::Module module = xmw::make_module(2, 1);
    xmw::Instrument empty;
    empty.headerSize = 40;
    module.instruments.push_back(empty);
    xmw::Instrument full = xmw::make_instrument(MakeSample({3, 4}));
    full.headerSize = 300;
    module.instruments.push_back(full);
    module.headerSize = 300;
    PlayerPtr player = LoadXmModule(module);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(Frames(*player->instruments[1].samples[0], 2), (std::vector<std::int16_t>{768, 1024}));
}

TEST(LoaderInstruments, FileCutInsideAnInstrumentHeaderDropsThatInstrument) {
    // Cutting 100 bytes into the second instrument's header drops that instrument, while the first
    // stays with its sample.
    xmw::Module module = xmw::make_module(2, 1);
    module.instruments.push_back(xmw::make_instrument(MakeSample({1, 2})));
    module.instruments.push_back(xmw::make_instrument(MakeSample({1, 2})));
    xmw::Layout layout;
    Bytes file = xmw::WriteXm(module, &layout);
    file.resize(layout.instrumentHeaders[1] + 100);
    PlayerPtr player = LoadXmBytes(file);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->instrumentCount, 1);
    EXPECT_EQ(player->instruments[0].samples[0]->length, 2u);
}

// --- patterns ----------------------------------------------------------------

TEST(LoaderPatterns, CellConversions) {
    // Each cell tests one conversion. Note 98 and instrument 129 are cleared, while instrument 128
    // is kept. Effect 36 is cleared with its parameter, while 35 is kept. A note of 200 is dropped
    // without taking the instrument or effect of its cell.
    xmw::Module module = xmw::make_module(4, 1);
    xmw::set_cell(module, 0, 0, 0, 49, 1, 0x40, 0x0C, 0x20);  // full cell, stored unpacked
    xmw::set_cell(module, 0, 0, 1, 97);                        // key-off
    xmw::set_cell(module, 0, 0, 2, 98, 129);                   // no such note or instrument
    xmw::set_cell(module, 0, 0, 3, 0, 128, 0, 36, 0x55);       // no such effect
    xmw::set_cell(module, 0, 1, 0, 0, 0, 0x10, 0, 0);          // volume column only
    xmw::set_cell(module, 0, 1, 1, 200, 3, 0, 35, 1);
    PlayerPtr player = LoadXmModule(module);
    ASSERT_NE(player, nullptr);
    struct Expected {
        int row, channel;
        XmCell cell;
    };
    // Row 2 was never set and must be empty.
    const std::vector<Expected> expected = {
        {0, 0, {49, 1, 0x40, 0x0C, 0x20}}, {0, 1, {KeyOffNote, 0, 0, 0, 0}},
        {0, 2, {0, 0, 0, 0, 0}},           {0, 3, {0, 128, 0, 0, 0}},
        {1, 0, {0, 0, 0x10, 0, 0}},        {1, 1, {0, 3, 0, 35, 1}},
        {2, 0, {0, 0, 0, 0, 0}},
    };
    for (const Expected& e : expected) {
        const XmCell& cell = CellAt(*player, 0, e.row, e.channel);
        SCOPED_TRACE(testing::Message() << "row " << e.row << " channel " << e.channel);
        // memcmp compares all five fields at once, and the message prints each one on failure.
        EXPECT_EQ(std::memcmp(&cell, &e.cell, sizeof(XmCell)), 0)
            << int(cell.note) << " " << int(cell.instrument) << " " << int(cell.volumeColumn) << " "
            << int(cell.effect) << " " << int(cell.parameter);
    }
}

TEST(LoaderPatterns, PatternShapes) {
    // Two channels, four patterns of 16 rows, and a fifth of 2 rows. Pattern 1 loads as 16 empty
    // rows. Pattern 2 is patched to 0 rows and loads as 64 empty rows, with its data ignored.
    // Pattern 3's 300 rows are capped at 256. Order entry 6 names a pattern never stored, so
    // patterns 5 and 6 exist as 64 empty rows and both counts are 7.
    xmw::Module module = xmw::make_module(2, 4, 16);
    module.patterns[1].storeEmpty = true;
    xmw::set_cell(module, 1, 3, 1, 50);  // not written: packed size 0
    module.patterns[2].rows = 1;  // written with data, then patched to 0 rows
    module.patterns[2].cells.resize(2);
    xmw::set_cell(module, 2, 0, 0, 30, 1, 0x20, 1, 1);
    module.patterns[3].rows = 300;
    module.patterns[3].cells.resize(300 * 2);
    xmw::set_cell(module, 3, 255, 1, 60);
    xmw::set_cell(module, 3, 299, 1, 61);
    module.order = {0, 1, 2, 3, 6};
    module.patterns.push_back({});  // pattern 4 follows the long one
    module.patterns[4].rows = 2;
    xmw::set_cell(module, 4, 1, 0, 62);
    xmw::Layout layout;
    Bytes file = xmw::WriteXm(module, &layout);
    xmw::put_u16(file, layout.patternHeaders[2] + 5, 0);
    PlayerPtr player = LoadXmBytes(file);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->usedPatternCount, 7u);
    EXPECT_EQ(player->patternCount, 7u);
    const std::vector<std::uint32_t> rows = {16, 16, 64, 256, 2, 64, 64};
    for (std::uint32_t p = 0; p < rows.size(); ++p) {
        EXPECT_EQ(player->patterns[p].rowCount, rows[p]) << "pattern " << p;
    }
    EXPECT_EQ(CellAt(*player, 1, 3, 1).note, 0);
    EXPECT_EQ(CellAt(*player, 2, 0, 0).note, 0);
    EXPECT_EQ(CellAt(*player, 3, 255, 1).note, 60);
    EXPECT_EQ(CellAt(*player, 4, 1, 0).note, 62);
    // Pattern 6 exists only because the order names it, and every one of its cells is empty.
    for (int row = 0; row < 64; ++row) {
        for (int channel = 0; channel < 2; ++channel) {
            EXPECT_EQ(CellAt(*player, 6, row, channel).note, 0);
        }
    }
}

TEST(LoaderPatterns, StoredPatternsBeyondTheOrderTableAreSkipped) {
    // Three hundred stored one-row patterns with only pattern 0 in the order: the player keeps 256
    // patterns, and the sample stored after all 300 still loads as 7 × 256.
    xmw::Module module = xmw::make_module(1, 300, 1);
    module.order = {0};
    module.instruments.push_back(xmw::make_instrument(MakeSample({7})));
    PlayerPtr player = LoadXmModule(module);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->patternCount, 256u);
    EXPECT_EQ(player->instruments[0].samples[0]->data[0], 7 * 256);
}

// --- song header -------------------------------------------------------------

TEST(LoaderSong, HeaderFields) {
    // With linear frequencies off, songFlags is 0, and the other header fields come through as
    // written.
    xmw::Module module = xmw::make_module(3, 2);
    module.order = {1, 0, 1};
    module.restartPosition = 2;
    module.linearFrequencies = false;
    module.speed = 3;
    module.bpm = 140;
    PlayerPtr player = LoadXmModule(module);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->songLength, 3);
    EXPECT_EQ(player->restartPosition, 2);
    EXPECT_EQ(player->channelCount, 3);
    EXPECT_EQ(player->songFlags, 0);
    EXPECT_EQ(player->defaultSpeed, 3);
    EXPECT_EQ(player->defaultBpm, 140);
    EXPECT_EQ(player->initialGlobalVolume, 64);
    // tickHandler must be PlayerTick, and a song with no instruments has a null instrument array.
    EXPECT_EQ(player->tickHandler, &PlayerTick);
    EXPECT_EQ(player->instrumentCount, 0);
    EXPECT_EQ(player->instruments, nullptr);
}

struct SongClampCase {
    // The order table, restart position and tempo written, then the song length, restart position
    // and tempo expected after loading.
    const char* name;
    std::vector<std::uint8_t> order;
    int restart;
    int bpm;
    std::int16_t songLength;
    std::int16_t restartAfter;
    std::int16_t bpmAfter;
};

TEST(LoaderSong, OutOfRangeValuesAreClamped) {
    // A restart position at or past the song length becomes 0, an empty order table gives length
    // 1, tempo 0 becomes 125 and tempos above 255 become 255. At least one pattern must exist in
    // every case.
    const std::vector<SongClampCase> cases = {
        {"restart at the song length", {0, 0}, 2, 125, 2, 0, 125},
        {"restart far beyond", {0}, 40000, 125, 1, 0, 125},
        {"no order entries play the first", {}, 0, 125, 1, 0, 125},
        {"tempo 0 is the default", {0}, 0, 0, 1, 0, 125},
        {"tempo above 255 is 255", {0}, 0, 1000, 1, 0, 255},
    };
    for (const SongClampCase& c : cases) {
        SCOPED_TRACE(c.name);
        xmw::Module module = xmw::make_module(2, 1);
        module.order = c.order;
        module.restartPosition = c.restart;
        module.bpm = c.bpm;
        PlayerPtr player = LoadXmModule(module);
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(player->songLength, c.songLength);
        EXPECT_EQ(player->restartPosition, c.restartAfter);
        EXPECT_EQ(player->defaultBpm, c.bpmAfter);
        EXPECT_GE(player->patternCount, 1u);
    }
}

// The shape of the program's own song: 16 channels, four stored patterns of
// 64, 128, 128 and 128 rows, nine order entries, six one-sample instruments.
TEST(LoaderSong, EmbeddedShape) {
    // Pattern 0 is shrunk to 64 rows and its cells to 64 × 16. Instruments alternate 8- and 16-bit
    // samples, each with a forward loop over all four frames. Instrument i + 1 is placed in
    // pattern i % 4, row i, channel i.
    xmw::Module module = xmw::make_module(16, 4, 128);
    module.patterns[0].rows = 64;
    module.patterns[0].cells.resize(64 * 16);
    module.order = {0, 1, 1, 2, 2, 3, 1, 2, 2};
    for (int i = 0; i < 6; ++i) {
        module.instruments.push_back(
            xmw::make_instrument(MakeSample({1, 2, 3, 4}, i % 2 == 1, 1, 0, 4)));
        xmw::set_cell(module, i % 4, i, i, static_cast<std::uint8_t>(49 + i),
                      static_cast<std::uint8_t>(i + 1));
    }
    PlayerPtr player = LoadXmModule(module);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->songLength, 9);
    EXPECT_EQ(player->restartPosition, 0);
    EXPECT_EQ(player->channelCount, 16);
    EXPECT_EQ(std::vector<std::uint8_t>(player->orderTable, player->orderTable + 9),
              (std::vector<std::uint8_t>{0, 1, 1, 2, 2, 3, 1, 2, 2}));
    EXPECT_EQ(player->usedPatternCount, 4u);
    EXPECT_EQ(player->patternCount, 4u);
    const std::vector<std::uint32_t> rows = {64, 128, 128, 128};
    for (std::uint32_t p = 0; p < 4; ++p) {
        EXPECT_EQ(player->patterns[p].rowCount, rows[p]);
    }
    EXPECT_EQ(player->instrumentCount, 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(player->instruments[i].sampleCount, 1u);
        EXPECT_EQ(CellAt(*player, i % 4, i, i).instrument, i + 1);
    }
    // With make_module's defaults, the song uses linear frequencies, speed 6 and tempo 125.
    EXPECT_EQ(player->songFlags, kLinearFrequencyTable);
    EXPECT_EQ(player->defaultSpeed, 6);
    EXPECT_EQ(player->defaultBpm, 125);
}

// --- failures ----------------------------------------------------------------

xmw::Module SmallModule() {
    // Four channels, two patterns of 8 rows, and two instruments: one 8-bit with a forward loop
    // and one 16-bit with a ping-pong loop.
    xmw::Module module = xmw::make_module(4, 2, 8);
    xmw::set_cell(module, 0, 0, 0, 49, 1, 0, 0x0F, 3);
    xmw::set_cell(module, 1, 7, 3, 50, 2);
    module.instruments.push_back(xmw::make_instrument(MakeSample({1, 2, 3}, false, 1, 0, 3)));
    module.instruments.push_back(xmw::make_instrument(MakeSample({1, 2, 3}, true, 2, 1, 2)));
    return module;
}

// damage edits the writer's output using its layout, and reasonPart must appear in the reason
// given.
struct FailureCase {
    const char* name;
    std::function<void(Bytes&, const xmw::Layout&)> damage;
    const char* reasonPart;
};

TEST(LoaderFailures, RejectsWithAReason) {
    // As the case names say, offsets 9, 10, 17, 70, 200 and 335 fall in the signature, song header
    // and order table of SmallModule's file. Bad header sizes, channel counts of 0 and 33, a song
    // length of 257, and pattern counts, sizes or lengths past the file are all refused.
    const std::vector<FailureCase> cases = {
        {"wrong magic", [](Bytes& f, const xmw::Layout&) { f[9] = 'm'; }, "signature"},
        {"empty file", [](Bytes& f, const xmw::Layout&) { f.clear(); }, "signature"},
        {"cut inside the magic", [](Bytes& f, const xmw::Layout&) { f.resize(10); }, "signature"},
        {"cut after the magic", [](Bytes& f, const xmw::Layout&) { f.resize(17); }, "song header"},
        {"cut inside the song fields", [](Bytes& f, const xmw::Layout&) { f.resize(70); }, "song header"},
        {"cut inside the order table", [](Bytes& f, const xmw::Layout&) { f.resize(200); }, "order table"},
        {"cut at the order table's end", [](Bytes& f, const xmw::Layout&) { f.resize(335); }, "order table"},
        {"header size beyond the file",
         [](Bytes& f, const xmw::Layout&) { xmw::put_u32(f, xmw::kHeaderSizeOffset, 0xFFFFFFF0); },
         "header size"},
        {"header size too small",
         [](Bytes& f, const xmw::Layout&) { xmw::put_u32(f, xmw::kHeaderSizeOffset, 19); }, "header size"},
        {"no channels", [](Bytes& f, const xmw::Layout&) { xmw::put_u16(f, xmw::kChannelsOffset, 0); },
         "channel"},
        {"33 channels", [](Bytes& f, const xmw::Layout&) { xmw::put_u16(f, xmw::kChannelsOffset, 33); },
         "channel"},
        {"song length 257",
         [](Bytes& f, const xmw::Layout&) { xmw::put_u16(f, xmw::kSongLengthOffset, 257); }, "song length"},
        {"cut inside a pattern header",
         [](Bytes& f, const xmw::Layout& l) { f.resize(l.patternHeaders[1] + 4); }, "pattern"},
        {"cut inside pattern data",
         [](Bytes& f, const xmw::Layout& l) { f.resize(l.patternHeaders[1] + 12); }, "pattern"},
        {"more patterns than stored",
         [](Bytes& f, const xmw::Layout&) { xmw::put_u16(f, xmw::kPatternCountOffset, 60000); }, "pattern"},
        {"packed size beyond the file",
         [](Bytes& f, const xmw::Layout& l) { xmw::put_u16(f, l.patternHeaders[1] + 7, 60000); }, "pattern"},
        {"pattern header length beyond the file",
         [](Bytes& f, const xmw::Layout& l) { xmw::put_u32(f, l.patternHeaders[1], 0x7FFFFFFF); }, "pattern"},
    };
    // Each case damages a fresh copy of the written file.
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        xmw::Layout layout;
        Bytes file = xmw::WriteXm(SmallModule(), &layout);
        c.damage(file, layout);
        const char* reason = nullptr;
        PlayerPtr player = LoadXmBytes(file, &reason);
        EXPECT_EQ(player, nullptr);
        ASSERT_NE(reason, nullptr);
        EXPECT_NE(std::string(reason).find(c.reasonPart), std::string::npos) << reason;
    }
}

// Loads every prefix of SmallModule's file, from empty to whole. A prefix that fails must give a
// reason. One that loads must have at least as many patterns as the order uses, and every sample's
// loop must lie inside its length.
TEST(LoaderFailures, EveryCutOfAModuleLoadsOrFailsCleanly) {
    const Bytes whole = xmw::WriteXm(SmallModule());
    for (std::size_t size = 0; size <= whole.size(); ++size) {
        const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
        const char* reason = nullptr;
        PlayerPtr player = LoadXmBytes(cut, &reason);
        if (player == nullptr) {
            ASSERT_NE(reason, nullptr) << size;
            continue;
        }
        ASSERT_GE(player->patternCount, player->usedPatternCount);
        for (int i = 0; i < player->instrumentCount; ++i) {
            const XmInstrument& instrument = player->instruments[i];
            for (std::uint32_t j = 0; j < instrument.sampleCount; ++j) {
                const XmSample& sample = *instrument.samples[j];
                // The sum is taken in 64 bits, so a huge loop length cannot wrap around and slip
                // past the check.
                ASSERT_LE(std::uint64_t{sample.loopStart} + sample.loopLength, sample.length) << size;
            }
        }
    }
}

TEST(PlayerRelease, DestroyingAPlayingPlayerStopsPlaybackFirst) {
    // The output must be configured before playback can start.
    ConfigureOutput(kOutputRate);
    PlayerPtr loaded = LoadXmModule(SmallModule());
    ASSERT_NE(loaded, nullptr);
    // Ownership is taken out of PlayerPtr because DestroyPlayer is called directly below;
    // otherwise the deleter would destroy the player a second time.
    XmPlayer* player = loaded.release();
    ASSERT_TRUE(StartPlayback(player));
    EXPECT_EQ(audioOut.currentPlayer, player);
    // Destroying the player that is playing must succeed and clear audioOut.currentPlayer.
    EXPECT_TRUE(DestroyPlayer(player));
    EXPECT_EQ(audioOut.currentPlayer, nullptr);
    FreeRing();
}

TEST(LoaderFailures, NoStreamNoPlayer) {
    // With every stream callback null, CreatePlayer must fail and give a reason.
    RegisterStreamCallbacks(nullptr, nullptr, nullptr, nullptr, nullptr);
    const char* reason = nullptr;
    // MAKEINTRESOURCEA turns an integer into a resource-name pointer, but no stream is registered
    // to open it.
    EXPECT_EQ(CreatePlayer(MAKEINTRESOURCEA(109), nullptr, &reason), nullptr);
    EXPECT_NE(reason, nullptr);
    // The memory stream is registered again before the null id is tried, so that failure comes
    // from the id alone.
    RegisterMemoryStream();
    EXPECT_EQ(CreatePlayer(nullptr, nullptr, &reason), nullptr);
    // DestroyPlayer on null reports false.
    EXPECT_FALSE(DestroyPlayer(nullptr));
}

}  // namespace
