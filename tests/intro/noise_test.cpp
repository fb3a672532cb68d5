/*
 * Checks the noise helpers. Rand31 folds three Rand draws into one value, and CatmullRom passes
 * through its middle points. The tables filled once per suite by BuildNoiseTables are checked too:
 * NoiseValues is a linear ramp, and NoisePermutation is a shuffle fixed by a hash and by the
 * number of draws used. ValueNoise is checked at lattice points and stays near unit range between
 * them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "intro/noise.h"
#include "intro/random.h"

namespace {

constexpr int kTableDraws = 6291456;  // 2^20 swaps x 2 indices x 3 draws

class NoiseTables : public ::testing::Test {
protected:
    // The tables are built once for every NoiseTables test. nextDraw records the first Rand value
    // after the build, so a test can replay the generator and compare.
    static void SetUpTestSuite() {
        BuildNoiseTables();
        nextDraw = Rand();
    }
    static int nextDraw;
};

int NoiseTables::nextDraw = 0;

TEST(Noise, Rand31FoldsThreeDrawsInOrder) {
    Srand(1);  // draws 41, 18467, 6334
    // The first draw goes to the high bits, the second below it, and only the lowest bit of the
    // third is used: ((41 << 15) + 18467) * 2 + 0 = 2723910.
    EXPECT_EQ(Rand31(), ((41 << 15) + 18467) * 2 + (6334 & 1));
    Srand(665);  // draws 2210, 11985, 6128
    EXPECT_EQ(Rand31(), ((2210 << 15) + 11985) * 2 + (6128 & 1));
}

TEST(Noise, CatmullRomPassesThroughItsMiddlePoints) {
    EXPECT_EQ(CatmullRom(0.0f, 3.0f, -1.5f, 2.0f, 7.0f), -1.5f);
    EXPECT_EQ(CatmullRom(1.0f, 3.0f, -1.5f, 2.0f, 7.0f), 2.0f);
    EXPECT_EQ(CatmullRom(0.5f, 1.0f, 1.0f, 1.0f, 1.0f), 1.0f);  // flat stays flat
    EXPECT_FLOAT_EQ(CatmullRom(0.5f, 0.0f, 1.0f, 2.0f, 3.0f), 1.5f);  // a line stays a line
}

TEST_F(NoiseTables, ValuesRunFromOneDownToMinusOne) {
    EXPECT_EQ(NoiseValues[0], 1.0f);
    EXPECT_EQ(NoiseValues[kNoiseTableSize - 1], -1.0f);
    // Each entry is 1 - 2i/65535 computed in double; for example, entry 32767 is 1/65535, just
    // above zero.
    for (int i : {1, 12345, 32767, 32768, 65534})
        EXPECT_EQ(NoiseValues[i], static_cast<float>(1.0 - i * 2.0 / 65535)) << i;
}

TEST_F(NoiseTables, PermutationIsAShuffledIdentity) {
    std::vector<int> seen(kNoiseTableSize, 0);
    int fixedPoints = 0;
    for (int i = 0; i < kNoiseTableSize; ++i) {
        ASSERT_GE(NoisePermutation[i], 0);
        ASSERT_LT(NoisePermutation[i], kNoiseTableSize);
        ++seen[NoisePermutation[i]];
        if (NoisePermutation[i] == i) ++fixedPoints;
    }
    for (int count : seen) ASSERT_EQ(count, 1);
    // A real shuffle leaves very few entries in place, so this bound catches a table that was
    // never shuffled.
    EXPECT_LT(fixedPoints, 100);
}

TEST_F(NoiseTables, PermutationIsPinnedByTheSeedAndTheDrawOrder) {
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a over the entries
    for (int i = 0; i < kNoiseTableSize; ++i) {
        hash = (hash ^ static_cast<std::uint32_t>(NoisePermutation[i])) * 1099511628211ull;
    }
    EXPECT_EQ(hash, 2525082391815289825u);
}

TEST_F(NoiseTables, BuildConsumesSixMillionDrawsFromSeed665) {
    Srand(665);
    for (int i = 0; i < kTableDraws; ++i) Rand();
    // Passes only if the build seeds with 665 and consumes exactly kTableDraws values.
    EXPECT_EQ(nextDraw, Rand());
}

TEST_F(NoiseTables, LatticePointsGiveTheTableValue) {
    const int points[][2] = {{0, 0}, {3, 7}, {-2, 5}, {5, -9}, {65535, 1}, {70000, -3}};
    for (const auto& point : points) {
        const int i0 = point[0];
        const int i1 = point[1];
        // Indices wrap with & 0xFFFF, negatives included: -2 becomes 65534, and 70000 becomes
        // 4464.
        const float expected = NoiseValues[NoisePermutation[(i0 + NoisePermutation[i1 & 0xFFFF]) & 0xFFFF]];
        EXPECT_EQ(ValueNoise(static_cast<float>(i0), static_cast<float>(i1)), expected) << i0 << ", " << i1;
    }
}

TEST_F(NoiseTables, BetweenLatticePointsTheNoiseStaysNearUnitRange) {
    for (int i = 0; i < 1000; ++i) {
        // Catmull-Rom interpolation can overshoot the ±1 table values between lattice points,
        // hence the looser bound of 1.5.
        const float v = ValueNoise(i * 0.37f - 50.0f, i * 0.11f + 3.0f);
        ASSERT_GT(v, -1.5f);
        ASSERT_LT(v, 1.5f);
    }
}

}  // namespace
