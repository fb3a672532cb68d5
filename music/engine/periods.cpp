#include "music/engine/periods.h"

#include <algorithm>
#include <cmath>

#include "music/mixer/output_ring.h"
#include "music/loader/xm_module.h"

namespace {

// Taken in single precision on purpose (the arithmetic is double): the
// rounding of these constants shows in the truncated results.
constexpr float kPerLinearUnit = 0.0013020834f;      // 1 / 768 octaves per period unit
constexpr std::int32_t kLinearBase = 7680;           // period of note 0
constexpr std::int32_t kLinearUnitsPerNote = 64;
constexpr std::int32_t kLinearMiddlePeriod = 4608;   // plays at kMiddleFrequency
constexpr double kMiddleFrequency = 8363.0;          // Hz
// Hz x period: C-4, period 1712, plays at 8363 Hz.
constexpr std::uint64_t kAmigaClock = 8363 * 1712;

// Amiga periods of one octave as FastTracker 2 plays them (songs are tuned
// to its rounding): C to B in eight finetune steps of 16 each, from finetune
// -128 to +112, and one more entry. Entry 8 is C at finetune 0. Periods of
// octave n are these values x 32 / 2^n: C-0 is 27392, C-4 1712.
constexpr std::int32_t kAmigaOctave[] = {
    907, 900, 894, 887, 881, 875, 868, 862, 856, 850, 844, 838, 832, 826, 820, 814,
    808, 802, 796, 791, 785, 779, 774, 768, 762, 757, 752, 746, 741, 736, 730, 725,
    720, 715, 709, 704, 699, 694, 689, 684, 678, 675, 670, 665, 660, 655, 651, 646,
    640, 636, 632, 628, 623, 619, 614, 610, 604, 601, 597, 592, 588, 584, 580, 575,
    570, 567, 563, 559, 555, 551, 547, 543, 538, 535, 532, 528, 524, 520, 516, 513,
    508, 505, 502, 498, 494, 491, 487, 484, 480, 477, 474, 470, 467, 463, 460, 457,
    453, 450, 447, 443, 440, 437, 434, 431,
};
constexpr std::int32_t kAmigaOctaveEntries = sizeof kAmigaOctave / sizeof kAmigaOctave[0];
constexpr std::int32_t kEntriesPerNote = 8;
constexpr std::int32_t kFinetuneZeroEntry = 8;
constexpr int kFinetuneDroppedBits = 3;  // finetune counts in 16ths of a semitone
constexpr std::int32_t kOctaveScale = 32;
constexpr int kSemitonesPerOctave = 12;

std::int32_t ClampFrequency(double frequency) {
    if (!(frequency >= kMinFrequency)) return kMinFrequency;
    if (frequency >= kMaxFrequency) return kMaxFrequency;
    return static_cast<std::int32_t>(frequency);
}

}  // namespace

// An odd sixteenth of a semitone lies halfway between two entries; the last
// entry has no neighbour and stands for itself.
std::int32_t AmigaPeriod(std::uint8_t note, std::int32_t finetune) {
    const std::int32_t sixteenths = std::clamp(finetune, -128, 127) >> kFinetuneDroppedBits;  // -16..15
    const std::int32_t entry = (note % kSemitonesPerOctave) * kEntriesPerNote + (sixteenths >> 1) + kFinetuneZeroEntry;
    const std::int32_t next = std::min(entry + 1, kAmigaOctaveEntries - 1);
    const std::int32_t halfway = sixteenths & 1;
    const std::int32_t sixteenfold =
        kAmigaOctave[entry] * (16 - 8 * halfway) + kAmigaOctave[next] * 8 * halfway;
    return (sixteenfold * (kOctaveScale / 16)) >> (note / kSemitonesPerOctave);
}

std::int32_t LinearPeriod(std::uint8_t note, std::int32_t finetune) {
    return kLinearBase - kLinearUnitsPerNote * note - finetune / 2;
}

std::int32_t NotePeriod(const XmPlayer& player, std::uint8_t note, std::int32_t finetune) {
    if (player.songFlags & kLinearFrequencyTable) return LinearPeriod(note, finetune);
    return AmigaPeriod(note, finetune);
}

// The offset is added in the exponent, so with this table a positive offset
// raises the pitch (with Amiga periods it lowers it).
std::int32_t LinearFrequency(std::int32_t period, std::int32_t pitchOffset) {
    const std::int64_t units = kLinearMiddlePeriod - static_cast<std::int64_t>(period) + pitchOffset;
    return ClampFrequency(kMiddleFrequency *
                          std::pow(2.0, static_cast<double>(units) * static_cast<double>(kPerLinearUnit)));
}

// Taken from the period without rounding to whole hertz: low notes would
// be off by up to several cents.
VoiceStep AmigaStep(std::int32_t period, std::int32_t pitchOffset, std::int32_t rate) {
    const std::int64_t sum = static_cast<std::int64_t>(period) + pitchOffset;
    const std::uint64_t r = rate > 0 ? static_cast<std::uint64_t>(rate) : kOutputRate;
    if (sum <= 0 || kAmigaClock < static_cast<std::uint64_t>(sum) * kMinFrequency) {
        return StepForFrequency(kMinFrequency, static_cast<std::int32_t>(r));
    }
    if (kAmigaClock > static_cast<std::uint64_t>(sum) * kMaxFrequency) {
        return StepForFrequency(kMaxFrequency, static_cast<std::int32_t>(r));
    }
    const std::uint64_t step = (kAmigaClock << 32) / (static_cast<std::uint64_t>(sum) * r);
    return VoiceStep{static_cast<std::int32_t>(step >> 32), static_cast<std::uint32_t>(step)};
}

std::int32_t OutputRate() {
    return audioOut.rate > 0 ? audioOut.rate : kOutputRate;
}

VoiceStep StepForFrequency(std::int32_t frequency, std::int32_t rate) {
    const std::uint64_t f = frequency > 0 ? static_cast<std::uint64_t>(frequency) : 0;
    const std::uint64_t r = rate > 0 ? static_cast<std::uint64_t>(rate) : kOutputRate;
    return VoiceStep{static_cast<std::int32_t>(f / r),
                     static_cast<std::uint32_t>(((f % r) << 32) / r)};
}
