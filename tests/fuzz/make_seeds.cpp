// Writes the fuzz target's seed modules: small valid songs that reach the
// loader's, engine's and mixer's main paths (every file layout the loader
// reads among them), and cut copies of some of them.
// Usage: make_seeds <corpus folder>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/xm_writer/xm_writer.h"

namespace {

// Sixty-four frames hold exactly four periods of the 16-frame sine that Wave writes. The loop
// covers frames 16 to 47, two whole periods, so the loop end meets the loop start at the same
// phase.
constexpr int kSampleFrames = 64;

// Builds a 16-frame-period sine of kSampleFrames frames. The 16-bit peak of 20000 and the 8-bit
// peak of 100 both fit their sample widths. Any non-zero loop type gets the loop from frame 16, 32
// frames long; type 0 has no loop.
xmw::Sample Wave(bool sixteenBit, std::uint8_t loopType) {
    xmw::Sample sample;
    sample.sixteenBit = sixteenBit;
    const int peak = sixteenBit ? 20000 : 100;
    for (int i = 0; i < kSampleFrames; ++i) {
        sample.frames.push_back(static_cast<std::int16_t>(peak * std::sin(i * 6.2831853 / 16)));
    }
    sample.type = loopType;
    sample.loopStart = loopType != 0 ? 16 : 0;
    sample.loopLength = loopType != 0 ? 32 : 0;
    return sample;
}

// The sustain index 2 and the loop indices 2 and 3 point into the five volume points, so the loop
// runs between (10, 40) and (20, 48). Vibrato and fadeout are set so the instrument code paths run
// as well as the envelopes.
xmw::Instrument EnvelopedInstrument(xmw::Sample sample) {
    xmw::Instrument instrument = xmw::make_instrument(std::move(sample));
    instrument.volumeEnvelope = {{0, 0}, {4, 64}, {10, 40}, {20, 48}, {40, 0}};
    instrument.volumeType = 7;
    instrument.volumeSustain = 2;
    instrument.volumeLoopStart = 2;
    instrument.volumeLoopEnd = 3;
    instrument.panningEnvelope = {{0, 0}, {8, 64}, {16, 32}};
    instrument.panningType = 1;
    instrument.vibratoType = 1;
    instrument.vibratoSweep = 4;
    instrument.vibratoDepth = 8;
    instrument.vibratoRate = 20;
    instrument.fadeout = 800;
    return instrument;
}

// Adds four instruments in a fixed order: an enveloped 8-bit sample, a 16-bit sample with loop
// type 2, and a two-sample instrument whose key map sends notes 48 to 95 to the second sample. The
// last is an empty default instrument, so the engine also meets an instrument with no samples.
void AddInstruments(xmw::Module& module) {
    module.instruments.push_back(EnvelopedInstrument(Wave(false, 1)));
    module.instruments.push_back(xmw::make_instrument(Wave(true, 2)));
    xmw::Instrument two = xmw::make_instrument(Wave(false, 0));
    two.samples.push_back(Wave(true, 1));
    for (int note = 48; note < 96; ++note) {
        two.keyMap[note] = 1;
    }
    module.instruments.push_back(two);
    module.instruments.push_back(xmw::Instrument{});
}

xmw::Module Basic() {
    xmw::Module module = xmw::make_module(4, 2, 16);
    AddInstruments(module);
    // Notes 37 to 52 over channels 0 to 3, with instrument numbers 1 to 4 in turn. Row 3, for
    // example, plays note 40 with instrument 4 on channel 3.
    for (int row = 0; row < 16; ++row) {
        xmw::set_cell(module, 0, row, row % 4, static_cast<std::uint8_t>(37 + row), 1 + row % 4);
    }
    // Note 97, one past the 96 playable notes, is the XM key-off. It overwrites row 8 of channel 0
    // in pattern 0.
    xmw::set_cell(module, 0, 8, 0, 97);
    xmw::set_cell(module, 1, 0, 1, 49, 2, 0x30, 0x03, 0x10);
    // Effect 3 with a zero parameter on row 4 of the same channel reaches that effect's memory of
    // the 0x10 set on row 0.
    xmw::set_cell(module, 1, 4, 1, 61, 0, 0, 0x03, 0);
    module.order = {0, 1, 0};
    // Playback returns to order index 1 after the last entry, so repeats play patterns 1 and 0.
    module.restartPosition = 1;
    return module;
}

// Every effect number and every volume-column command once, with memories
// reached by a zero parameter on the following row.
xmw::Module AllEffects() {
    xmw::Module module = xmw::make_module(2, 2, 64);
    AddInstruments(module);
    constexpr int kPositionJump = 0x0B;
    constexpr int kPatternBreak = 0x0D;
    for (int effect = 0; effect < 36; ++effect) {
        if (effect == kPositionJump || effect == kPatternBreak) {
            continue;  // placed at the end, so that every row is reached
        }
        // Each effect takes a pair of rows, the effect and then its zero-parameter repeat. Effects
        // 0 to 31 fill pattern 0, rows 0 to 63. Effects 32 to 35 go to pattern 1, so effect 33
        // lands on rows 2 and 3 there.
        const int row = effect % 32;
        const int pattern = effect / 32;
        // Effect 14 gets 0x9E; every other effect gets 0x21 plus its number, so effect 5 gets
        // 0x26.
        const auto parameter = static_cast<std::uint8_t>(effect == 14 ? 0x90 + effect % 16 : 0x21 + effect);
        xmw::set_cell(module, pattern, row * 2, 0, static_cast<std::uint8_t>(40 + effect % 20), 1, 0,
                      static_cast<std::uint8_t>(effect), parameter);
        xmw::set_cell(module, pattern, row * 2 + 1, 0, 0, 0, 0, static_cast<std::uint8_t>(effect), 0);
    }
    for (int command = 1; command < 16; ++command) {
        // The volume-column commands 1 to 15 go in the high nibble with 3 in the low one, on rows
        // 17 to 31 of channel 1 in pattern 1.
        xmw::set_cell(module, 1, 16 + command, 1, 50, 2, static_cast<std::uint8_t>(command * 16 + 3));
    }
    for (int sub = 0; sub < 16; ++sub) {
        // Every sub-command of effect 0x0E goes in the parameter's high nibble with 2 in the low
        // one, on rows 40 to 55 of pattern 1.
        xmw::set_cell(module, 1, 40 + sub, 1, 52, 3, 0, 0x0E, static_cast<std::uint8_t>(sub * 16 + 2));
    }
    xmw::set_cell(module, 1, 62, 0, 0, 0, 0, kPatternBreak, 0x10);
    // On the last row of pattern 0, after all the effect rows have played, this jumps to order
    // index 3, which is pattern 1.
    xmw::set_cell(module, 0, 63, 1, 0, 0, 0, kPositionJump, 0x03);
    module.order = {0, 1, 0, 1};
    return module;
}

// Jumps, breaks, loops and delays, with Amiga periods and tempo changes.
xmw::Module Flow() {
    xmw::Module module = xmw::make_module(3, 3, 8);
    AddInstruments(module);
    // Turning off linear frequencies makes the engine use the Amiga period paths.
    module.linearFrequencies = false;
    xmw::set_cell(module, 0, 0, 0, 25, 1, 0, 0x0F, 0x40);
    xmw::set_cell(module, 0, 1, 1, 95, 2, 0, 0x0E, 0x60);
    xmw::set_cell(module, 0, 3, 1, 1, 2, 0, 0x0E, 0x62);
    xmw::set_cell(module, 0, 4, 2, 60, 3, 0, 0x0E, 0xE3);
    xmw::set_cell(module, 0, 6, 0, 0, 0, 0, 0x0D, 0x05);
    xmw::set_cell(module, 1, 5, 0, 48, 1, 0, 0x0F, 0x01);
    xmw::set_cell(module, 1, 7, 0, 0, 0, 0, 0x0B, 0x00);
    xmw::set_cell(module, 2, 2, 2, 30, 4, 0, 0x0F, 0x00);
    // Order entry 7 is past the three patterns that the layout has.
    module.order = {0, 1, 2, 7};
    return module;
}

// The basic song as versions 1.02 and 1.03 lay it out.
xmw::Module OldLayout(std::uint16_t version) {
    xmw::Module module = Basic();
    module.version = version;
    return module;
}

// Pattern headers longer than 9 bytes and packed data padded past its rows.
xmw::Module LongPatternHeaders() {
    xmw::Module module = Basic();
    module.patterns[0].headerLength = 24;
    module.patterns[1].padding = 40;
    module.patterns[1].headerLength = 11;
    return module;
}

// An ADPCM sample, and an instrument of more than 16 samples whose key map
// reaches past slot 16.
xmw::Module AdpcmAndManySamples() {
    xmw::Module module = Basic();
    module.instruments[0].samples[0].adpcm = true;
    xmw::Instrument many;
    for (int i = 0; i < 20; ++i) {
        many.samples.push_back(Wave(i % 2 == 1, static_cast<std::uint8_t>(i % 3)));
    }
    for (int note = 0; note < 96; ++note) {
        many.keyMap[note] = static_cast<std::uint8_t>(note % 24);
    }
    module.instruments[3] = many;
    return module;
}

// An unopenable path is reported with perror and skipped, and the remaining seeds are still
// written. Main still returns 0 afterwards.
void Save(const std::string& folder, const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::string path = folder + "/" + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::perror(path.c_str());
        return;
    }
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

// Takes the bytes by value and truncates the copy, so the caller's full file stays intact for
// later cuts.
std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    // WriteXm fills layout with byte offsets whenever it is given one. Each cut must come before
    // the next WriteXm that takes &layout, because that call overwrites the offsets.
    xmw::Layout layout;
    const std::vector<std::uint8_t> basic = xmw::WriteXm(Basic(), &layout);
    Save(folder, "seed-basic.xm", basic);
    Save(folder, "seed-all-effects.xm", xmw::WriteXm(AllEffects()));
    Save(folder, "seed-flow.xm", xmw::WriteXm(Flow()));
    // Cuts 12 bytes past the start of the second pattern header, so the file ends partway through
    // pattern data.
    Save(folder, "seed-cut-in-pattern.xm", Cut(basic, layout.patternHeaders[1] + 12));
    Save(folder, "seed-cut-in-instrument.xm", Cut(basic, layout.instrumentHeaders[1] + 60));
    // Indexed by instrument and then sample, this cuts 20 bytes into the two-sample instrument's
    // second sample.
    Save(folder, "seed-cut-in-sample-data.xm", Cut(basic, layout.sampleData[2][1] + 20));
    Save(folder, "seed-version-102.xm", xmw::WriteXm(OldLayout(0x0102)));
    const std::vector<std::uint8_t> old = xmw::WriteXm(OldLayout(0x0103), &layout);
    Save(folder, "seed-version-103.xm", old);
    // Uses the offsets from the version 1.03 file just written, not the basic song's offsets.
    Save(folder, "seed-version-103-cut-in-sample-data.xm", Cut(old, layout.sampleData[1][0] + 10));
    Save(folder, "seed-long-pattern-headers.xm", xmw::WriteXm(LongPatternHeaders()));
    const std::vector<std::uint8_t> many = xmw::WriteXm(AdpcmAndManySamples(), &layout);
    Save(folder, "seed-adpcm-many-samples.xm", many);
    Save(folder, "seed-adpcm-cut.xm", Cut(many, layout.sampleData[0][0] + 20));
    return 0;
}
