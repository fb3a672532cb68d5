// The loaded song as the engine and the mixer read it. Everything here is
// produced once by the loader; samples are already 16-bit, delta-decoded,
// with loop bounds in frames and a guard frame after the loop end.
#pragma once

#include <cstdint>

struct XmPlayer;

using TickHandler = void (*)(XmPlayer* player);
// Optional replacement for reading sample data from the stream.
using SampleReader = void (*)(void* destination, std::uint32_t byteCount, std::uint8_t bits,
                              int instrumentIndex, int sampleIndex);

constexpr std::uint8_t KeyOffNote = 255;
constexpr int kMaxChannels = 32;
// Sample slots of an instrument: every key-map byte names one. FastTracker 2
// wrote at most 16 samples per instrument, other trackers write more.
constexpr int kSamplesPerInstrument = 256;
constexpr int kKeyMapNotes = 96;
constexpr int kEnvelopePoints = 12;
constexpr int kOrderTableSize = 256;
// Frames of zeroed slack after every sample's data: interpolation reads one
// frame past any position the mixer can reach, and the mixer's vector code
// reads whole runs of frames up to 16 past it.
constexpr int kSampleSlackFrames = 16;

struct XmCell {
    std::uint8_t note;        // 0 none, 1..96, KeyOffNote
    std::uint8_t instrument;  // 0 none, 1..128
    std::uint8_t volumeColumn;
    std::uint8_t effect;      // 0..35
    std::uint8_t parameter;
};
static_assert(sizeof(XmCell) == 5);

struct XmPattern {
    std::uint32_t rowCount;
    XmCell* cells;  // rowCount x channelCount, row-major
};

struct XmEnvelopePoint {
    std::uint16_t x;  // tick
    std::uint16_t y;  // 0..64
};

enum XmLoopType : std::uint8_t { LoopNone = 1, LoopForward = 2, LoopPingPong = 4 };

struct XmSample {
    std::int16_t* data;  // length + kSampleSlackFrames frames, null when length is 0
    std::uint32_t length;
    std::uint32_t loopStart;
    std::uint32_t loopLength;
    std::uint8_t volume;
    std::int8_t finetune;
    std::uint32_t panning;
    std::uint8_t bits;
    std::uint8_t loopType;
    std::int8_t relativeNote;
};

struct XmInstrument {
    std::uint32_t sampleCount;  // samples kept, at most kSamplesPerInstrument
    XmSample* samples[kSamplesPerInstrument];
    std::uint8_t keyMap[kKeyMapNotes];
    XmEnvelopePoint volumeEnvelope[kEnvelopePoints];
    XmEnvelopePoint panningEnvelope[kEnvelopePoints];
    std::uint8_t volumePointCount;
    std::uint8_t panningPointCount;
    std::uint8_t volumeSustain;
    std::uint8_t volumeLoopStart;
    std::uint8_t volumeLoopEnd;
    std::uint8_t panningSustain;
    std::uint8_t panningLoopStart;
    std::uint8_t panningLoopEnd;
    std::uint8_t volumeType;  // bit 0 on, bit 1 sustain, bit 2 loop
    std::uint8_t panningType;
    std::uint8_t vibratoType;
    std::uint8_t vibratoSweep;
    std::uint8_t vibratoDepth;
    std::uint8_t vibratoRate;
    std::uint16_t fadeout;  // twice the file's value
};

constexpr std::uint8_t kEnvelopeOn = 1;
constexpr std::uint8_t kEnvelopeSustain = 2;
constexpr std::uint8_t kEnvelopeLoop = 4;
constexpr std::uint16_t kLinearFrequencyTable = 1;  // songFlags bit 0

// Silent stand-ins, never freed: empty sample slots point here, and the engine
// plays them for instrument numbers the song does not have.
extern XmSample EmptySample;
extern XmInstrument EmptyInstrument;

// The song and its playback position in one record: the module fields come
// first and are interleaved with the engine's fields in this order.
struct XmPlayer {
    XmPattern* patterns;
    XmInstrument* instruments;
    std::int32_t samplesLeftInTick;
    std::int32_t samplesPerTick;
    std::int16_t songLength;
    std::int16_t restartPosition;
    std::int16_t channelCount;
    std::uint32_t usedPatternCount;
    std::uint32_t patternCount;
    std::int16_t instrumentCount;
    std::uint16_t songFlags;
    std::int16_t defaultSpeed;
    std::int16_t defaultBpm;
    std::uint8_t orderTable[kOrderTableSize];
    std::uint8_t initialGlobalVolume;
    std::int32_t globalVolume;
    std::uint8_t globalVolumeSlideMemory;
    std::int32_t tick;
    std::int32_t speed;
    std::int32_t row;
    std::int32_t orderPosition;
    std::int32_t patternDelayTicks;
    std::int32_t nextRow;
    std::int32_t nextOrderPosition;
    std::uint8_t positionJumpMark;  // a position jump was seen on the current row
    // The row whose cells the current row's ticks play; `row` itself may be
    // moved by a pattern loop while the row still plays.
    std::int32_t playedRow;
    // Row at which the next pattern starts: a pattern loop that jumps back
    // leaves its loop row here, as FastTracker 2 does, and songs written with
    // it rely on that. Cleared when the song moves to another order position.
    std::int32_t patternStartRow;
    TickHandler tickHandler;
    SampleReader sampleReader;
};

// The module part of the player record.
using XmModule = XmPlayer;
