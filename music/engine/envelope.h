// Per-tick instrument modulation of a channel: the volume and panning
// envelopes, the fade-out after key-off and the instrument's auto-vibrato.
#pragma once

#include <cstdint>

#include "music/engine/channel.h"
#include "music/loader/xm_module.h"

constexpr std::int32_t kEnvelopeFixedOne = 65536;  // 16.16
constexpr std::int32_t kEnvelopeTop = 64;          // envelope values run 0..64
constexpr std::int32_t kPanEnvelopeCentre = 32;
constexpr std::uint32_t kFadeoutFull = 65536;

// One envelope of an instrument, as StepEnvelope reads it.
struct EnvelopeShape {
    const XmEnvelopePoint* points;
    std::uint32_t count;  // at most kEnvelopePoints
    std::uint8_t type;    // kEnvelopeOn, kEnvelopeSustain, kEnvelopeLoop
    std::uint8_t sustain;
    std::uint8_t loopStart;
    std::uint8_t loopEnd;
};

// The channel's position on one envelope.
struct EnvelopeCursor {
    std::uint32_t& tick;
    std::uint32_t& point;
    std::int32_t& fixed;  // 16.16
    std::int32_t& value;
    std::int32_t& step;   // 16.16 per tick
    std::uint8_t& done;
};

EnvelopeShape VolumeEnvelopeOf(const XmInstrument& instrument);
EnvelopeShape PanningEnvelopeOf(const XmInstrument& instrument);
EnvelopeCursor VolumeCursorOf(XmChannel& channel);
EnvelopeCursor PanningCursorOf(XmChannel& channel);

// Advances one envelope by one tick and raises updateBit in updateFlags.
void StepEnvelope(const EnvelopeShape& shape, EnvelopeCursor cursor, bool keyOff,
                  std::uint8_t updateBit, std::uint8_t& updateFlags);

// A key-off on an instrument without volume envelope drops the volume to 0,
// as in FastTracker 2; songs then make the note heard again with a volume
// command.
void SilenceReleasedNote(XmChannel* channel, const XmInstrument& instrument);
// The envelope steps and the fade-out that every tick starts with.
void StepInstrumentEnvelopes(XmChannel* channel, const XmInstrument& instrument);
void StepFadeout(XmChannel* channel, const XmInstrument& instrument);

// -64..64 for a phase 0..255.
std::int32_t AutoVibratoWave(std::uint8_t type, std::uint32_t phase);
void StepAutoVibrato(XmChannel* channel, const XmInstrument* instrument);
