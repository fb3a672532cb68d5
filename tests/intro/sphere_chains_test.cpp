#include "started_intro.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "gl_feedback.h"
#include "parallel_camera.h"
#include "intro/effects/cameras.h"
#include "intro/effects/effects.h"
#include "intro/texture_store.h"

namespace {

constexpr float kStraightTime = 1.5f;
constexpr float kMostCurledTime = 1.5f + 1.5f * float(M_PI);  // a turn of 45 degrees per link

using Point = std::array<double, 3>;

double Distance(const Point& a, const Point& b) { return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]); }

struct ModelSphere {
    Point centre;
    double radius;
};

// The star's 90 spheres in eye space, placed as the chains' table says, but
// with chains 1 and 2 turning by firstPairTurn times the turn b (the table's
// is +1: against chains 3 to 6, which turn by -b).
std::vector<ModelSphere> ModelStar(float t, float firstPairTurn) {
    struct Chain {
        float step[3];
        float turnSign;
        float axis[3];
    };
    const Chain chains[] = {
        {{0, 0, -0.3f}, firstPairTurn, {1, 0, 0}}, {{0, 0, 0.3f}, firstPairTurn, {1, 0, 0}},
        {{0.3f, 0, 0}, -1, {0, 1, 0}},             {{-0.3f, 0, 0}, -1, {0, 1, 0}},
        {{0, 0.3f, 0}, -1, {0, 0, 1}},             {{0, -0.3f, 0}, -1, {0, 0, 1}},
    };
    const double sway = double(t);
    const float b = float(45.0 * std::sin(double((t - 1.5f) * 0.33333334f)));
    std::vector<ModelSphere> spheres;
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, -3.0f);
    glTranslatef(float(std::sin(std::cos(double(0.25f * t))) * 0.6666666666666666),
                 float(std::sin(std::sin(sway)) * 0.6666666666666666), float(std::sin(sway) - 0.5));
    glRotatef(float(15.0 * std::sin(sway)), 0.0f, 1.0f, 0.0f);
    glRotatef(float(40.0 * std::sin(std::cos(sway))), 1.0f, 0.0f, 0.0f);
    for (const Chain& chain : chains) {
        glPushMatrix();
        for (int link = 0; link < 15; ++link) {
            glTranslatef(chain.step[0], chain.step[1], chain.step[2]);
            glScalef(0.9f, 0.9f, 0.9f);
            glRotatef(chain.turnSign * b, chain.axis[0], chain.axis[1], chain.axis[2]);
            GLfloat m[16] = {};
            glGetFloatv(GL_MODELVIEW_MATRIX, m);
            spheres.push_back({{m[12], m[13], m[14]}, 0.3 * std::hypot(m[0], m[1], m[2])});
        }
        glPopMatrix();
    }
    glPopMatrix();
    return spheres;
}

// The share of the corners that lie on the surface of one of the spheres.
double ShareOnSpheres(const std::vector<Point>& corners, const std::vector<ModelSphere>& spheres) {
    constexpr double kOnSurface = 2e-3;  // eye units; a pixel is 0.025
    int on = 0;
    for (const Point& corner : corners) {
        for (const ModelSphere& sphere : spheres) {
            if (std::abs(Distance(corner, sphere.centre) - sphere.radius) < kOnSurface) {
                ++on;
                break;
            }
        }
    }
    return corners.empty() ? 0.0 : double(on) / double(corners.size());
}

class SphereChainsTest : public StartedIntroTest {
protected:
    // Every drawn corner of the star at time t, back in eye space.
    static std::vector<Point> DrawnCorners(float t) {
        SetParallelCamera();
        const Feedback feedback = CaptureFeedback([t] { DrawSphereChains(t, 1.0f); });
        EXPECT_FALSE(feedback.overflowed);
        std::vector<Point> corners;
        for (const auto& polygon : feedback.polygons) {
            for (const FeedbackVertex& v : polygon) corners.push_back(EyeFromWindow(v[0], v[1], v[2]));
        }
        return corners;
    }

