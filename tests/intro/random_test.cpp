/*
 * Checks that Srand and Rand reproduce the listed first values for three seeds, and that results
 * stay within 0 to kRandMax when starting from the largest seed, where the state wraps around.
 */
#include <gtest/gtest.h>

#include <vector>

#include "intro/random.h"

namespace {

struct SeedCase {
    unsigned seed;
    std::vector<int> first;
};

TEST(Random, FirstValuesMatchTheRuntimeGenerator) {
    const SeedCase cases[] = {
        {1, {41, 18467, 6334, 26500, 19169}},
        {665, {2210, 11985, 6128, 13756, 19535}},  // the noise tables' seed
        {0, {38, 7719, 21238}},
    };
    for (const SeedCase& c : cases) {
        Srand(c.seed);
        for (int expected : c.first) EXPECT_EQ(Rand(), expected) << "seed " << c.seed;
    }
}

TEST(Random, ResultsStayWithinFifteenBitsAcrossTheStateWrap) {
    Srand(0xFFFFFFFFu);
    for (int i = 0; i < 1000; ++i) {
        const int value = Rand();
        ASSERT_GE(value, 0);
        ASSERT_LE(value, kRandMax);
    }
}

}  // namespace
