/*
 * Checks the song module that the composer builds. The bytes are composed once, loaded into the
 * program's XM player from memory, and then tested against the expected order list, pattern and
 * instrument counts, speed and flags. Further tests require the composed bytes to be repeatable,
 * to stay small, and to equal both the module file on disk and the resource embedded in this
 * executable. They also check that the instruments and pattern cells use a list of envelope, loop
 * and effect features, test the tuning helper, and render one pass through the player to check
 * loudness and clipping.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include <windows.h>

#include "music/loader/memory_stream.h"
#include "music/loader/player.h"
#include "music/loader/xm_module.h"
#include "song_render.h"
#include "tools/compose/instruments.h"
#include "tools/compose/song.h"

namespace {

// Lets unique_ptr release a player through DestroyPlayer.
struct PlayerDeleter {
    void operator()(XmPlayer* player) const { DestroyPlayer(player); }
};
using PlayerPtr = std::unique_ptr<XmPlayer, PlayerDeleter>;

// Composed on the first call only and shared by every test in the process; the reference stays
// valid until the process exits.
const std::vector<std::uint8_t>& SongBytes() {
    static const std::vector<std::uint8_t> bytes = compose::ComposeModuleBytes();
    return bytes;
}

// Registers the memory stream before creating a player from the composed bytes. Tests check the
// returned pointer before using it.
PlayerPtr LoadSong() {
    RegisterMemoryStream();
    const MemoryModule module{SongBytes().data(), std::uint32_t(SongBytes().size())};
    return PlayerPtr(CreatePlayer(MemoryModuleId(&module), nullptr));
}

// Reads a little-endian 16-bit value; for example, bytes 0x04, 0x00 give 4.
std::uint16_t U16At(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    return std::uint16_t(bytes[offset] | bytes[offset + 1] << 8);
}

// 1088 rows: the order list plays one 64-row pattern and then eight 128-row ones.
constexpr long kSongRows = 64 + 8 * 128;  // one pass through the order list

TEST(ComposedSong, HasTheEmbeddedModuleShape) {
    PlayerPtr player = LoadSong();
    ASSERT_TRUE(player);
    EXPECT_EQ(player->songLength, 9);
    EXPECT_EQ(player->restartPosition, 0);
    EXPECT_EQ(player->channelCount, 16);
    const std::uint8_t order[9] = {0, 1, 1, 2, 2, 3, 1, 2, 2};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(player->orderTable[i], order[i]) << "order " << i;
    // In an XM header, the 16-bit value at offset 70 is the pattern count. It is read from the raw
    // bytes as well as from the loaded player.
    EXPECT_EQ(U16At(SongBytes(), 70), 4) << "stored patterns";
    ASSERT_EQ(player->patternCount, 4u);
    const std::uint32_t rows[4] = {64, 128, 128, 128};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(player->patterns[i].rowCount, rows[i]) << "pattern " << i;
    ASSERT_EQ(player->instrumentCount, 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(player->instruments[i].sampleCount, 1u) << "instrument " << i;
    EXPECT_EQ(player->songFlags, kLinearFrequencyTable);
    EXPECT_EQ(player->defaultSpeed, 6);
    EXPECT_EQ(player->defaultBpm, 125);
}

TEST(ComposedSong, StaysWellUnderOneHundredKilobytes) {
    // 100 KiB is 102400 bytes.
    EXPECT_LT(SongBytes().size(), 100u * 1024u);
}

TEST(ComposedSong, ComposingTwiceGivesTheSameBytes) {
    // A second, fresh compose is compared with the cached bytes.
    EXPECT_EQ(compose::ComposeModuleBytes(), SongBytes());
}

// FNV-1a over every synthesized frame. The synthesis uses only IEEE basic
// arithmetic, so this value is the same on every machine and compiler; after
// an intended change to an instrument, take the new value from the failure.
std::uint64_t HashSampleFrames(const std::vector<xmw::Instrument>& instruments) {
    // The FNV-1a 64-bit offset basis; 637 multiplies by the FNV 64-bit prime.
    std::uint64_t hash = 14695981039346656037ull;
    for (const xmw::Instrument& instrument : instruments) {
        for (const xmw::Sample& sample : instrument.samples) {
            for (std::int16_t frame : sample.frames) {
                // Casting to unsigned keeps the two's-complement bits of negative frames. Each
                // frame is hashed low byte first, so -1 feeds in 0xFF and then 0xFF.
                const auto bits = std::uint16_t(frame);
                for (int shift = 0; shift < 16; shift += 8) {
                    hash = (hash ^ ((bits >> shift) & 0xFF)) * 1099511628211ull;
                }
            }
        }
    }
    return hash;
}

TEST(ComposedSong, SynthesizedSamplesAreTheSameOnEveryMachine) {
    EXPECT_EQ(HashSampleFrames(compose::MakeInstruments()), 9001577215583337344ull);
}

TEST(ComposedSong, TheGeneratedFileIsWhatTheComposerWritesNow) {
    // SPARSE_MODULE_FILE is the path of the module file that the build uses.
    std::FILE* file = std::fopen(SPARSE_MODULE_FILE, "rb");
    ASSERT_NE(file, nullptr) << SPARSE_MODULE_FILE;
    std::vector<std::uint8_t> embedded;
    std::uint8_t buffer[4096];
    // Reads in 4096-byte chunks until fread returns 0.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
        embedded.insert(embedded.end(), buffer, buffer + n);
    }
    std::fclose(file);
    EXPECT_EQ(embedded, SongBytes());
}

TEST(ComposedSong, TheEmbeddedResourceIsWhatTheComposerWritesNow) {
    // A null module handle searches this executable for resource 109 of type "RC_RTDATA" in the
    // neutral language.
    HRSRC info = FindResourceExA(nullptr, "RC_RTDATA", MAKEINTRESOURCEA(109), 0);
    ASSERT_NE(info, nullptr);
    const auto* data = static_cast<const std::uint8_t*>(LockResource(LoadResource(nullptr, info)));
    ASSERT_NE(data, nullptr);
    // SizeofResource gives the byte count of the locked data.
    const std::vector<std::uint8_t> embedded(data, data + SizeofResource(nullptr, info));
    EXPECT_EQ(embedded, SongBytes());
}

TEST(ComposedSong, KickFallsOnEveryFourthRow) {
    PlayerPtr player = LoadSong();
    ASSERT_TRUE(player);
    for (std::uint32_t p = 0; p < player->patternCount; ++p) {
        const XmPattern& pattern = player->patterns[p];
        for (std::uint32_t row = 0; row < pattern.rowCount; ++row) {
            // Cells are stored row by row, so row r of channel c is at r * channelCount + c; this
            // reads channel 0.
            const XmCell& cell = pattern.cells[row * std::uint32_t(player->channelCount)];
            // Only a playable note from 1 to 96 with the kick instrument counts as a kick. The
            // test requires one on rows 0, 4, 8 and so on, and on no other row.
            const bool kick = cell.note >= 1 && cell.note <= 96 && cell.instrument == compose::kKick;
            EXPECT_EQ(kick, row % 4 == 0) << "pattern " << p << " row " << row;
        }
    }
}

// --- the instrument features the song exercises ----------------------------

TEST(ComposedSong, SamplesUseBothDepthsAndBothLoopKinds) {
    // The module is composed before writing so each sample's bit depth can be read. Loop kinds are
    // checked on the loaded player.
    const xmw::Module song = compose::ComposeSong();
    bool eightBit = false, sixteenBit = false;
    for (const xmw::Instrument& instrument : song.instruments) {
        ASSERT_EQ(instrument.samples.size(), 1u);
        (instrument.samples[0].sixteenBit ? sixteenBit : eightBit) = true;
    }
    EXPECT_TRUE(eightBit);
    EXPECT_TRUE(sixteenBit);

    PlayerPtr player = LoadSong();
    ASSERT_TRUE(player);
    bool forward = false, pingPong = false;
    for (int i = 0; i < player->instrumentCount; ++i) {
        const XmSample& sample = *player->instruments[i].samples[0];
        forward |= sample.loopType == LoopForward;
        pingPong |= sample.loopType == LoopPingPong;
    }
    EXPECT_TRUE(forward);
    EXPECT_TRUE(pingPong);
}

// A named predicate. A feature counts as used if any one instrument satisfies it.
struct InstrumentFeature {
    const char* name;
    bool (*present)(const XmInstrument& instrument);
};

const InstrumentFeature kInstrumentFeatures[] = {
    {"volume envelope with sustain",
     [](const XmInstrument& i) { return (i.volumeType & (kEnvelopeOn | kEnvelopeSustain)) == 3; }},
    {"volume envelope with loop",
     [](const XmInstrument& i) { return (i.volumeType & kEnvelopeOn) && (i.volumeType & kEnvelopeLoop); }},
    {"panning envelope", [](const XmInstrument& i) { return (i.panningType & kEnvelopeOn) != 0; }},
    {"fade-out", [](const XmInstrument& i) { return i.fadeout != 0; }},
    {"auto-vibrato", [](const XmInstrument& i) { return i.vibratoDepth != 0 && i.vibratoRate != 0; }},
};

TEST(ComposedSong, InstrumentsUseEnvelopesFadeoutAndAutoVibrato) {
    PlayerPtr player = LoadSong();
    ASSERT_TRUE(player);
    for (const InstrumentFeature& feature : kInstrumentFeatures) {
        bool found = false;
        for (int i = 0; i < player->instrumentCount; ++i) found |= feature.present(player->instruments[i]);
        EXPECT_TRUE(found) << feature.name;
    }
}

// --- the pattern effects the song exercises -------------------------------

struct CellFeature {
    const char* name;
    bool (*present)(const XmCell& cell);
};

// True for an E command whose high parameter nibble matches and whose low nibble is nonzero. For
// example, 0xEC3 is a note cut at tick 3, while 0xEC0 does not count.
bool Extended(const XmCell& cell, int command) {
    return cell.effect == 0xE && cell.parameter >> 4 == command && (cell.parameter & 15) != 0;
}

// Each feature passes if a single cell anywhere in the song satisfies it. The volume-column ranges
// are set volume (0x10 to 0x50), volume slides (0x61 to 0x7F) and fine slides up (0x91 to 0x9F),
// with zero-amount slides left out.
const CellFeature kCellFeatures[] = {
    {"arpeggio", [](const XmCell& c) { return c.effect == 0x0 && c.parameter != 0; }},
    {"portamento up", [](const XmCell& c) { return c.effect == 0x1 && c.parameter != 0; }},
    {"portamento down", [](const XmCell& c) { return c.effect == 0x2 && c.parameter != 0; }},
    {"tone portamento", [](const XmCell& c) { return c.effect == 0x3 && c.parameter != 0; }},
    {"vibrato", [](const XmCell& c) { return c.effect == 0x4 && c.parameter != 0; }},
    {"tone portamento and volume slide", [](const XmCell& c) { return c.effect == 0x5 && c.parameter != 0; }},
    {"vibrato and volume slide", [](const XmCell& c) { return c.effect == 0x6 && c.parameter != 0; }},
    {"volume slide", [](const XmCell& c) { return c.effect == 0xA && c.parameter != 0; }},
    {"set panning", [](const XmCell& c) { return c.effect == 0x8; }},
    {"fine volume up", [](const XmCell& c) { return Extended(c, 0xA); }},
    {"note cut", [](const XmCell& c) { return Extended(c, 0xC); }},
    {"note delay", [](const XmCell& c) { return Extended(c, 0xD); }},
    {"retrigger", [](const XmCell& c) { return Extended(c, 0x9); }},
    {"multi retrigger", [](const XmCell& c) { return c.effect == 27 && (c.parameter & 15) != 0; }},
    {"key-off note", [](const XmCell& c) { return c.note == KeyOffNote; }},
    {"key-off effect", [](const XmCell& c) { return c.effect == 20; }},
    {"volume column volume", [](const XmCell& c) { return c.volumeColumn >= 0x10 && c.volumeColumn <= 0x50; }},
    {"volume column slide", [](const XmCell& c) { return c.volumeColumn >= 0x61 && c.volumeColumn <= 0x7F; }},
    {"volume column fine slide", [](const XmCell& c) { return c.volumeColumn >= 0x91 && c.volumeColumn <= 0x9F; }},
};

TEST(ComposedSong, PatternsUseTheEffects) {
    PlayerPtr player = LoadSong();
    ASSERT_TRUE(player);
    for (const CellFeature& feature : kCellFeatures) {
        bool found = false;
        for (std::uint32_t p = 0; p < player->patternCount; ++p) {
            const XmPattern& pattern = player->patterns[p];
            // The number of cells in the pattern: rows times channels.
            const std::uint32_t cells = pattern.rowCount * std::uint32_t(player->channelCount);
            for (std::uint32_t i = 0; i < cells; ++i) found |= feature.present(pattern.cells[i]);
        }
        EXPECT_TRUE(found) << feature.name;
    }
}

TEST(ComposedSong, EveryNoteNamesAnInstrumentOfTheSong) {
    PlayerPtr player = LoadSong();
    ASSERT_TRUE(player);
    for (std::uint32_t p = 0; p < player->patternCount; ++p) {
        const XmPattern& pattern = player->patterns[p];
        for (std::uint32_t i = 0; i < pattern.rowCount * std::uint32_t(player->channelCount); ++i) {
            const XmCell& cell = pattern.cells[i];
            // Instrument 0 means none, and numbers 1 to instrumentCount name an instrument.
            EXPECT_LE(cell.instrument, player->instrumentCount) << "pattern " << p << " cell " << i;
            // A note is empty (0), playable (1 to 96), or a key-off.
            EXPECT_TRUE(cell.note <= 96 || cell.note == KeyOffNote) << "pattern " << p << " cell " << i;
        }
    }
}

// --- tuning -----------------------------------------------------------------

struct TuningCase {
    double rate;
    int relativeNote;
    int finetune;
};

TEST(ComposedSong, TuneForRateFindsRelativeNoteAndFinetune) {
    // 8363 Hz is the reference rate. The finetune is in 128ths of a semitone, so 34 means 34/128
    // of a semitone.
    const TuningCase cases[] = {
        {8363.0, 0, 0},    // the table's own rate
        {16726.0, 12, 0},  // an octave up
        {4181.5, -12, 0},  // an octave down
        {8860.3, 1, 0},    // a semitone up (8363 x 2^(1/12))
        {8491.0, 0, 34},   // about a quarter semitone up: 17/64 semitone, in steps of 2
    };
    for (const TuningCase& c : cases) {
        const compose::Tuning tuning = compose::TuneForRate(c.rate);
        EXPECT_EQ(tuning.relativeNote, c.relativeNote) << c.rate;
        EXPECT_EQ(tuning.finetune, c.finetune) << c.rate;
    }
}

// --- the whole song through the program's own player -------------------------

TEST(ComposedSong, RendersLoudButNeverClips) {
    SongRender render;
    // Renders exactly one pass through the order list, kSongRows rows long.
    ASSERT_TRUE(RenderSong(SongBytes(), SongFrames(kSongRows), &render));
    EXPECT_EQ(render.clippedSamples, 0);
    EXPECT_LT(render.peak, 32767.0f);
    // Loud: the peak comes within 4 dB of full scale.
    EXPECT_GT(render.peak, 32768.0f * 0.63f);
}

}  // namespace
