/*
 * Checks the glowing-ball effect on a real context: the flare table that InitFlares seeds, the GL
 * state and phase step that DrawGlowSphere leaves behind, the shape of each flare arc, and the lit
 * pixels of a whole ball. The fixture builds the flares after the context exists and frees them
 * before the context goes. The geometry tests draw under a parallel camera with lighting off and
 * capture the lines GL would draw. Each captured window-space end is then turned back into eye
 * space and compared with the expected orbit.
 */
#include "gl_fixture.h"

#include <GL/glu.h>

#include <cmath>
#include <vector>

#include "gl_feedback.h"
#include "parallel_camera.h"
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
        // Centred at (0, 0, -8) on the view axis, which is what puts the ball at the middle of the
        // window in the pixel test.
        return GlowSphereParams{0.0f, 0.0f, -8.0f, t, 1.0f, 1.0f, 1.0f, a, 1.0f, 2.0f, shells};
    }

    // Plain colours under a parallel camera: what an arc is given is what
    // it draws, where it is given.
    static void SetFlatCamera() {
        SetParallelCamera();
        glDisable(GL_LIGHTING);
    }

    struct EyePoint {
        double x, y, z, alpha;
    };
    static EyePoint InEyeSpace(const LineEnd& end) {
        // Undoes the projection and viewport for one captured end to give its eye coordinates; the
        // alpha passes through unchanged.
        const auto eye = EyeFromWindow(end.x, end.y, end.depth);
        return {eye[0], eye[1], eye[2], end.alpha};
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
    // 320 is 64 flares times five draws each. InitFlares must reseed with 1975 and take exactly
    // this many, so the first Rand after it equals the 321st draw.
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
    // The expected alpha is a divided by the shell count: 1 / 12 for 12 shells and 0.3 / 2 = 0.15
    // for two. With no shells, the flares' own alpha of 0.7 is what remains.
    for (Case c : {Case{12, 1.0f, 1.0f / 12.0f}, Case{2, 0.3f, 0.15f}, Case{1, 0.5f, 0.5f}, Case{0, 0.7f, 0.7f}}) {
        SetPerspective45();
        // Depth test is on and colour material off beforehand, so the checks below show that
        // DrawGlowSphere changed both.
        glEnable(GL_DEPTH_TEST);
        glDisable(GL_COLOR_MATERIAL);
        const float phase0 = flareTable.phase[0];
        DrawGlowSphere(Ball(1.0f, c.alpha, c.shells));
        EXPECT_FLOAT_EQ(flareTable.orbitRadius, 2.0f);
        // One draw moves each phase on by that flare's speed times 0.005.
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

// One arc: 16 points from the head back along the orbit 1/16 radian apart,
// its opacity falling by a sixteenth of a at each, to a / 16 at the tail.
TEST_F(GlowSphereTest, AFlareArcIsASixteenPointTrailFadingFromItsHead) {
    SetFlatCamera();
    // With zero tumbles the orbit stays in the xy plane around position, so every point is
    // position plus radius 2 at some angle.
    flareTable.orbitRadius = 2.0f;
    const float position[3] = {1.0f, -0.5f, -4.0f};
    const float phase = 0.7f;
    const float alpha = 0.8f;
    const std::vector<LineSegment> lines =
        CaptureLines([&] { DrawFlareArc(position, 0.0f, 0.0f, 0.0f, phase, 1.0f, 0.5f, 0.25f, alpha); });
    ASSERT_EQ(lines.size(), 15u) << "a strip of 16 points";
    for (int i = 0; i < 16; ++i) {
        // Points 0 to 14 are the segments' starts, and the 16th point is the last segment's end.
        const EyePoint p = InEyeSpace(i < 15 ? lines[i][0] : lines[14][1]);
        const double back = 0.0625 * i;
        EXPECT_NEAR(p.x, 1.0 + 2.0 * std::cos(phase - back), 2e-3) << i;
        EXPECT_NEAR(p.y, -0.5 + 2.0 * std::sin(phase - back), 2e-3) << i;
        EXPECT_NEAR(p.z, -4.0, 2e-3) << i;
        // The opacity at point i is a - a i / 16. With a = 0.8, point 15 gets 0.8 - 0.75 = 0.05,
        // which is the a / 16 checked after the loop.
        EXPECT_NEAR(p.alpha, alpha - alpha * back, 1e-3) << i;
        if (i > 0 && i < 15) {
            // Each segment starts exactly where the one before it ended.
            EXPECT_EQ(lines[i - 1][1].x, lines[i][0].x) << "one unbroken strip";
        }
    }
    EXPECT_NEAR(InEyeSpace(lines[14][1]).alpha, alpha / 16, 1e-3);
}

// At t = 0 nothing has tumbled yet: all 64 orbits lie flat in the ball's xy
// plane, at the orbit radius around it; any later time tilts them.
TEST_F(GlowSphereTest, AtTimeZeroEveryOrbitLiesFlatAroundTheBall) {
    struct Case {
        float t;
        bool flat;
    };
    for (Case c : {Case{0.0f, true}, Case{1.0f, false}}) {
        SetFlatCamera();
        const GlowSphereParams ball{0.5f, 0.25f, -5.0f, c.t, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 2.0f, 0};
        const std::vector<LineSegment> lines = CaptureLines([&] { DrawGlowSphere(ball); });
        // With no shells only the flares are drawn: 15 segments for each of the kFlareCount arcs.
        ASSERT_EQ(lines.size(), std::size_t(kFlareCount) * 15) << c.t;
        double furthestFromPlane = 0.0;
        for (const LineSegment& line : lines) {
            for (const LineEnd& end : line) {
                const EyePoint p = InEyeSpace(end);
                // This is the distance from the ball's plane z = -5. At t = 0 every point must
                // also lie 2 from the centre (0.5, 0.25).
                const double off = std::abs(p.z + 5.0);
                furthestFromPlane = std::max(furthestFromPlane, off);
                if (c.flat) {
                    ASSERT_NEAR(std::hypot(p.x - 0.5, p.y - 0.25), 2.0, 2e-3) << c.t;
                }
            }
        }
        if (c.flat) {
            EXPECT_LT(furthestFromPlane, 2e-3);
        } else {
            EXPECT_GT(furthestFromPlane, 0.5);
        }
    }
}

TEST_F(GlowSphereTest, BallLightsTheMiddleOfTheWindow) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SetPerspective45();
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);  // no texture bound: shells in plain white
    DrawGlowSphere(Ball(0.0f, 1.0f, 12));
    // The window centre falls on the ball, while the pixel 5 rows down from the top-left corner
    // must stay black.
    const RgbaPixel centre = PixelAt(kTestWidth / 2, kTestHeight / 2);
    EXPECT_GT(centre.r, 200);
    const RgbaPixel corner = PixelAt(5, 5);
    EXPECT_EQ(corner.r, 0);
}

}  // namespace
