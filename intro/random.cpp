#include "random.h"

#include <cstdint>

namespace {

constexpr std::uint32_t kRandMultiplier = 214013;
constexpr std::uint32_t kRandIncrement = 2531011;
constexpr int kRandShift = 16;

// Unsigned so that the wrap modulo 2^32 is defined.
std::uint32_t randState = 1;

}  // namespace

int Rand() {
    randState = randState * kRandMultiplier + kRandIncrement;
    return static_cast<int>((randState >> kRandShift) & kRandMax);
}

void Srand(unsigned seed) { randState = seed; }
