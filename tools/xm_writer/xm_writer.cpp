/*
 * Builds a whole XM file as a byte vector, every field little-endian. WriteXm writes the song
 * header first. From version 0x0104 on, the patterns follow, and then each instrument's header,
 * sample headers and sample data. Older versions put all instrument and sample headers before the
 * patterns and all sample data after them. Size fields that the description overrides are written
 * as given, but each header body is always padded to at least its usual size. A Layout records
 * where each part starts, so that put_u8/put_u16/put_u32 can patch single fields afterwards.
 * make_module, set_cell and make_instrument build descriptions for fixtures.
 */
#include "tools/xm_writer/xm_writer.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace xmw {
namespace {

constexpr std::uint32_t kSongHeaderSize = 276;  // counted from offset 60
constexpr std::uint32_t kInstrumentHeaderSize = 263;
// The size left when an instrument has no samples: the size field (4), name (22), type byte (1)
// and sample count (2).
constexpr std::uint32_t kEmptyInstrumentHeaderSize = 29;
constexpr std::uint32_t kSampleHeaderSize = 40;
constexpr std::uint16_t kPatternsFirstVersion = 0x0104;
constexpr std::uint16_t kWideRowCountVersion = 0x0103;
// The parts are the length field (4), packing type (1), row count (2) and packed size (2); the
// narrow form stores the row count in 1 byte.
constexpr std::uint32_t kPatternHeaderLength = 9;
constexpr std::uint32_t kNarrowPatternHeaderLength = 8;
constexpr std::uint8_t kAdpcmMark = 0xAD;
constexpr std::int8_t kAdpcmSteps[16] = {0, 1, 2, 4, 8, 16, 32, 64, -1, -2, -4, -8, -16, -32, -64, -128};
constexpr std::size_t kNameBytes = 20;
constexpr std::size_t kInstrumentNameBytes = 22;
constexpr std::size_t kSampleNameBytes = 22;
constexpr std::size_t kStoredEnvelopePoints = 12;
// A packed cell starts with a byte that has this bit set, and bits 0..4 tell which of the five
// fields follow.
constexpr std::uint8_t kPackedCell = 0x80;
// This bit of the sample type byte marks 16-bit data.
constexpr std::uint8_t kSixteenBitType = 0x10;

using Bytes = std::vector<std::uint8_t>;

void Put8(Bytes& out, std::uint32_t value) { out.push_back(static_cast<std::uint8_t>(value)); }

void Put16(Bytes& out, std::uint32_t value) {
    Put8(out, value);
    Put8(out, value >> 8);
}

void Put32(Bytes& out, std::uint32_t value) {
    Put16(out, value);
    Put16(out, value >> 16);
}

void PutText(Bytes& out, const std::string& text, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) {
        Put8(out, i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
    }
}

void PadTo(Bytes& out, std::size_t size) {
    if (out.size() < size) {
        out.resize(size, 0);
    }
}

void WriteSongHeader(Bytes& out, const Module& module) {
    // The fixed fields end exactly at kHeaderSizeOffset (17 + 20 + 1 + 20 + 2 = 60), so the size
    // field lands at 60 and the order table at 80.
    PutText(out, "Extended Module: ", 17);
    PutText(out, module.name, kNameBytes);
    Put8(out, 0x1A);
    PutText(out, module.tracker, kNameBytes);
    Put16(out, module.version);
    const std::uint32_t headerSize = module.headerSize != 0 ? module.headerSize : kSongHeaderSize;
    Put32(out, headerSize);
    Put16(out, static_cast<std::uint32_t>(module.order.size()));
    Put16(out, static_cast<std::uint32_t>(module.restartPosition));
    Put16(out, static_cast<std::uint32_t>(module.channels));
    Put16(out, static_cast<std::uint32_t>(module.patterns.size()));
    Put16(out, static_cast<std::uint32_t>(module.instruments.size()));
    Put16(out, module.linearFrequencies ? 1 : 0);
    Put16(out, static_cast<std::uint32_t>(module.speed));
    Put16(out, static_cast<std::uint32_t>(module.bpm));
    for (std::size_t i = 0; i < 256; ++i) {
        Put8(out, i < module.order.size() ? module.order[i] : 0);
    }
    // With the usual size, 60 + 276 = 336 is where the 256-byte order table ends, so nothing is
    // added; only a larger headerSize adds zeros. A smaller one still leaves the full header in
    // place.
    PadTo(out, kHeaderSizeOffset + std::max(headerSize, kSongHeaderSize));
}

void PackCell(Bytes& out, const Cell& cell) {
    const std::uint8_t fields[5] = {cell.note, cell.instrument, cell.volume, cell.effect,
                                    cell.parameter};
    // Bit i is set when field i is nonzero: a cell with only a note gives mask 0x01, which is
    // stored as 0x81 followed by the note.
    std::uint8_t mask = 0;
    for (int i = 0; i < 5; ++i) {
        if (fields[i] != 0) {
            mask |= static_cast<std::uint8_t>(1 << i);
        }
    }
    // A full cell is stored plainly when its note byte cannot be mistaken
    // for a packing byte.
    if (mask == 0x1F && cell.note < kPackedCell) {
        for (std::uint8_t field : fields) {
            Put8(out, field);
        }
        return;
    }
    // An all-zero cell becomes the single byte 0x80.
    Put8(out, kPackedCell | mask);
    for (int i = 0; i < 5; ++i) {
        if (mask & (1 << i)) {
            Put8(out, fields[i]);
        }
    }
}

void WritePattern(Bytes& out, const Pattern& pattern, int channels, std::uint16_t version) {
    Bytes packed;
    if (!pattern.storeEmpty) {
        const std::size_t cellCount =
            static_cast<std::size_t>(std::max(pattern.rows, 0)) * static_cast<std::size_t>(channels);
        for (std::size_t i = 0; i < cellCount; ++i) {
            // Cells missing from a short vector are written as empty cells, so the packed data
            // always covers rows x channels.
            PackCell(packed, i < pattern.cells.size() ? pattern.cells[i] : Cell{});
        }
        packed.resize(packed.size() + pattern.padding, 0);
    }
    const bool narrowRows = version < kWideRowCountVersion;
    const std::uint32_t usualLength = narrowRows ? kNarrowPatternHeaderLength : kPatternHeaderLength;
    const std::uint32_t length = pattern.headerLength != 0 ? pattern.headerLength : usualLength;
    const std::size_t start = out.size();
    Put32(out, length);
    Put8(out, 0);
    if (narrowRows) {
        // The narrow row count is stored minus one, so 64 rows are written as 63.
        Put8(out, static_cast<std::uint32_t>(pattern.rows - 1));
    } else {
        Put16(out, static_cast<std::uint32_t>(pattern.rows));
    }
    // The packed size field holds 16 bits and includes the padding bytes.
    Put16(out, static_cast<std::uint32_t>(packed.size()));
    PadTo(out, start + std::max(length, usualLength));
    out.insert(out.end(), packed.begin(), packed.end());
}

void WriteEnvelope(Bytes& out, const std::vector<EnvelopePoint>& points) {
    // Exactly 12 points (48 bytes) are always stored: missing points are zeros and extra ones are
    // dropped.
    for (std::size_t i = 0; i < kStoredEnvelopePoints; ++i) {
        const EnvelopePoint point = i < points.size() ? points[i] : EnvelopePoint{};
        Put16(out, point.x);
        Put16(out, point.y);
    }
}

std::uint32_t FrameBytes(const Sample& sample) { return sample.sixteenBit ? 2 : 1; }

void WriteSampleHeader(Bytes& out, const Sample& sample) {
    const std::uint32_t frameBytes = FrameBytes(sample);
    // Lengths and loop bounds are stored in bytes: a 16-bit sample of 100 frames has a length of
    // 200.
    Put32(out, static_cast<std::uint32_t>(sample.frames.size()) * frameBytes);
    Put32(out, sample.loopStart * frameBytes);
    Put32(out, sample.loopLength * frameBytes);
    Put8(out, sample.volume);
    Put8(out, static_cast<std::uint8_t>(sample.finetune));
    Put8(out, sample.type | (sample.sixteenBit ? kSixteenBitType : 0));
    Put8(out, sample.panning);
    Put8(out, static_cast<std::uint8_t>(sample.relativeNote));
    // The ADPCM mark goes in the header's reserved byte.
    Put8(out, sample.adpcm ? kAdpcmMark : 0);
    PutText(out, sample.name, kSampleNameBytes);
}

// Each code is the step that brings the running value nearest the frame.
void WriteAdpcmData(Bytes& out, const Sample& sample) {
    // The step table is written ahead of the codes.
    for (std::int8_t step : kAdpcmSteps) Put8(out, static_cast<std::uint8_t>(step));
    std::int8_t value = 0;
    std::uint8_t pending = 0;
    for (std::size_t k = 0; k < sample.frames.size(); ++k) {
        const auto wanted = static_cast<std::int8_t>(sample.frames[k]);
        std::uint8_t best = 0;
        int bestDistance = 256;
        for (std::uint8_t code = 0; code < 16; ++code) {
            // The running value wraps as a signed byte, so reaching the wanted frame through an
            // overflow counts as near.
            const auto reached = static_cast<std::int8_t>(value + kAdpcmSteps[code]);
            const int distance = std::abs(reached - wanted);
            // Strict comparison keeps the lowest code on a tie. With frames 0 and 3, the first
            // frame takes code 0. The second has codes 2 (value 2) and 3 (value 4) both one away,
            // so it takes code 2, and the byte written is 0x20.
            if (distance < bestDistance) {
                best = code;
                bestDistance = distance;
            }
        }
        value = static_cast<std::int8_t>(value + kAdpcmSteps[best]);
        if (k % 2 == 0) {
            pending = best;
        } else {
            Put8(out, pending | static_cast<std::uint8_t>(best << 4));
        }
    }
    // With an odd frame count, the last code sits alone in the low nibble.
    if (sample.frames.size() % 2 == 1) Put8(out, pending);
}

// Each stored value is the difference to the previous frame, wrapping in
// the sample's width.
void WriteSampleData(Bytes& out, const Sample& sample) {
    if (sample.adpcm && !sample.sixteenBit) {
        WriteAdpcmData(out, sample);
        return;
    }
    std::uint16_t previous = 0;
    for (std::int16_t frame : sample.frames) {
        const auto value = static_cast<std::uint16_t>(frame);
        // The subtraction wraps in 16 bits. With 8-bit frames 10 then 5, the stored bytes are 0x0A
        // and 0xFB.
        const auto delta = static_cast<std::uint16_t>(value - previous);
        previous = value;
        if (sample.sixteenBit) {
            Put16(out, delta);
        } else {
            Put8(out, delta & 0xFF);
        }
    }
}

void WriteInstrumentHeader(Bytes& out, const Instrument& instrument, Layout& layout) {
    const std::size_t start = out.size();
    // A sample-header list is opened for each instrument, even an empty one, so that Layout's
    // per-instrument vectors index like module.instruments.
    layout.instrumentHeaders.push_back(start);
    layout.sampleHeaders.emplace_back();
    const bool hasSamples = !instrument.samples.empty();
    const std::uint32_t usualSize = hasSamples ? kInstrumentHeaderSize : kEmptyInstrumentHeaderSize;
    const std::uint32_t headerSize = instrument.headerSize != 0 ? instrument.headerSize : usualSize;
    Put32(out, headerSize);
    PutText(out, instrument.name, kInstrumentNameBytes);
    Put8(out, 0);
    Put16(out, static_cast<std::uint32_t>(instrument.samples.size()));
    if (hasSamples) {
        Put32(out, kSampleHeaderSize);
        out.insert(out.end(), std::begin(instrument.keyMap), std::end(instrument.keyMap));
        WriteEnvelope(out, instrument.volumeEnvelope);
        WriteEnvelope(out, instrument.panningEnvelope);
        // Only the count byte reflects the vector's size, capped at 255, while just 12 points are
        // stored.
        Put8(out, static_cast<std::uint32_t>(std::min<std::size_t>(instrument.volumeEnvelope.size(), 255)));
        Put8(out, static_cast<std::uint32_t>(std::min<std::size_t>(instrument.panningEnvelope.size(), 255)));
        for (std::uint8_t value :
             {instrument.volumeSustain, instrument.volumeLoopStart, instrument.volumeLoopEnd,
              instrument.panningSustain, instrument.panningLoopStart, instrument.panningLoopEnd,
              instrument.volumeType, instrument.panningType, instrument.vibratoType,
              instrument.vibratoSweep, instrument.vibratoDepth, instrument.vibratoRate}) {
            Put8(out, value);
        }
        Put16(out, instrument.fadeout);
    }
    // With samples, the fields written fill 241 bytes, so the usual size of 263 adds 22 zeros.
    PadTo(out, start + std::max(headerSize, usualSize));
    for (const Sample& sample : instrument.samples) {
        // The sample headers follow the padded instrument header directly, one 40-byte header per
        // sample.
        layout.sampleHeaders.back().push_back(out.size());
        WriteSampleHeader(out, sample);
    }
}

void WriteInstrumentData(Bytes& out, const Instrument& instrument, Layout& layout) {
    layout.sampleData.emplace_back();
    for (const Sample& sample : instrument.samples) {
        // Records one data offset per sample, in the same order as the sample headers.
        layout.sampleData.back().push_back(out.size());
        WriteSampleData(out, sample);
    }
}

}  // namespace

