#include "started_intro.h"

#include <algorithm>
#include <cmath>

#include "gl_feedback.h"
#include "intro/effects/cameras.h"
#include "intro/effects/effects.h"
#include "intro/texture_store.h"

namespace {

constexpr double kHalfWidth = 8.0;   // eye units across half the window
constexpr double kHalfDepth = 20.0;
constexpr float kStraightTime = 1.5f;
constexpr float kMostCurledTime = 1.5f + 1.5f * float(M_PI);  // a turn of 45 degrees per link

class SphereChainsTest : public StartedIntroTest {
protected:
    // A parallel camera, so that window coordinates map back to eye space.
    static void SetParallelCamera() {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-kHalfWidth, kHalfWidth, -kHalfWidth * 0.75, kHalfWidth * 0.75, -kHalfDepth, kHalfDepth);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }

    // The largest distance of a drawn corner from the middle of all of them:
    // about the length of a chain.
    static double StarReach(float t) {
        SetParallelCamera();
        const Feedback feedback = CaptureFeedback([t] { DrawSphereChains(t, 1.0f); });
        EXPECT_FALSE(feedback.overflowed);
        std::vector<std::array<double, 3>> corners;
        const double pixels = kTestWidth / (2 * kHalfWidth);
        for (const auto& polygon : feedback.polygons) {
            for (const FeedbackVertex& v : polygon) {
                corners.push_back({v[0] / pixels, v[1] / pixels, (1.0 - 2.0 * v[2]) * kHalfDepth});
            }
        }
        if (corners.empty()) return 0.0;
        std::array<double, 3> middle = {};
        for (const auto& c : corners) {
            for (int k = 0; k < 3; ++k) middle[k] += c[k] / double(corners.size());
        }
        double reach = 0.0;
        for (const auto& c : corners) {
            reach = std::max(reach, std::hypot(c[0] - middle[0], c[1] - middle[1], c[2] - middle[2]));
        }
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