    // The largest distance of a drawn corner from the middle of all of them:
    // about the length of a chain.
    static double StarReach(float t) {
        const std::vector<Point> corners = DrawnCorners(t);
        if (corners.empty()) return 0.0;
        Point middle = {};
        for (const Point& c : corners) {
            for (int k = 0; k < 3; ++k) middle[k] += c[k] / double(corners.size());
        }
        double reach = 0.0;
        for (const Point& c : corners) reach = std::max(reach, Distance(c, middle));
        return reach;
    }
};

TEST_F(SphereChainsTest, StateAfterwards) {
    SetPerspective45();
    glDisable(GL_BLEND);
    glDisable(GL_LIGHTING);
    glBlendFunc(GL_ONE, GL_ZERO);
    DrawSphereChains(2.0f, 0.25f);
    EXPECT_TRUE(Enabled(GL_LIGHTING));
    EXPECT_TRUE(Enabled(GL_BLEND));
    ExpectBlendFunction(GL_SRC_ALPHA, GL_ONE);
    EXPECT_FALSE(Enabled(GL_CULL_FACE));
    EXPECT_FALSE(Enabled(GL_TEXTURE_2D));
    EXPECT_FALSE(Enabled(GL_TEXTURE_GEN_S));
    EXPECT_FALSE(Enabled(GL_TEXTURE_GEN_T));
    GLint mode = 0;
    glGetTexGeniv(GL_S, GL_TEXTURE_GEN_MODE, &mode);
    EXPECT_EQ(mode, GL_SPHERE_MAP);
    ExpectColour(0.3f, 0.4f, 0.8f, 0.25f);
    ExpectModelviewIdentity();
    EXPECT_EQ(GLuint(BoundTexture()), GetTexture(&textureStore, introResources.environmentTexture)->glName);
    EXPECT_EQ(glGetError(), GL_NO_ERROR);
}

// Link k lies 0.3 (1 + 0.9 + ... + 0.9^(k-1)) out and has radius 0.3 x 0.9^k:
// a straight chain reaches about 2.44 from the centre.
TEST_F(SphereChainsTest, ChainsAreStraightAtOneAndAHalfSeconds) {
    const double straight = StarReach(kStraightTime);
    EXPECT_GT(straight, 2.3);
    EXPECT_LT(straight, 2.6);
    EXPECT_LT(StarReach(kMostCurledTime), straight - 0.5);
}

// Every drawn corner lies on a sphere of the table's star, and a star whose
// first two chains turned the same way as the other four would not fit: the
// turn's direction shows, not only its size.
TEST_F(SphereChainsTest, ChainsOneAndTwoTurnAgainstTheOtherFour) {
    for (float t : {kMostCurledTime, 3.0f, 12.0f}) {
        const std::vector<Point> corners = DrawnCorners(t);
        ASSERT_GT(corners.size(), 300u) << t;
        EXPECT_GT(ShareOnSpheres(corners, ModelStar(t, 1.0f)), 0.999) << t;
        EXPECT_LT(ShareOnSpheres(corners, ModelStar(t, -1.0f)), 0.9) << t;
    }
}

TEST_F(SphereChainsTest, WithoutQuadricOnlyTheStateIsSet) {
    GLUquadric* quadric = introResources.sphereQuadric;
    introResources.sphereQuadric = nullptr;
    SetParallelCamera();
    const Feedback feedback = CaptureFeedback([] { DrawSphereChains(3.0f, 1.0f); });
    introResources.sphereQuadric = quadric;
    EXPECT_TRUE(feedback.polygons.empty());
    EXPECT_TRUE(Enabled(GL_LIGHTING));
    ExpectModelviewIdentity();
    ExpectColour(0.3f, 0.4f, 0.8f, 1.0f);
}

}  // namespace
