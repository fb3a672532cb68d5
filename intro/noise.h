// Lattice value noise: the shuffled tables and the Catmull-Rom interpolation.
#pragma once

#include <cstdint>

constexpr int kNoiseTableSize = 65536;

extern std::int32_t NoisePermutation[kNoiseTableSize];
extern float NoiseValues[kNoiseTableSize];

// Seeds the generator with 665 and shuffles the permutation: 2^20 swaps.
void BuildNoiseTables();
// Three draws of Rand() folded into 31 bits.
std::int32_t Rand31();
float CatmullRom(float t, float p0, float p1, float p2, float p3);
// Two-dimensional noise, about -1..1; exact lattice values at whole coordinates.
float ValueNoise(float x0, float x1);
