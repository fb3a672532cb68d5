#include "periods.h"

#include <cmath>

#include "audio_out.h"
#include "xm_module.h"

namespace {

// Taken in single precision on purpose (the arithmetic is double): the
// rounding of these constants shows in the truncated results.
constexpr float kTwelfth = 1.0f / 12.0f;            // 0.0833333358
constexpr float kPerLinearUnit = 0.0013020834f;      // 1 / 768 octaves per period unit
constexpr double kAmigaBase = 13.375;                // period of note 132 at finetune 0
constexpr std::int32_t kLinearBase = 7680;           // period of note 0
constexpr std::int32_t kLinearUnitsPerNote = 64;
constexpr std::int32_t kLinearMiddlePeriod = 4608;   // plays at kMiddleFrequency
constexpr double kMiddleFrequency = 8363.0;          // Hz
constexpr std::int64_t kAmigaClock = 14317056;       // Hz x period
constexpr std::int32_t kFinetuneSteps = 128;

std::int32_t AmigaTablePeriod(std::int32_t k) {
    return static_cast<std::int32_t>(kAmigaBase * std::pow(2.0, k * static_cast<double>(kTwelfth)));
}

std::int32_t ClampFrequency(double frequency) {
    if (!(frequency >= kMinFrequency)) return kMinFrequency;
    if (frequency >= kMaxFrequency) return kMaxFrequency;
    return static_cast<std::int32_t>(frequency);
}

}  // namespace

std::int32_t AmigaPeriod(std::uint8_t note, std::int32_t finetune) {
    const std::int32_t n = note;
    const std::int32_t p0 = AmigaTablePeriod(132 - n);
    if (finetune < 0 && n != 0) {
        const std::int32_t lower = AmigaTablePeriod(133 - n);
        return p0 - (-finetune) * (p0 - lower) / kFinetuneSteps;
    }
    const std::int32_t higher = AmigaTablePeriod(131 - n);
    return p0 - finetune * (p0 - higher) / kFinetuneSteps;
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

std::int32_t AmigaFrequency(std::int32_t period, std::int32_t pitchOffset) {
    const std::int64_t sum = static_cast<std::int64_t>(period) + pitchOffset;
    if (sum == 0) return kMinFrequency;
    return ClampFrequency(static_cast<double>(kAmigaClock / sum));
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
