/*
 * Steps an instrument's volume and panning envelopes once per tick, applies the fade-out after
 * key-off and computes the auto-vibrato pitch offset. EnvelopeShape gathers an envelope's points
 * and flags from the instrument. EnvelopeCursor holds references into the channel's fields for
 * that envelope, so StepEnvelope updates the channel through a cursor passed by value.
 * StepInstrumentEnvelopes steps each enabled, unfinished envelope and then the fade-out. Each
 * change raises the channel's update flag for what it touched, so the tick's commit picks it up.
 */
#include "music/engine/envelope.h"

#include <cmath>

namespace {

// Radians per phase unit, in single precision on purpose: it is a little
// above 2 pi / 256, so the sine's peaks come out as 63 and -63, not 64.
constexpr float kAutoVibratoRadiansPerPhase = 0.024543688f;  // 2 pi / 256
constexpr std::int32_t kAutoVibratoAmplitude = 64;
constexpr std::uint32_t kPhaseCycle = 256;
constexpr int kAutoVibratoShift = 6;  // depth x wave is in 1/64 period units

std::uint32_t UsablePointCount(std::uint8_t count) {
    // Keeps indexing within the points array whatever count the instrument claims.
    return count < kEnvelopePoints ? count : kEnvelopePoints;
}

// Wraps like the 32-bit integer arithmetic the envelope is defined in, without
// overflow on envelopes whose points are out of their range.
std::int32_t WrappingAdd(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

std::int32_t SegmentStep(const XmEnvelopePoint& from, const XmEnvelopePoint& to) {
    // 64-bit so that dy times 65536 cannot overflow. Two points at the same x give a step of 0.
    const std::int64_t dx = static_cast<std::int64_t>(to.x) - from.x;
    if (dx == 0) return 0;
    const std::int64_t dy = static_cast<std::int64_t>(to.y) - from.y;
    return static_cast<std::int32_t>(dy * kEnvelopeFixedOne / dx);
}

}  // namespace

EnvelopeShape VolumeEnvelopeOf(const XmInstrument& instrument) {
    return EnvelopeShape{instrument.volumeEnvelope, UsablePointCount(instrument.volumePointCount),
                         instrument.volumeType, instrument.volumeSustain,
                         instrument.volumeLoopStart, instrument.volumeLoopEnd};
}

EnvelopeShape PanningEnvelopeOf(const XmInstrument& instrument) {
    return EnvelopeShape{instrument.panningEnvelope, UsablePointCount(instrument.panningPointCount),
                         instrument.panningType, instrument.panningSustain,
                         instrument.panningLoopStart, instrument.panningLoopEnd};
}

EnvelopeCursor VolumeCursorOf(XmChannel& channel) {
    return EnvelopeCursor{channel.volEnvTick, channel.volEnvPoint, channel.volEnvFixed,
                          channel.volEnvValue, channel.volEnvStep, channel.volEnvDone};
}

EnvelopeCursor PanningCursorOf(XmChannel& channel) {
    return EnvelopeCursor{channel.panEnvTick, channel.panEnvPoint, channel.panEnvFixed,
                          channel.panEnvValue, channel.panEnvStep, channel.panEnvDone};
}

void StepEnvelope(const EnvelopeShape& shape, EnvelopeCursor cursor, bool keyOff,
                  std::uint8_t updateBit, std::uint8_t& updateFlags) {
    const std::uint32_t count = shape.count < kEnvelopePoints ? shape.count : kEnvelopePoints;
    // A point is reached when the envelope tick equals its x.
    if (cursor.point < count && cursor.tick == shape.points[cursor.point].x) {
        // Reaching the loop end jumps back to the loop start and rewinds the tick to that point's
        // x; a loop start past the points is ignored.
        if ((shape.type & kEnvelopeLoop) && cursor.point == shape.loopEnd && shape.loopStart < count) {
            cursor.point = shape.loopStart;
            cursor.tick = shape.points[cursor.point].x;
        }
        const XmEnvelopePoint& here = shape.points[cursor.point];
        // At the last point the value is held and done stops further stepping.
        if (cursor.point + 1 == count) {
            cursor.value = here.y;
            cursor.done = 1;
            updateFlags |= updateBit;
            return;
        }
        // Holds while the key is down: the tick does not advance.
        if ((shape.type & kEnvelopeSustain) && cursor.point == shape.sustain && !keyOff) {
            cursor.value = here.y;
            updateFlags |= updateBit;
            return;
        }
        // Example: points (0,64) and (4,0) give a step of -64 x 65536 / 4 per tick. The value then
        // runs 64, 48, 32, 16, and at tick 4 the last point sets 0 and done.
        cursor.step = SegmentStep(here, shape.points[cursor.point + 1]);
        cursor.fixed = static_cast<std::int32_t>(here.y) * kEnvelopeFixedOne;
        cursor.point += 1;
    } else if (cursor.point < count) {
        // Between points the 16.16 value moves by the segment's step each tick.
        cursor.fixed = WrappingAdd(cursor.fixed, cursor.step);
    }
    // A first point past tick 0 leaves the value where the previous note had
    // it until that point is reached: the 16.16 value is not reset per note.
    cursor.value = cursor.fixed >> 16;
    cursor.tick += 1;
    updateFlags |= updateBit;
}

void StepFadeout(XmChannel* channel, const XmInstrument& instrument) {
    // Floors at 0. Example: from 65536 with fadeout 1024 the volume reaches 0 after 64 ticks.
    channel->fadeoutVolume =
        channel->fadeoutVolume > instrument.fadeout ? channel->fadeoutVolume - instrument.fadeout : 0;
    channel->updateFlags |= UpdateVolume;
}

void SilenceReleasedNote(XmChannel* channel, const XmInstrument& instrument) {
    // With a volume envelope the release is left to the envelope's sustain and the fade-out.
    if (instrument.volumeType & kEnvelopeOn) return;
    channel->volume = 0;
    channel->updateFlags |= UpdateVolume;
}

void StepInstrumentEnvelopes(XmChannel* channel, const XmInstrument& instrument) {
    if ((instrument.volumeType & kEnvelopeOn) && !channel->volEnvDone) {
        StepEnvelope(VolumeEnvelopeOf(instrument), VolumeCursorOf(*channel), channel->keyOff != 0, UpdateVolume,
                     channel->updateFlags);
    }
    if ((instrument.panningType & kEnvelopeOn) && !channel->panEnvDone) {
        StepEnvelope(PanningEnvelopeOf(instrument), PanningCursorOf(*channel), channel->keyOff != 0,
                     UpdatePanning, channel->updateFlags);
    }
    // The fade-out runs only after key-off, with or without envelopes.
    if (channel->keyOff) StepFadeout(channel, instrument);
}

// Types above 3 have no wave of their own; they play the sine of type 0.
std::int32_t AutoVibratoWave(std::uint8_t type, std::uint32_t phase) {
    phase %= kPhaseCycle;
    const std::int32_t p = static_cast<std::int32_t>(phase);
    switch (type) {
        case 1:  // square
            return p < 128 ? kAutoVibratoAmplitude : -kAutoVibratoAmplitude;
        case 2:  // ramp down
            // Example: phase 0 gives 0, 127 gives -64 and 128 jumps to 64, falling back to 0 by
            // 255.
            return (128 - ((p + 128) % 256)) >> 1;
        case 3:  // ramp up
            // Example: phase 0 gives 0, 128 gives 64 and 129 jumps to -64, rising back toward 0 by
            // 255.
            return (128 - ((384 - p) % 256)) >> 1;
        default:  // sine
            return static_cast<std::int32_t>(
                kAutoVibratoAmplitude *
                std::sin(static_cast<double>(p) * static_cast<double>(kAutoVibratoRadiansPerPhase)));
    }
}

void StepAutoVibrato(XmChannel* channel, const XmInstrument* instrument) {
    const std::int32_t wave = AutoVibratoWave(instrument->vibratoType, channel->autoVibratoPhase);
    // Example: depth 8 with wave 64 is 512; with sweep 4 on its first tick that is scaled to 128,
    // adding 2 period units. Once the sweep is over it adds 8.
    std::int32_t depth = instrument->vibratoDepth * wave;
    if (instrument->vibratoSweep != 0) {
        depth = depth * static_cast<std::int32_t>(channel->autoVibratoTicks) / instrument->vibratoSweep;
    }
    channel->pitchOffset += depth >> kAutoVibratoShift;
    channel->autoVibratoTicks += 1;
    // Capping the tick count at the sweep keeps the ratio at most 1, so the depth fades in and
    // then holds.
    if (channel->autoVibratoTicks > instrument->vibratoSweep) channel->autoVibratoTicks = instrument->vibratoSweep;
    channel->autoVibratoPhase += instrument->vibratoRate;
    // The phase wraps into 0..255 by one cycle.
    if (channel->autoVibratoPhase > 255) channel->autoVibratoPhase -= kPhaseCycle;
    channel->updateFlags |= UpdateFrequency;
}
