// Builds XM files in memory from a plain description. The tests make their
// fixtures with it and the composer writes the program's song with it, so
// the description speaks in file terms: raw cells, byte-level sample types,
// sample data as the file stores it before delta coding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace xmw {

struct Cell {
    std::uint8_t note = 0;  // 1..96, 97 key-off
    std::uint8_t instrument = 0;
    std::uint8_t volume = 0;  // raw volume-column byte
    std::uint8_t effect = 0;
    std::uint8_t parameter = 0;
};

struct Pattern {
    int rows = 64;
    std::vector<Cell> cells;  // rows x channels, row-major; resized by the writer
    bool storeEmpty = false;  // write packed size 0 instead of the cells
    // Header length field; 0 writes the usual 9 (8 before version 1.03). A
    // larger value pads the header with zeros.
    std::uint32_t headerLength = 0;
    // Zero bytes after the packed cells, counted in the packed size.
    std::size_t padding = 0;
};

struct EnvelopePoint {
    std::uint16_t x = 0;
    std::uint16_t y = 0;
};

struct Sample {
    std::string name;
    // Frames as played (not delta coded): 8-bit samples use the low byte of
    // each value (-128..127), 16-bit samples the whole value.
    std::vector<std::int16_t> frames;
    bool sixteenBit = false;
    std::uint32_t loopStart = 0;   // frames
    std::uint32_t loopLength = 0;  // frames
    std::uint8_t type = 0;         // raw type byte without bit 4: 1 forward, 2 ping-pong
    std::uint8_t volume = 64;
    std::int8_t finetune = 0;
    std::uint8_t panning = 128;
    std::int8_t relativeNote = 0;
    // 8-bit data stored as 4-bit ADPCM: the reserved header byte 0xAD, a
    // 16-byte step table, then one code per frame, two to a byte (low nibble
    // first). The writer's table holds the steps 0, +-1, +-2, +-4 ... +-64
    // and -128; frames whose differences are all steps are stored exactly.
    bool adpcm = false;
};

struct Instrument {
    std::string name;
    // More than 16 are written as given (a broken file, for loader tests).
    std::vector<Sample> samples;
    std::uint8_t keyMap[96] = {};
    // At most 12 points are stored; the point count byte is the vector's
    // size, so longer vectors make a deliberately broken count.
    std::vector<EnvelopePoint> volumeEnvelope;
    std::vector<EnvelopePoint> panningEnvelope;
    std::uint8_t volumeSustain = 0;
    std::uint8_t volumeLoopStart = 0;
    std::uint8_t volumeLoopEnd = 0;
    std::uint8_t panningSustain = 0;
    std::uint8_t panningLoopStart = 0;
    std::uint8_t panningLoopEnd = 0;
    std::uint8_t volumeType = 0;  // bit 0 on, bit 1 sustain, bit 2 loop
    std::uint8_t panningType = 0;
    std::uint8_t vibratoType = 0;
    std::uint8_t vibratoSweep = 0;
    std::uint8_t vibratoDepth = 0;
    std::uint8_t vibratoRate = 0;
    std::uint16_t fadeout = 0;  // file value
    // Instrument header size field; 0 writes the usual 263 (29 without
    // samples). A larger value pads the header with zeros.
    std::uint32_t headerSize = 0;
};

struct Module {
    std::string name;
    std::string tracker = "Sparse Saver";
    // Below 0x0104 the file is laid out as versions 1.02 and 1.03 were: all
    // instrument and sample headers, then the patterns, then all sample
    // data; below 0x0103 a pattern header stores its row count minus one in
    // one byte.
    std::uint16_t version = 0x0104;
    int channels = 4;
    std::vector<std::uint8_t> order = {0};
    int restartPosition = 0;
    bool linearFrequencies = true;
    int speed = 6;
    int bpm = 125;
    std::vector<Pattern> patterns;
    std::vector<Instrument> instruments;
    // Song header size field; 0 writes the usual 276. A larger value pads the
    // header with zeros; a smaller one is written as given (a broken file).
    std::uint32_t headerSize = 0;
};

// Where the parts of a written file start, so that tests can patch single
// fields into shapes the description cannot express.
struct Layout {
    std::size_t patternsStart = 0;
    std::vector<std::size_t> patternHeaders;
    std::vector<std::size_t> instrumentHeaders;
    std::vector<std::vector<std::size_t>> sampleHeaders;  // per instrument
    std::vector<std::vector<std::size_t>> sampleData;     // per instrument
};

// Offsets inside the song header and the 40-byte sample header.
constexpr std::size_t kHeaderSizeOffset = 60;
constexpr std::size_t kSongLengthOffset = 64;
constexpr std::size_t kRestartOffset = 66;
constexpr std::size_t kChannelsOffset = 68;
constexpr std::size_t kPatternCountOffset = 70;
constexpr std::size_t kInstrumentCountOffset = 72;
constexpr std::size_t kOrderTableOffset = 80;
constexpr std::size_t kSampleLengthOffset = 0;
constexpr std::size_t kSampleLoopStartOffset = 4;
constexpr std::size_t kSampleLoopLengthOffset = 8;
constexpr std::size_t kSampleTypeOffset = 14;

// The whole file, byte for byte.
std::vector<std::uint8_t> WriteXm(const Module& module);
std::vector<std::uint8_t> WriteXm(const Module& module, Layout* layout);

// Little-endian patching of a written file.
void put_u8(std::vector<std::uint8_t>& file, std::size_t offset, std::uint8_t value);
void put_u16(std::vector<std::uint8_t>& file, std::size_t offset, std::uint16_t value);
void put_u32(std::vector<std::uint8_t>& file, std::size_t offset, std::uint32_t value);

// Convenience for fixtures: a module of the given shape with empty patterns
// of `rows` rows each, played once each in order (order 0, 1, ...).
Module make_module(int channels, int patternCount, int rows = 64);
void set_cell(Module& module, int pattern, int row, int channel, std::uint8_t note,
              std::uint8_t instrument = 0, std::uint8_t volume = 0, std::uint8_t effect = 0,
              std::uint8_t parameter = 0);
// An instrument with one sample mapped to every note.
Instrument make_instrument(Sample sample);

}  // namespace xmw
