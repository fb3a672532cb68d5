#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "gl_fixture.h"
#include "intro/noise.h"
#include "intro/random.h"
#include "intro/texture_store.h"
#include "texel_hash.h"

namespace {

// An exponent gives a side of 2 to that power: the allocation test below gets size 8 from exponent
// 3, so 7 gives 128.
constexpr int kIntroExponent = 7;  // 128 x 128
constexpr TextureColour kWhite = {1.0f, 1.0f, 1.0f, 1.0f};

// A store released at the end of each test, with or without a GL context.
struct ScopedStore {
    TextureStore store;
    ~ScopedStore() { ReleaseTextures(&store); }

    // The EXPECT records a failed allocation but lets the test carry on, and the slot is returned
    // either way.
    int Add(int sizeExponent) {
        const int slot = AddTexture(&store);
        EXPECT_TRUE(AllocateTexels(GetTexture(&store, slot), sizeExponent));
        return slot;
    }
    StoredTexture* operator[](int slot) { return GetTexture(&store, slot); }
    // Texels are stored row by row: in a 64 x 64 texture, (y 31, x 61) is element 31 x 64 + 61 =
    // 2045.
    const Texel& At(int slot, int y, int x) { return (*this)[slot]->texels[y * (*this)[slot]->size + x]; }
};

struct IntroSlots {
    int dome, environment, work;
};

// The start-up's textures in its order, `extraDraws` Rand() calls after the
// noise tables.
IntroSlots BuildIntroTexels(ScopedStore* textures, int extraDraws) {
    // The noise tables come first, then the extra draws, so both cell textures draw from wherever
    // the generator was left. One extra draw therefore moves every point that follows.
    BuildNoiseTables();
    for (int i = 0; i < extraDraws; ++i) Rand();
    IntroSlots slots;
    slots.dome = textures->Add(kIntroExponent);
    GenerateCellTexture(&textures->store, slots.dome, 40, {0.1f, 0.5f, 0.8f, 0.7f}, false);
    slots.environment = textures->Add(kIntroExponent);
    GenerateCellTexture(&textures->store, slots.environment, 40, kWhite, true);
    slots.work = textures->Add(kIntroExponent);
    GenerateNoiseTexture(&textures->store, slots.work, 4.0f, 0.6f, 0.5f, 2.5f);
    // Here the last argument is false. TheBlendedEnvironmentIsUploadedAgain passes true and then
    // finds the blended texels in the bound GL texture.
    EXPECT_TRUE(BlendTextures(&textures->store, slots.environment, slots.work, 0.5f, false));
    return slots;
}

TEST(TextureStore, HoldsAHundredAndTwentyEightTextures) {
    ScopedStore textures;
    // Slots are numbered from 0 in the order they are added.
    for (int i = 0; i < kTextureSlots; ++i) ASSERT_EQ(AddTexture(&textures.store), i);
    StoredTexture* last = textures[kTextureSlots - 1];
    // A full store returns -1 and changes neither the count nor where existing slots live.
    EXPECT_EQ(AddTexture(&textures.store), -1);
    EXPECT_EQ(textures.store.count, static_cast<std::uint32_t>(kTextureSlots));
    EXPECT_EQ(textures[kTextureSlots - 1], last);
    ReleaseTextures(&textures.store);
    // Releasing resets the count, so numbering starts again at 0.
    EXPECT_EQ(textures.store.count, 0u);
    EXPECT_EQ(AddTexture(&textures.store), 0);
}

TEST(TextureStore, SlotsOutsideTheStoreAreNull) {
    ScopedStore textures;
    AddTexture(&textures.store);
    AddTexture(&textures.store);
    EXPECT_NE(textures[1], nullptr);
    // Only added slots can be reached: with a count of 2, slot 2 is already outside the store.
    EXPECT_EQ(textures[2], nullptr);  // the count itself
    EXPECT_EQ(textures[-1], nullptr);
    EXPECT_EQ(textures[kTextureSlots], nullptr);
}

TEST(TextureStore, AllocationSetsTheSizeAndZeroesTheTexels) {
    ScopedStore textures;
    const int slot = AddTexture(&textures.store);
    StoredTexture* texture = textures[slot];
    EXPECT_EQ(texture->texels, nullptr);
    EXPECT_EQ(texture->size, 0);
    // A slot that has never been allocated has no texels, a size of 0 and an exponent of -1.
    EXPECT_EQ(texture->sizeExponent, -1);
    ASSERT_TRUE(AllocateTexels(texture, 3));
    EXPECT_EQ(texture->size, 8);
    EXPECT_EQ(texture->sizeExponent, 3);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(texture->texels[i].a, 0.0f);
    // Each refused exponent leaves the texture with no texels and size 0, dropping the 8 x 8
    // allocation made just before.
    for (int exponent : {-1, 31, 40}) {
        EXPECT_FALSE(AllocateTexels(texture, exponent)) << exponent;
        EXPECT_EQ(texture->texels, nullptr);
        EXPECT_EQ(texture->size, 0);
    }
}

TEST(TextureStore, GeneratorsLeaveTexturesWithoutTexelsAlone) {
    ScopedStore textures;
    const int bare = AddTexture(&textures.store);
    const int sized = textures.Add(2);
    GenerateNoiseTexture(&textures.store, bare, 4.0f, 0.6f, 0.5f, 2.5f);
    GenerateCellTexture(&textures.store, bare, 4, kWhite, false);
    // With a count of 2, slots 5 and -1 lie outside the store, and the generators must return
    // without writing anything.
    GenerateCellTexture(&textures.store, 5, 4, kWhite, false);
    GenerateNoiseTexture(&textures.store, -1, 4.0f, 0.6f, 0.5f, 2.5f);
    // Blending fails whenever either side has no texels or its slot is out of range.
    EXPECT_FALSE(BlendTextures(&textures.store, sized, bare, 0.5f, false));
    EXPECT_FALSE(BlendTextures(&textures.store, bare, sized, 0.5f, false));
    EXPECT_FALSE(BlendTextures(&textures.store, sized, 7, 0.5f, false));
    EXPECT_EQ(textures[bare]->texels, nullptr);
}

struct PinnedTexture {
    const char* name;
    // This member pointer lets one loop choose dome, environment or work from an IntroSlots.
    int IntroSlots::*slot;
    std::uint64_t hash;
};

// The three start-up textures, bit for bit.
TEST(IntroTextures, ArePinnedBitForBit) {
    const PinnedTexture pinned[] = {
        {"dome", &IntroSlots::dome, kDomeTexelHash},
        {"environment", &IntroSlots::environment, kEnvironmentTexelHash},
        {"work", &IntroSlots::work, kWorkTexelHash},
    };
    ScopedStore textures;
    const IntroSlots slots = BuildIntroTexels(&textures, 0);
    for (const PinnedTexture& p : pinned) EXPECT_EQ(TexelHash(textures[slots.*p.slot]), p.hash) << p.name;
}

// One extra Rand() before the textures shifts every later draw, so both cell pictures must change
// while the work texture stays the same.
TEST(IntroTextures, AnExtraDrawBeforeThemChangesBothCellPictures) {
    ScopedStore plain;
    const IntroSlots a = BuildIntroTexels(&plain, 0);
    ScopedStore shifted;
    const IntroSlots b = BuildIntroTexels(&shifted, 1);
    EXPECT_NE(TexelHash(plain[a.dome]), TexelHash(shifted[b.dome]));
    EXPECT_NE(TexelHash(plain[a.environment]), TexelHash(shifted[b.environment]));
    EXPECT_EQ(TexelHash(plain[a.work]), TexelHash(shifted[b.work]));  // noise draws nothing
}

TEST(IntroTextures, WorkTexelsCarryTheValueAndItsTwoGammas) {
    ScopedStore textures;
    const IntroSlots slots = BuildIntroTexels(&textures, 0);
    int black = 0;
    int white = 0;
    // Each work texel carries a value g, with r = g^0.4 and b = g^2.5. For example, g = 0.5 gives
    // r ≈ 0.758 and b ≈ 0.177. At 0 and 1 both powers are exact, so those texels are compared
    // exactly.
    for (int i = 0; i < 128 * 128; ++i) {
        const Texel& t = textures[slots.work]->texels[i];
        ASSERT_EQ(t.a, 1.0f);
        ASSERT_GE(t.g, 0.0f);
        ASSERT_LE(t.g, 1.0f);
        if (t.g == 0.0f) {
            ++black;
            ASSERT_EQ(t.r, 0.0f);
            ASSERT_EQ(t.b, 0.0f);
        } else if (t.g == 1.0f) {
            ++white;
            ASSERT_EQ(t.r, 1.0f);
            ASSERT_EQ(t.b, 1.0f);
        } else {
            ASSERT_FLOAT_EQ(t.r, std::pow(t.g, 0.4f));
            ASSERT_FLOAT_EQ(t.b, std::pow(t.g, 2.5f));
        }
    }
    EXPECT_GT(black + white, 0);  // the contrast drives some texels past both ends
}

TEST(CellTexture, DistancesWrapAcrossTheEdges) {
    ScopedStore textures;
    const int slot = textures.Add(6);  // 64 x 64
    Srand(1304077);                    // one point at (61.59, 31.05)
    GenerateCellTexture(&textures.store, slot, 1, kWhite, false);
    // The point's own texel is at distance 0.
    EXPECT_EQ(textures.At(slot, 31, 61).r, 0.0f);
    // Column 0 is 3 texels away across the right edge, as column 58 is inside.
    EXPECT_EQ(textures.At(slot, 31, 0).r, textures.At(slot, 31, 58).r);
    EXPECT_LT(textures.At(slot, 31, 0).r, 0.1f);
    // Column 29 lies about 32 columns from the point either way round, which is the farthest a
    // wrapping distance can be, so it is bright.
    EXPECT_GT(textures.At(slot, 31, 29).r, 0.6f);
}

TEST(CellTexture, InversionPutsBrightSpotsOnThePoints) {
    ScopedStore textures;
    const int slot = textures.Add(6);
    Srand(1304077);
    GenerateCellTexture(&textures.store, slot, 1, {0.5f, 1.0f, 2.0f, 1.0f}, true);
    // At the point the inverted value is 1, so each channel takes the colour's own value (up to
    // 1).
    const Texel& spot = textures.At(slot, 31, 61);
    EXPECT_EQ(spot.r, 0.5f);
    EXPECT_EQ(spot.g, 1.0f);
    EXPECT_EQ(spot.b, 1.0f);  // clamped
    EXPECT_EQ(spot.a, 1.0f);
}

TEST(CellTexture, AFlatFieldGivesZeroInsteadOfDividingByZero) {
    struct Case {
        int points;
        int exponent;
        bool invert;
        float expected;
    };
    // No points, a negative count or a single texel leaves a field with no spread. g must come out
    // 0, or 1 when inverted, with no NaN from a division.
    const Case cases[] = {
        {0, 4, false, 0.0f},   // no points: every distance is 16^3
        {-3, 4, true, 1.0f},
        {5, 0, false, 0.0f},   // one texel
    };
    for (const Case& c : cases) {
        ScopedStore textures;
        const int slot = textures.Add(c.exponent);
        GenerateCellTexture(&textures.store, slot, c.points, kWhite, c.invert);
        const int size = textures[slot]->size;
        for (int i = 0; i < size * size; ++i) ASSERT_EQ(textures[slot]->texels[i].g, c.expected) << c.points;
    }
}

TEST(BlendTextures, WeightsCopyAverageOrMix) {
    struct Case {
        float weight;
        Texel expected;
    };
    // Each channel becomes w x source + (1 - w) x destination. For w = 0.25, g = 0.25 x 0.25 +
    // 0.75 x 1 = 0.8125. All the values are exact in binary, so EXPECT_EQ fits.
    const Case cases[] = {
        {1.0f, {0.5f, 0.25f, 1.0f, 0.0f}},
        {0.5f, {0.25f, 0.625f, 0.75f, 0.5f}},
        {0.25f, {0.125f, 0.8125f, 0.625f, 0.75f}},
        {0.0f, {0.0f, 1.0f, 0.5f, 1.0f}},
    };
    for (const Case& c : cases) {
        ScopedStore textures;
        const int destination = textures.Add(1);
        const int source = textures.Add(1);
        for (int i = 0; i < 4; ++i) {
            textures[destination]->texels[i] = {0.0f, 1.0f, 0.5f, 1.0f};
            textures[source]->texels[i] = {0.5f, 0.25f, 1.0f, 0.0f};
        }
        ASSERT_TRUE(BlendTextures(&textures.store, destination, source, c.weight, false));
        // Texel 3 is the last one of the 2 x 2 texture, and all four texels were set alike.
        const Texel& t = textures[destination]->texels[3];
        EXPECT_EQ(t.r, c.expected.r) << c.weight;
        EXPECT_EQ(t.g, c.expected.g) << c.weight;
        EXPECT_EQ(t.b, c.expected.b) << c.weight;
        EXPECT_EQ(t.a, c.expected.a) << c.weight;
    }
}

// The sizes are 4 x 4 against 8 x 8. The destination's zeroed texels must survive the refusal.
TEST(BlendTextures, RefusesDifferentSizesAndChangesNothing) {
    ScopedStore textures;
    const int destination = textures.Add(2);
    const int source = textures.Add(3);
    textures[source]->texels[0] = {1.0f, 1.0f, 1.0f, 1.0f};
    EXPECT_FALSE(BlendTextures(&textures.store, destination, source, 1.0f, false));
    EXPECT_EQ(textures.At(destination, 0, 0).r, 0.0f);
}

class TextureGl : public GlTest {};

std::vector<float> ReadBoundTexture(int size) {
    // Four floats per texel, in RGBA order, the same layout as Texel, which the comparison reads
    // as plain floats.
    std::vector<float> image(static_cast<std::size_t>(size) * size * 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, image.data());
    return image;
}

TEST_F(TextureGl, TheBlendedEnvironmentIsUploadedAgain) {
    ScopedStore textures;
    BuildNoiseTables();
    const int environment = textures.Add(kIntroExponent);
    GenerateCellTexture(&textures.store, environment, 40, kWhite, true);
    // The name is made before the blend. Passing true to the blend must upload again into this
    // same name, which the later bind shows.
    const GLuint name = CreateGlTexture(textures[environment]);
    const int work = textures.Add(kIntroExponent);
    GenerateNoiseTexture(&textures.store, work, 4.0f, 0.6f, 0.5f, 2.5f);
    ASSERT_TRUE(BlendTextures(&textures.store, environment, work, 0.5f, true));

    glBindTexture(GL_TEXTURE_2D, 0);
    ASSERT_TRUE(BindTexture(textures[environment]));
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), name);
    const std::vector<float> image = ReadBoundTexture(128);
    const auto* texels = reinterpret_cast<const float*>(textures[environment]->texels);
    // The tolerance is half of 1/255, which allows for a texture held with 8 bits per channel.
    for (std::size_t i = 0; i < image.size(); ++i) ASSERT_NEAR(image[i], texels[i], 0.5f / 255 + 1e-6f) << i;

    const GLenum parameters[][2] = {{GL_TEXTURE_WRAP_S, GL_REPEAT},
                                    {GL_TEXTURE_WRAP_T, GL_REPEAT},
                                    {GL_TEXTURE_MAG_FILTER, GL_LINEAR},
                                    {GL_TEXTURE_MIN_FILTER, GL_LINEAR}};
    for (const auto& p : parameters) {
        GLint value = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, p[0], &value);
        EXPECT_EQ(static_cast<GLenum>(value), p[1]);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TextureGl, ATextureWithoutTexelsGetsANameButNoImage) {
    ScopedStore textures;
    const int slot = AddTexture(&textures.store);
    // BindTexture fails until the texture has a GL name. After CreateGlTexture it succeeds even
    // without texels, and the level-0 width of 0 shows no image was given.
    EXPECT_FALSE(BindTexture(textures[slot]));
    const GLuint name = CreateGlTexture(textures[slot]);
    EXPECT_NE(name, 0u);
    EXPECT_TRUE(textures[slot]->hasGlName);
    ASSERT_TRUE(BindTexture(textures[slot]));
    GLint width = -1;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(width, 0);
}

