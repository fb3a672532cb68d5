// The intro's pseudo-random generator: the Windows C runtime's rand/srand,
// bit for bit. Every procedural picture depends on this exact sequence and on
// the order of the draws, and other code in the process (GL, SDL, FreeType)
// may draw from the C library's own generator, so the intro keeps its own.
#pragma once

constexpr int kRandMax = 0x7FFF;

// state = state * 214013 + 2531011 (mod 2^32); result (state >> 16) & 0x7FFF.
int Rand();
void Srand(unsigned seed);
