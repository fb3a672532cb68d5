/*
 * Checks the ripple grid. RippleTexCoord's displaced coordinates must stay close to an even
 * 12-step grid. DrawRippleGrid must leave the GL state as expected, return early for opacity that
 * is zero, negative or NaN, and rebuild rippleGridArrays only when rebuild is nonzero, reusing
 * them otherwise. The fixture uploads a texture whose rows 0 to 7 are red and the rest green, with
 * nearest filtering, so pixel colours show which half of the texture reached which part of the
 * window.
 */
#include "gl_fixture.h"

#include <cmath>
#include <algorithm>
#include <vector>

#include "intro/effects/effects.h"
#include "intro/effects/ripple_grid.h"
#include "intro/texture_store.h"

namespace {

// Builds parameters with 3.7 as the frequency that DrawRippleGrid passes to RippleTexCoord, which
// the built-sheet test repeats to predict coordinates; a is the opacity.
RippleGridParams Sheet(const StoredTexture* texture, int rebuild, float damping, float a) {
    return RippleGridParams{texture, 1.0f, 1.0f, rebuild, 3.7f, damping, 1.0f, 1.0f, 1.0f, a, 0.0f, 0.0f, 0.0f};
}

// Everything a call might touch, to see that a call changed nothing.
struct GlSnapshot {
    GLboolean enables[9];
    GLboolean depthMask;
    GLint texture;
    GLfloat colour[4];
    GLfloat modelview[16];
    GLfloat projection[16];
    GLint viewport[4];

    // Floats are compared exactly, so even a rounding change to a matrix or colour counts as a
    // difference.
    static GlSnapshot Take() {
        GlSnapshot s = {};
        const GLenum capabilities[] = {GL_LIGHTING, GL_DEPTH_TEST, GL_TEXTURE_2D, GL_BLEND, GL_TEXTURE_GEN_S,
                                       GL_TEXTURE_GEN_T, GL_CULL_FACE, GL_COLOR_MATERIAL, GL_VERTEX_ARRAY};
        for (int i = 0; i < 9; ++i) s.enables[i] = glIsEnabled(capabilities[i]);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &s.depthMask);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.texture);
        glGetFloatv(GL_CURRENT_COLOR, s.colour);
        glGetFloatv(GL_MODELVIEW_MATRIX, s.modelview);
        glGetFloatv(GL_PROJECTION_MATRIX, s.projection);
        glGetIntegerv(GL_VIEWPORT, s.viewport);
        return s;
    }
    bool operator==(const GlSnapshot& o) const {
        return std::equal(enables, enables + 9, o.enables) && depthMask == o.depthMask && texture == o.texture &&
               std::equal(colour, colour + 4, o.colour) && std::equal(modelview, modelview + 16, o.modelview) &&
               std::equal(projection, projection + 16, o.projection) && std::equal(viewport, viewport + 4, o.viewport);
    }
};

class RippleGridTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        // Skips the texture setup when the base fixture failed, for example with no GL context.
        if (HasFatalFailure()) return;
        // Memory rows 0..7 red (t below one half), rows 8..15 green.
        texture = GetTexture(&store, AddTexture(&store));
        ASSERT_TRUE(AllocateTexels(texture, 4));
        for (int y = 0; y < texture->size; ++y) {
            for (int x = 0; x < texture->size; ++x) {
                texture->texels[y * texture->size + x] = y < 8 ? Texel{1, 0, 0, 1} : Texel{0, 1, 0, 1};
            }
        }
        CreateGlTexture(texture);
        // Nearest filtering keeps the red and green boundary sharp, so the top and bottom pixels
        // are pure colours.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        // Unbinds the texture so each test starts with nothing bound.
        glBindTexture(GL_TEXTURE_2D, 0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    void TearDown() override {
        ReleaseTextures(&store);
        GlTest::TearDown();
    }

    TextureStore store;
    StoredTexture* texture = nullptr;
};

TEST(RippleTexCoordTest, StaysNearTheEvenGrid) {
    struct Case {
        float damping;
        float bound;
    };
    // The bound is 1/damping: 1/80 = 0.0125 and 1/50 = 0.02.
    for (Case c : {Case{80.0f, 0.0125f}, Case{50.0f, 0.02f}}) {
        for (float frequency : {0.0f, 0.3f, 1.7f, 12.34f, 97.8f, 195.6f}) {
            for (int k = 0; k <= 12; ++k) {
                const RippleTexCoordPair p = RippleTexCoord(k, -k, frequency, c.damping);
                EXPECT_LE(p.s, 1.0f);
                // s stays near k/12, and t near -k/12, since rows are passed negated.
                EXPECT_LE(std::fabs(p.s - k / 12.0f), c.bound + 1e-6f) << k << " at " << frequency;
                EXPECT_LE(std::fabs(p.t + k / 12.0f), c.bound + 1e-6f) << k << " at " << frequency;
            }
        }
    }
}