std::vector<std::uint8_t> WriteXm(const Module& module) { return WriteXm(module, nullptr); }

std::vector<std::uint8_t> WriteXm(const Module& module, Layout* layout) {
    Layout local;
    Layout& where = layout != nullptr ? *layout : local;
    where = Layout{};
    Bytes out;
    WriteSongHeader(out, module);
    const bool patternsFirst = module.version >= kPatternsFirstVersion;
    if (!patternsFirst) {
        for (const Instrument& instrument : module.instruments) WriteInstrumentHeader(out, instrument, where);
    }
    where.patternsStart = out.size();
    for (const Pattern& pattern : module.patterns) {
        where.patternHeaders.push_back(out.size());
        WritePattern(out, pattern, module.channels, module.version);
    }
    for (const Instrument& instrument : module.instruments) {
        if (patternsFirst) WriteInstrumentHeader(out, instrument, where);
        WriteInstrumentData(out, instrument, where);
    }
    return out;
}

void put_u8(std::vector<std::uint8_t>& file, std::size_t offset, std::uint8_t value) {
    // at() throws std::out_of_range for an offset beyond the file instead of writing past it.
    file.at(offset) = value;
}

void put_u16(std::vector<std::uint8_t>& file, std::size_t offset, std::uint16_t value) {
    put_u8(file, offset, static_cast<std::uint8_t>(value));
    put_u8(file, offset + 1, static_cast<std::uint8_t>(value >> 8));
}

