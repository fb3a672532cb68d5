#include "gl_fixture.h"

#include <cmath>

#include "gl_feedback.h"
#include "intro/effects/effects.h"
#include "intro/effects/knot_tube.h"

namespace {

constexpr float kThickness = 1.5f;
constexpr float kRingRadius = 5.0f;
constexpr double kHalfView = 10.0;  // the whole knot lies within +-8 in x and y, +-3 in z

class KnotTubeTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-kHalfView, kHalfView, -kHalfView, kHalfView, -kHalfView, kHalfView);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }

    static FeedbackVertex ToWindow(KnotPoint p) {
        return {float((p.x + kHalfView) / (2 * kHalfView) * kTestWidth),
                float((p.y + kHalfView) / (2 * kHalfView) * kTestHeight), 0.0f};
    }
};

TEST_F(KnotTubeTest, StateAfterwards) {
    glDisable(GL_CULL_FACE);
    glCullFace(GL_FRONT);
    DrawKnot(kThickness, kRingRadius);
    EXPECT_TRUE(Enabled(GL_LIGHTING));
    EXPECT_TRUE(Enabled(GL_CULL_FACE));
    EXPECT_TRUE(Enabled(GL_BLEND));
    EXPECT_FALSE(Enabled(GL_TEXTURE_2D));
    EXPECT_TRUE(Enabled(GL_TEXTURE_GEN_S));
    EXPECT_TRUE(Enabled(GL_TEXTURE_GEN_T));
    GLint value[2] = {};
    glGetIntegerv(GL_CULL_FACE_MODE, value);
    EXPECT_EQ(value[0], GL_BACK);
    glGetIntegerv(GL_POLYGON_MODE, value);
    EXPECT_EQ(value[0], GL_FILL);
    EXPECT_EQ(value[1], GL_FILL);
    for (GLenum coordinate : {GL_S, GL_T}) {
        glGetTexGeniv(coordinate, GL_TEXTURE_GEN_MODE, value);
        EXPECT_EQ(value[0], GL_SPHERE_MAP);
    }
    GLfloat pointSize = 0.0f, colour[4] = {};
    glGetFloatv(GL_POINT_SIZE, &pointSize);
    EXPECT_EQ(pointSize, 2.0f);
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[0], 1.0f);
    EXPECT_FLOAT_EQ(colour[3], 0.2f);
    EXPECT_EQ(glGetError(), GL_NO_ERROR);
}

// 19 bands x 181 rings of quads in the shell pass (a quad may come back
// whole or as two triangles), the first at tube and knot angle 0; the point
// pass follows as points.
TEST_F(KnotTubeTest, ShellPassDrawsEveryQuad) {
    const Feedback feedback = CaptureFeedback([] { DrawKnot(kThickness, kRingRadius); });
    ASSERT_FALSE(feedback.overflowed);
    std::size_t corners = 0;
    for (const auto& polygon : feedback.polygons) corners += polygon.size();
    const std::size_t polygons = feedback.polygons.size();
    EXPECT_EQ(kKnotQuadsPerPass, 3439);
    EXPECT_TRUE((polygons == 3439 && corners == 4 * 3439) || (polygons == 2 * 3439 && corners == 6 * 3439))
        << polygons << " polygons, " << corners << " corners";
    EXPECT_GT(feedback.points, 0);

    const FeedbackVertex first = ToWindow(KnotSurfacePoint(kThickness, kRingRadius, 0, 0));
    bool found = false;
    for (const FeedbackVertex& v : feedback.polygons.front()) {
        found = found || (std::fabs(v[0] - first[0]) < 0.01f && std::fabs(v[1] - first[1]) < 0.01f);
    }
    EXPECT_TRUE(found);
}

// The point pass grows the tube by 0.01 for itself only.
TEST_F(KnotTubeTest, RepeatedCallsDrawTheSame) {
    const Feedback first = CaptureFeedback([] { DrawKnot(kThickness, kRingRadius); });
    const Feedback second = CaptureFeedback([] { DrawKnot(kThickness, kRingRadius); });
    EXPECT_EQ(first.points, second.points);
    EXPECT_TRUE(first.polygons == second.polygons);
}

TEST(KnotSurfaceTest, PointsAndTheSeam) {
    // u = 0, a = 0: the ring's outer edge, turned by the 3.142 offset.
    const KnotPoint p = KnotSurfacePoint(kThickness, kRingRadius, 0, 0);
    const double e = -3.142;
    EXPECT_FLOAT_EQ(p.x, float(kRingRadius + kThickness + kThickness * std::cos(e)));
    EXPECT_EQ(p.y, 0.0f);
    EXPECT_FLOAT_EQ(p.z, float(kThickness * std::sin(e)));

    // 360 degrees with pi as 3.142 is 6.284 radians: the last band lies
    // slightly off the first.
    for (int u : {0, 20, 1000, 2160, 3600, 3620}) {
        const KnotPoint a0 = KnotSurfacePoint(kThickness, kRingRadius, 0, u);
        const KnotPoint a360 = KnotSurfacePoint(kThickness, kRingRadius, 360, u);
        const double gap = std::hypot(a360.x - a0.x, a360.y - a0.y, a360.z - a0.z);
        EXPECT_GT(gap, 0.0) << u;
        EXPECT_LT(gap, kThickness * 0.002) << u;
    }
}

}  // namespace