TEST(RippleTexCoordTest, ColumnTwelveIsClampedAtOne) {
    // sin(12 x 0.1) > 0 pushes s past 1; sin(12 x 0.3) < 0 keeps it below.
    EXPECT_EQ(RippleTexCoord(12, 0, 0.1f, 80.0f).s, 1.0f);
    EXPECT_LT(RippleTexCoord(12, 0, 0.3f, 80.0f).s, 1.0f);
    // No lower clamp, and the negated rows are never clamped.
    EXPECT_LT(RippleTexCoord(0, -12, 0.1f, 80.0f).t, -0.98f);
    // At row 0 with frequency 0, t is offset by the full 1/damping, here 1/80.
    EXPECT_FLOAT_EQ(RippleTexCoord(0, 0, 0.0f, 80.0f).t, 1.0f / 80.0f);
}

// A damping of 0 comes with every beat when it follows the time since the
// beat: the coordinates stay on the even grid instead of going infinite.
TEST(RippleTexCoordTest, VanishingDampingKeepsTheEvenGrid) {
    // A zero, negative zero or denormal damping gives exactly k times the float nearest 1/12,
    // never an infinite coordinate.
    for (float damping : {0.0f, -0.0f, 1e-45f}) {
        for (int k = 0; k <= 12; ++k) {
            const RippleTexCoordPair p = RippleTexCoord(k, -k, 2.5f, damping);
            EXPECT_EQ(p.s, float(k) * 0.083333336f) << damping;
            EXPECT_EQ(p.t, float(-k) * 0.083333336f) << damping;
        }
    }
    const RippleTexCoordPair p = RippleTexCoord(5, -5, NAN, 80.0f);
    EXPECT_TRUE(std::isfinite(p.s) && std::isfinite(p.t));
}

TEST_F(RippleGridTest, StateAfterwards) {
    glBlendFunc(GL_ONE, GL_ZERO);
    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_CULL_FACE);
    glTranslatef(1.0f, 2.0f, 3.0f);
    GLfloat modelview[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);

    // The state set above, which DrawRippleGrid must partly override and partly keep.
    RippleGridParams params = Sheet(texture, 1, 80.0f, 0.6f);
    params.r = 0.2f;
    DrawRippleGrid(params);
    GLboolean depthMask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    // Afterwards depth writes, lighting, depth test, texture generation, culling and both client
    // arrays are off. Texturing, blending and colour material are on. The current colour carries r
    // and a from the parameters.
    EXPECT_FALSE(depthMask);
    EXPECT_FALSE(Enabled(GL_LIGHTING));
    EXPECT_FALSE(Enabled(GL_DEPTH_TEST));
    EXPECT_TRUE(Enabled(GL_TEXTURE_2D));
    EXPECT_TRUE(Enabled(GL_BLEND));
    EXPECT_FALSE(Enabled(GL_TEXTURE_GEN_S));
    EXPECT_FALSE(Enabled(GL_TEXTURE_GEN_T));
    EXPECT_FALSE(Enabled(GL_CULL_FACE));
    EXPECT_TRUE(Enabled(GL_COLOR_MATERIAL));
    EXPECT_FALSE(Enabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(Enabled(GL_TEXTURE_COORD_ARRAY));
    GLint source = 0, destination = 0, bound = 0;
    glGetIntegerv(GL_BLEND_SRC, &source);
    glGetIntegerv(GL_BLEND_DST, &destination);
    EXPECT_EQ(source, GL_ONE) << "the caller's blend function stays";
    EXPECT_EQ(destination, GL_ZERO);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLuint(bound), texture->glName);
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[0], 0.2f);
    EXPECT_FLOAT_EQ(colour[3], 0.6f);
    GLfloat after[16], projection[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, after);
    // The modelview must come back bit for bit; DrawRippleGrid must restore it, not rebuild it.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(after[i], modelview[i]) << i;
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    EXPECT_FLOAT_EQ(projection[0], 2.0f / kTestWidth) << "the pixel projection stays";
    EXPECT_EQ(glGetError(), GL_NO_ERROR);

    // Without a texture of its own the one bound stays.
    glBindTexture(GL_TEXTURE_2D, 0);
    // A null texture draws with whatever is bound, here 0.
    DrawRippleGrid(Sheet(nullptr, 0, 80.0f, 1.0f));
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
}

