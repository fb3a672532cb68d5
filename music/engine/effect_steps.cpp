/*
 * Per-tick building blocks for pitch and volume modulation: waveform lookups, wrapping wave
 * positions, clamped period slides, and steps for tone portamento, vibrato, tremolo, tremor and
 * volume slides. Each step reads a channel's effect memory, writes period, pitchOffset, volume or
 * volumeOffset, and raises UpdateFrequency or UpdateVolume so that CommitChannel applies the
 * change later. Vibrato is split into ComputeVibrato and AdvanceVibrato so that an offset can be
 * computed without moving the position, while StepTremolo computes and advances in one call.
 */
#include <cmath>
#include <numbers>

#include "music/engine/effects.h"

namespace {

constexpr std::int32_t kWaveTop = 256;
constexpr std::int32_t kSquareWave = 255;
constexpr std::int32_t kWavePositions = 64;  // positions -32..31
constexpr std::int32_t kLastWavePosition = 31;
constexpr double kPositionsPerHalfCycle = 32.0;
constexpr std::int32_t kRampPerPosition = 8;
constexpr std::int32_t kRampTop = 255;

// The low two bits pick the wave: 0 is sine, 1 is ramp, and both 2 and 3 are square.
std::int32_t VibratoWave(std::uint8_t waveform, std::int32_t position) {
    switch (waveform & 3) {
        case 0: return SineWave(position);
        case 1: return RampWave(position);
        default: return kSquareWave;
    }
}

// Unlike vibrato, waveform 3 falls back to sine here; only 2 is square.
std::int32_t TremoloWave(std::uint8_t waveform, std::int32_t position) {
    switch (waveform & 3) {
        case 1: return RampWave(position);
        case 2: return kSquareWave;
        default: return SineWave(position);
    }
}

// Positions are signed 8-bit and wrap from 31 to -32.
std::int8_t AdvancedPosition(std::int8_t position, std::uint8_t speed) {
    // The sum wraps as a signed byte first, then anything past 31 folds into the negative half:
    // position 30 plus speed 4 gives 34, then 34 - 64 = -30.
    std::int32_t next = static_cast<std::int8_t>(static_cast<std::uint8_t>(position + speed));
    if (next > kLastWavePosition) next -= kWavePositions;
    return static_cast<std::int8_t>(next);
}

}  // namespace

std::int32_t SineWave(std::int32_t position) {
    return static_cast<std::int32_t>(
        std::fabs(kWaveTop * std::sin(position * std::numbers::pi / kPositionsPerHalfCycle)));
}

std::int32_t RampWave(std::int32_t position) {
    const std::int32_t ramp = (kRampPerPosition * position) & kRampTop;
    return position >= 0 ? ramp : kRampTop - ramp;
}

std::int32_t SlidPeriod(std::int32_t period, std::int64_t delta) {
    std::int64_t next = static_cast<std::int64_t>(period) + delta;
    if (next > kPeriodLimit) next = kPeriodLimit;
    if (next < -kPeriodLimit) next = -kPeriodLimit;
    return static_cast<std::int32_t>(next);
}

void StepTonePorta(XmChannel* channel) {
    // A speed step is 4 period units, and the period snaps onto the target once it is closer than
    // that: period 1000, target 900 and portaSpeed 8 give 1000 - 32 = 968.
    const std::int32_t speed = kPeriodUnitsPerSlide * channel->portaSpeed;
    if (channel->period < channel->portaTarget) {
        channel->period = channel->portaTarget - channel->period > speed ? channel->period + speed
                                                                          : channel->portaTarget;
    } else if (channel->period > channel->portaTarget) {
        channel->period = channel->period - channel->portaTarget > speed ? channel->period - speed
                                                                          : channel->portaTarget;
    }
    channel->updateFlags |= UpdateFrequency;
}

void ComputeVibrato(XmChannel* channel) {
    const std::int32_t position = channel->vibPosition;
    const std::int32_t wave = VibratoWave(channel->waveControl, position);
    // The low two bits are masked off after scaling: depth 3 at position 4 gives sine 97, 3 * 97 =
    // 291 >> 5 = 9, masked to 8, and then negated to -8 because the position is not negative.
    std::int32_t offset = ((channel->vibDepth * wave) >> 5) & ~3;
    if (position >= 0) offset = -offset;
    channel->pitchOffset = offset;
    channel->updateFlags |= UpdateFrequency;
}

void AdvanceVibrato(XmChannel* channel) {
    channel->vibPosition = AdvancedPosition(channel->vibPosition, channel->vibSpeed);
}

void StepTremolo(XmChannel* channel) {
    const std::int32_t position = channel->tremPosition;
    // The wave scales the depth, which is then capped so that volume plus offset stays within
    // 0..64: depth 8 at position 16 gives 8 * 256 >> 6 = 32, which is cut to 14 when the volume is
    // 50.
    std::int32_t depth = (channel->tremDepth * TremoloWave(channel->waveControl >> 4, position)) >> 6;
    if (position >= 0) {
        if (channel->volume + depth > kVolumeMax) depth = kVolumeMax - channel->volume;
        channel->volumeOffset = depth;
    } else {
        if (channel->volume - depth < 0) depth = channel->volume;
        channel->volumeOffset = -depth;
    }
    channel->tremPosition = AdvancedPosition(channel->tremPosition, channel->tremSpeed);
    channel->updateFlags |= UpdateVolume;
}

// Counts across rows: on for tremorOn ticks, then silent for tremorOff.
void StepTremor(XmChannel* channel) {
    // With tremorOn 2 and tremorOff 3, counters 0 and 1 stay audible, counters 2..4 cancel the
    // volume, and the counter then wraps back to 0.
    if (channel->tremorCounter >= channel->tremorOn) channel->volumeOffset = -channel->volume;
    channel->tremorCounter += 1;
    if (channel->tremorCounter >= channel->tremorOn + channel->tremorOff) channel->tremorCounter = 0;
    channel->updateFlags |= UpdateVolume;
}

void StepVolumeSlide(XmChannel* channel) {
    const std::int32_t up = channel->volumeSlideMemory >> 4;
    const std::int32_t down = channel->volumeSlideMemory & 0x0F;
    // A nonzero high nibble wins over the low one: a memory of 0x21 slides up by 2 only.
    if (up != 0) {
        channel->volume = channel->volume + up > kVolumeMax ? kVolumeMax : channel->volume + up;
    } else {
        channel->volume = channel->volume - down < 0 ? 0 : channel->volume - down;
    }
    channel->updateFlags |= UpdateVolume;
}
