#include "noise.h"

#include <cmath>

#include "random.h"

std::int32_t NoisePermutation[kNoiseTableSize];
float NoiseValues[kNoiseTableSize];

namespace {

constexpr unsigned kNoiseSeed = 665;
constexpr int kNoiseSwaps = 1 << 20;
constexpr std::uint32_t kNoiseMask = kNoiseTableSize - 1;
constexpr int kRandBits = 15;

std::int32_t Permuted(std::uint32_t index) { return NoisePermutation[index & kNoiseMask]; }

// Lattice value at column `column` of a row whose permutation offset is `rowHash`.
float LatticeValue(std::uint32_t column, std::int32_t rowHash) {
    return NoiseValues[Permuted(column + static_cast<std::uint32_t>(rowHash))];
}

}  // namespace

void BuildNoiseTables() {
    Srand(kNoiseSeed);
    for (int i = 0; i < kNoiseTableSize; ++i) {
        NoisePermutation[i] = i;
        // Taken in double, stored in single precision: 1 at 0 down to -1 at 65535.
        NoiseValues[i] = static_cast<float>(1.0 - i * 2.0 / (kNoiseTableSize - 1));
    }
    for (int swap = 0; swap < kNoiseSwaps; ++swap) {
        const std::uint32_t a = static_cast<std::uint32_t>(Rand31()) & kNoiseMask;
        const std::uint32_t b = static_cast<std::uint32_t>(Rand31()) & kNoiseMask;
        const std::int32_t kept = NoisePermutation[a];
        NoisePermutation[a] = NoisePermutation[b];
        NoisePermutation[b] = kept;
    }
}

std::int32_t Rand31() {
    const std::int32_t high = Rand();
    const std::int32_t middle = Rand();
    const std::int32_t low = Rand();
    return ((high << kRandBits) + middle) * 2 + (low & 1);
}

float CatmullRom(float t, float p0, float p1, float p2, float p3) {
    return p1 + t * ((p2 - p0) / 2.0f +
                     t * ((p0 - 2.5f * p1 + 2.0f * p2 - 0.5f * p3) + t * (1.5f * p1 - 0.5f * p0 - 1.5f * p2 + 0.5f * p3)));
}

float ValueNoise(float x0, float x1) {
    const auto i0 = static_cast<std::int32_t>(std::floor(x0));
    const auto i1 = static_cast<std::int32_t>(std::floor(x1));
    const float f0 = x0 - static_cast<float>(i0);
    const float f1 = x1 - static_cast<float>(i1);
    const auto column = static_cast<std::uint32_t>(i0);
    float rows[4];
    for (int b = -1; b <= 2; ++b) {
        const std::int32_t rowHash = Permuted(static_cast<std::uint32_t>(i1) + static_cast<std::uint32_t>(b));
        rows[b + 1] = CatmullRom(f0, LatticeValue(column - 1, rowHash), LatticeValue(column, rowHash),
                                 LatticeValue(column + 1, rowHash), LatticeValue(column + 2, rowHash));
    }
    return CatmullRom(f1, rows[0], rows[1], rows[2], rows[3]);
}