void put_u32(std::vector<std::uint8_t>& file, std::size_t offset, std::uint32_t value) {
    put_u16(file, offset, static_cast<std::uint16_t>(value));
    put_u16(file, offset + 2, static_cast<std::uint16_t>(value >> 16));
}

Module make_module(int channels, int patternCount, int rows) {
    Module module;
    module.channels = channels;
    // A negative pattern count or row count gives no patterns or no cells.
    module.patterns.resize(static_cast<std::size_t>(std::max(patternCount, 0)));
    for (Pattern& pattern : module.patterns) {
        pattern.rows = rows;
        pattern.cells.resize(static_cast<std::size_t>(std::max(rows, 0)) *
                             static_cast<std::size_t>(std::max(channels, 0)));
    }
    // With no patterns, the default order {0} is kept.
    if (patternCount > 0) {
        module.order.clear();
        for (int i = 0; i < patternCount; ++i) {
            module.order.push_back(static_cast<std::uint8_t>(i));
        }
    }
    return module;
}

void set_cell(Module& module, int pattern, int row, int channel, std::uint8_t note,
              std::uint8_t instrument, std::uint8_t volume, std::uint8_t effect,
              std::uint8_t parameter) {
    Pattern& target = module.patterns.at(static_cast<std::size_t>(pattern));
    const std::size_t cellCount =
        static_cast<std::size_t>(target.rows) * static_cast<std::size_t>(module.channels);
    // Grows the cells up to rows x channels, in case rows or channels changed after the pattern
    // was built.
    if (target.cells.size() < cellCount) {
        target.cells.resize(cellCount);
    }
    // Row-major: in a 4-channel module, row 2 channel 1 is index 9.
    const std::size_t index = static_cast<std::size_t>(row) * static_cast<std::size_t>(module.channels) +
                              static_cast<std::size_t>(channel);
    target.cells.at(index) = Cell{note, instrument, volume, effect, parameter};
}

Instrument make_instrument(Sample sample) {
    Instrument instrument;
    instrument.samples.push_back(std::move(sample));
    return instrument;
}

}  // namespace xmw
