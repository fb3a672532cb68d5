#include "gl_fixture.h"

#include <GL/glu.h>

#include "intro/effects/cameras.h"
#include "intro/effects/glow_sphere.h"
#include "intro/random.h"

namespace {

class GlowSphereTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        InitFlares();
    }
    void TearDown() override {
        FreeFlares();
        GlTest::TearDown();
    }

    static GlowSphereParams Ball(float t, float a, int shells) {
        return GlowSphereParams{0.0f, 0.0f, -8.0f, t, 1.0f, 1.0f, 1.0f, a, 1.0f, 2.0f, shells};
    }
};

// The first draws after the reseed, in the order phase, speed, three tumbles.
TEST_F(GlowSphereTest, FlareTableStartsFromTheSeed1975Sequence) {
    EXPECT_FLOAT_EQ(flareTable.phase[0], 1.24409652f);
    EXPECT_FLOAT_EQ(flareTable.speed[0], 0.56585896f);
    EXPECT_FLOAT_EQ(flareTable.tumble[0][0], 130.082092f);
    EXPECT_FLOAT_EQ(flareTable.tumble[0][1], 152.505875f);
    EXPECT_FLOAT_EQ(flareTable.tumble[0][2], 342.904755f);
    EXPECT_FLOAT_EQ(flareTable.phase[1], 0.205559701f);
    EXPECT_FLOAT_EQ(flareTable.orbitRadius, 2.5f);
    EXPECT_NE(flareTable.quadric, nullptr);
    for (int i = 0; i < kFlareCount; ++i) {
        EXPECT_GE(flareTable.speed[i], 0.5f);
        EXPECT_LE(flareTable.speed[i], 1.5f);
    }
    // Exactly 320 draws: the generator continues right after them.
    Srand(1975);
    for (int i = 0; i < 320; ++i) Rand();
    const int next = Rand();
    InitFlares();
    EXPECT_EQ(Rand(), next);
}

TEST_F(GlowSphereTest, StateAfterwardsAndPhaseSteps) {
    struct Case {
        int shells;
        float alpha;
        float colourAlphaAfter;  // the last shell's, or the flares' without shells
    };
    for (Case c : {Case{12, 1.0f, 1.0f / 12.0f}, Case{2, 0.3f, 0.15f}, Case{1, 0.5f, 0.5f}, Case{0, 0.7f, 0.7f}}) {
        SetPerspective45();
        glEnable(GL_DEPTH_TEST);
        glDisable(GL_COLOR_MATERIAL);
        const float phase0 = flareTable.phase[0];
        DrawGlowSphere(Ball(1.0f, c.alpha, c.shells));
        EXPECT_FLOAT_EQ(flareTable.orbitRadius, 2.0f);
        EXPECT_FLOAT_EQ(flareTable.phase[0], phase0 + flareTable.speed[0] * 0.005f);
        EXPECT_FALSE(Enabled(GL_DEPTH_TEST));
        GLboolean depthMask = GL_FALSE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
        EXPECT_TRUE(depthMask);
        EXPECT_TRUE(Enabled(GL_BLEND));
        GLint source = 0, destination = 0;
        glGetIntegerv(GL_BLEND_SRC, &source);
        glGetIntegerv(GL_BLEND_DST, &destination);
        EXPECT_EQ(source, GL_SRC_ALPHA);
        EXPECT_EQ(destination, GL_ONE);
        EXPECT_TRUE(Enabled(GL_TEXTURE_2D));
        EXPECT_TRUE(Enabled(GL_COLOR_MATERIAL));
        GLfloat lineWidth = 0.0f;
        glGetFloatv(GL_LINE_WIDTH, &lineWidth);
        EXPECT_EQ(lineWidth, 1.0f);
        GLfloat colour[4] = {};
        glGetFloatv(GL_CURRENT_COLOR, colour);
        EXPECT_NEAR(colour[3], c.colourAlphaAfter, 1e-6) << c.shells << " shells";
        EXPECT_EQ(glGetError(), GL_NO_ERROR);
    }
}

TEST_F(GlowSphereTest, BallLightsTheMiddleOfTheWindow) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SetPerspective45();
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);  // no texture bound: shells in plain white
    DrawGlowSphere(Ball(0.0f, 1.0f, 12));
    const RgbaPixel centre = PixelAt(kTestWidth / 2, kTestHeight / 2);
    EXPECT_GT(centre.r, 200);
    const RgbaPixel corner = PixelAt(5, 5);
    EXPECT_EQ(corner.r, 0);
}

}  // namespace
