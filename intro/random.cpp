/*
 * Holds the intro generator's state, which Srand replaces and Rand advances.
 */
#include "random.h"

#include <cstdint>

namespace {

std::uint32_t randState = 1;

}  // namespace

int Rand() { return NextRand(&randState); }

void Srand(unsigned seed) { randState = seed; }