TEST_F(TextureGl, ReleaseDeletesTheNamesWhileAContextIsCurrent) {
    ScopedStore textures;
    const int slot = textures.Add(2);
    const GLuint name = CreateGlTexture(textures[slot]);
    ASSERT_EQ(glIsTexture(name), GL_TRUE);
    ReleaseTextures(&textures.store);
    EXPECT_EQ(glIsTexture(name), GL_FALSE);
}

TEST_F(TextureGl, ReleaseAfterTheContextIsGoneOnlyFreesTheTexels) {
    ScopedStore textures;
    CreateGlTexture(textures[textures.Add(2)]);
    // Detaching the context leaves ReleaseTextures with no current context. It must still free the
    // texels and reset the count.
    wglMakeCurrent(nullptr, nullptr);
    ReleaseTextures(&textures.store);
    EXPECT_EQ(textures.store.count, 0u);
}

TEST_F(TextureGl, TheImageTextureHoldsTheOpaqueEmblem) {
    // CreateImageTexture leaves the new texture bound. Its pixels must match ImagePixels() byte
    // for byte, and every pixel is opaque grey, with r = g = b.
    const GLuint name = CreateImageTexture();
    ASSERT_NE(name, 0u);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), name);
    std::vector<std::uint8_t> image(kImageSize * kImageSize * 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.data());
    EXPECT_EQ(std::memcmp(image.data(), ImagePixels(), image.size()), 0);
    int ink = 0;
    int paper = 0;
    for (std::size_t i = 0; i < image.size(); i += 4) {
        ASSERT_EQ(image[i + 3], 255);
        ASSERT_TRUE(image[i] == image[i + 1] && image[i] == image[i + 2]);
        if (image[i] == 0) ++ink;
        if (image[i] == 255) ++paper;
    }
    EXPECT_EQ(ink + paper, kImageSize * kImageSize);  // line art: only black and white
    EXPECT_GT(ink, 600);
    EXPECT_GT(paper, 2000);
    // No store owns this name, so the test deletes it itself.
    glDeleteTextures(1, &name);
}

}  // namespace