TEST_F(RippleGridTest, NoOpacityTouchesNothing) {
    glEnable(GL_LIGHTING);
    glColor4f(0.1f, 0.2f, 0.3f, 0.4f);
    const GlSnapshot before = GlSnapshot::Take();
    // Zero, negative and NaN opacity must return before changing any state or drawing any pixel.
    for (float a : {0.0f, -0.5f, NAN}) {
        DrawRippleGrid(Sheet(texture, 1, 80.0f, a));
        EXPECT_TRUE(GlSnapshot::Take() == before) << a;
    }
    EXPECT_EQ(PixelAt(320, 240).r + PixelAt(320, 240).g, 0);
}

TEST_F(RippleGridTest, DrawsNothingBeforeTheFirstBuildThenTheBuiltSheet) {
    // A count of 0 marks arrays never built, so a draw without rebuild must put nothing on screen.
    rippleGridArrays.count = 0;
    DrawRippleGrid(Sheet(texture, 0, 80.0f, 1.0f));
    EXPECT_EQ(PixelAt(320, 240).r + PixelAt(320, 240).g, 0);

    // Damping 1e6 makes the ripple negligible. 576 = 12 × 12 cells × 4 corners.
    DrawRippleGrid(Sheet(texture, 1, 1e6f, 1.0f));
    ASSERT_EQ(rippleGridArrays.count, 576);
    for (int k = 0; k < 576; ++k) EXPECT_EQ(rippleGridArrays.indices[k], std::uint32_t(k));
    // Row j, column i: corners (i-1, j), (i, j), (i, j+1), (i-1, j+1).
    const int quad = 12 * 3 + 4;  // row 3, columns 4..5
    // Quad 40 starts at float 480 of positions. Corner 2 is (i, j+1) = (5, 4), so x = 640 × 5/12 ≈
    // 266.7 and y = 480 × 4/12 = 160.
    const float* position = &rippleGridArrays.positions[quad * 4 * 3];
    const float* coordinate = &rippleGridArrays.texCoords[quad * 4 * 2];
    EXPECT_FLOAT_EQ(position[2 * 3 + 0], 640.0f * 5 / 12);
    EXPECT_FLOAT_EQ(position[2 * 3 + 1], 480.0f * 4 / 12);
    const RippleTexCoordPair corner = RippleTexCoord(5, -4, 3.7f, 1e6f);
    EXPECT_EQ(coordinate[2 * 2 + 0], corner.s);
    EXPECT_EQ(coordinate[2 * 2 + 1], corner.t);
    // The last vertex is corner 3 of the last cell, (11, 12): x = 640 × 11/12 and y = 480.
    EXPECT_FLOAT_EQ(rippleGridArrays.positions[575 * 3 + 0], 640.0f * 11 / 12);
    EXPECT_FLOAT_EQ(rippleGridArrays.positions[575 * 3 + 1], 480.0f);

    // t runs from 0 at the top to -1 at the bottom: the upper half of the
    // window shows the texture's upper rows (green), the lower half red.
    const RgbaPixel top = PixelAt(320, 100);
    const RgbaPixel bottom = PixelAt(320, 380);
    EXPECT_EQ(top.g, 255);
    EXPECT_EQ(top.r, 0);
    EXPECT_EQ(bottom.r, 255);
    EXPECT_EQ(bottom.g, 0);

    // Without a rebuild, the same arrays are drawn at the call's offset.
    glClear(GL_COLOR_BUFFER_BIT);
    RippleGridParams shifted = Sheet(texture, 0, 80.0f, 1.0f);
    // Shifting the stored sheet 320 pixels right leaves the left part of the window black and puts
    // green at x = 500.
    shifted.offsetX = 320.0f;
    DrawRippleGrid(shifted);
    EXPECT_EQ(rippleGridArrays.count, 576);
    EXPECT_EQ(PixelAt(100, 100).g, 0);
    EXPECT_EQ(PixelAt(500, 100).g, 255);
}

TEST_F(RippleGridTest, EmptyWindowBuildsAnEmptySheet) {
    // With a zero-size window, every position collapses to 0 while the texture coordinates must
    // stay finite.
    ViewportSize = {0, 0};
    DrawRippleGrid(Sheet(texture, 1, 0.0f, 1.0f));
    ASSERT_EQ(rippleGridArrays.count, 576);
    for (int k = 0; k < 576 * 3; ++k) EXPECT_EQ(rippleGridArrays.positions[k], 0.0f);
    for (int k = 0; k < 576 * 2; ++k) EXPECT_TRUE(std::isfinite(rippleGridArrays.texCoords[k]));
    // Clears any error flag left by the zero-size draw.
    glGetError();
}

}  // namespace
