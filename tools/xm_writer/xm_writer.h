// Builds XM files in memory from a plain description. The tests make their
// fixtures with it and the composer writes the program's song with it, so
// the description speaks in file terms: raw cells, byte-level sample types,
// sample data as the file stores it before delta coding.
#pragma once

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
};

struct Instrument {
    std::string name;
    std::vector<Sample> samples;
    std::uint8_t keyMap[96] = {};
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
};

struct Module {
    std::string name;
    std::string tracker = "Sparse Saver";
    int channels = 4;
    std::vector<std::uint8_t> order = {0};
    int restartPosition = 0;
    bool linearFrequencies = true;
    int speed = 6;
    int bpm = 125;
    std::vector<Pattern> patterns;
    std::vector<Instrument> instruments;
};

// The whole file, byte for byte.
std::vector<std::uint8_t> WriteXm(const Module& module);

// Convenience for fixtures: a module of the given shape with empty patterns
// of `rows` rows each.
Module make_module(int channels, int patternCount, int rows = 64);
void set_cell(Module& module, int pattern, int row, int channel, std::uint8_t note,
              std::uint8_t instrument = 0, std::uint8_t volume = 0, std::uint8_t effect = 0,
              std::uint8_t parameter = 0);
// An instrument with one sample mapped to every note.
Instrument make_instrument(Sample sample);

}  // namespace xmw
