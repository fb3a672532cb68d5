// Periods of notes and the frequencies and mixer steps they give.
#pragma once

#include <cstdint>

struct XmPlayer;

// Hz. Steps are computed for frequencies in this range: the low end is the
// engine's floor for slow and negative frequencies; the high end, the linear
// table's period 0 (8363 * 2^6), keeps periods driven far below any note from
// giving absurd steps or overflowing the power of two.
constexpr std::int32_t kMinFrequency = 100;
constexpr std::int32_t kMaxFrequency = 8363 * 64;

// n is the 8-bit real note (0 = C-0).
std::int32_t AmigaPeriod(std::uint8_t note, std::int32_t finetune);
std::int32_t LinearPeriod(std::uint8_t note, std::int32_t finetune);
// The period of a note in the song's frequency table.
std::int32_t NotePeriod(const XmPlayer& player, std::uint8_t note, std::int32_t finetune);

// Hz, within kMinFrequency..kMaxFrequency. The caller skips the update when
// period + pitchOffset is 0.
std::int32_t LinearFrequency(std::int32_t period, std::int32_t pitchOffset);

// Output frames per second the steps are computed for (audioOut.rate, or the
// standard rate before the output is configured).
std::int32_t OutputRate();

// 32.32 step per output frame for a frequency.
struct VoiceStep {
    std::int32_t whole;
    std::uint32_t fraction;
};
VoiceStep StepForFrequency(std::int32_t frequency, std::int32_t rate);
// The step of an Amiga period (C-4 = 1712 plays at 8363 Hz), frequencies
// held within kMinFrequency..kMaxFrequency.
VoiceStep AmigaStep(std::int32_t period, std::int32_t pitchOffset, std::int32_t rate);
