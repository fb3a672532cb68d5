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

// Three draws, in the order drawn, folded into 31 bits.
std::int32_t Fold31(std::int32_t high, std::int32_t middle, std::int32_t low) {
    return ((high << kRandBits) + middle) * 2 + (low & 1);
}

// Rand31 on a state the caller keeps.
std::int32_t FoldedDraw(std::uint32_t* state) {
    const std::int32_t high = NextRand(state);
    const std::int32_t middle = NextRand(state);
    return Fold31(high, middle, NextRand(state));
}

std::int32_t Permuted(std::uint32_t index) { return NoisePermutation[index & kNoiseMask]; }

// Lattice value at column `column` of a row whose permutation offset is `rowHash`.
float LatticeValue(std::uint32_t column, std::int32_t rowHash) {
    return NoiseValues[Permuted(column + static_cast<std::uint32_t>(rowHash))];
}

}  // namespace

void BuildNoiseTables() {
    // Six million draws on a local state, which the compiler keeps in a
    // register, then handed back: the later draws continue the sequence.
    std::uint32_t state = kNoiseSeed;
    for (int i = 0; i < kNoiseTableSize; ++i) {
        NoisePermutation[i] = i;
        // Taken in double, stored in single precision: 1 at 0 down to -1 at 65535.
        NoiseValues[i] = static_cast<float>(1.0 - i * 2.0 / (kNoiseTableSize - 1));
    }
    for (int swap = 0; swap < kNoiseSwaps; ++swap) {
        const std::uint32_t a = static_cast<std::uint32_t>(FoldedDraw(&state)) & kNoiseMask;
        const std::uint32_t b = static_cast<std::uint32_t>(FoldedDraw(&state)) & kNoiseMask;
        const std::int32_t kept = NoisePermutation[a];
        NoisePermutation[a] = NoisePermutation[b];
        NoisePermutation[b] = kept;
    }
    Srand(state);
}

std::int32_t Rand31() {
    const std::int32_t high = Rand();
    const std::int32_t middle = Rand();
    return Fold31(high, middle, Rand());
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
