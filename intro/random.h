// The intro's pseudo-random generator: the Windows C runtime's rand/srand,
// bit for bit. Every procedural picture depends on this exact sequence and on
// the order of the draws, and other code in the process (GL, SDL, FreeType)
// may draw from the C library's own generator, so the intro keeps its own.
#pragma once

#include <cstdint>

constexpr int kRandMax = 0x7FFF;
constexpr std::uint32_t kRandMultiplier = 214013;
constexpr std::uint32_t kRandIncrement = 2531011;
constexpr int kRandShift = 16;

// state = state * 214013 + 2531011 (mod 2^32); result (state >> 16) & 0x7FFF.
int Rand();
void Srand(unsigned seed);

// One draw on a state the caller keeps: the same sequence as Rand, for the
// start-up loop that draws millions of numbers, which then hands the state
// back with Srand. Unsigned so that the wrap modulo 2^32 is defined.
inline int NextRand(std::uint32_t* state) {
    *state = *state * kRandMultiplier + kRandIncrement;
    return static_cast<int>((*state >> kRandShift) & kRandMax);
}
