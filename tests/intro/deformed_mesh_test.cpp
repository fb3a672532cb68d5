/*
 * Runs the deformed mesh effect on a started intro. Checks the GL state it leaves behind, that it
 * draws only in the middle, how a trigger sets coefficient targets that glide, and that it draws
 * nothing once the mesh arrays are freed. morphMesh and textureStore are shared intro state that
 * the fixture provides.
 */
#include "started_intro.h"

#include "intro/effects/cameras.h"
#include "intro/effects/effects.h"
#include "intro/mesh.h"
#include "intro/texture_store.h"

namespace {

// The coefficients morphMesh holds before any positive trigger.
constexpr float kInitialCoefficients[kMeshCoefficients] = {4, 2, 3, 4, 3, 3, 3, 2};

class DeformedMeshTest : public StartedIntroTest {
protected:
    // What the scene sets before the mesh: texturing with sphere mapping.
    static void PrepareScene() {
        SetPerspective45();
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_TEXTURE_GEN_S);
        glEnable(GL_TEXTURE_GEN_T);
    }

    static void ExpectCoefficients(const float (&expected)[kMeshCoefficients]) {
        for (int k = 0; k < kMeshCoefficients; ++k) EXPECT_FLOAT_EQ(morphMesh.coefficients[k], expected[k]) << k;
    }
};

TEST_F(DeformedMeshTest, StateAfterwards) {
    struct Case {
        float blendSwitch;
        bool blend;
    };
    // Blending ends enabled for any switch other than exactly 1.0, even 1.0000001. Each case
    // starts with the blend state opposite to the expected one, so the draw itself must set it.
    for (Case c : {Case{1.0f, false}, Case{0.5f, true}, Case{1.0000001f, true}}) {
        PrepareScene();
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_COLOR_MATERIAL);
        glBlendFunc(GL_ONE, GL_ZERO);
        if (c.blend) {
            glDisable(GL_BLEND);
        } else {
            glEnable(GL_BLEND);
        }
        DrawDeformedMesh(1.0f, 7, c.blendSwitch, 10);
        EXPECT_EQ(Enabled(GL_BLEND), c.blend) << c.blendSwitch;
        ExpectBlendFunction(GL_SRC_ALPHA, GL_ONE);
        EXPECT_TRUE(Enabled(GL_DEPTH_TEST));
        EXPECT_TRUE(Enabled(GL_COLOR_MATERIAL));
        EXPECT_FALSE(Enabled(GL_TEXTURE_GEN_S));
        EXPECT_FALSE(Enabled(GL_TEXTURE_GEN_T));
        EXPECT_FALSE(Enabled(GL_VERTEX_ARRAY));
        EXPECT_FALSE(Enabled(GL_NORMAL_ARRAY));
        GLint mode = 0;
        // The texture coordinates are still generated as a sphere map, although generation is
        // switched off.
        glGetTexGeniv(GL_T, GL_TEXTURE_GEN_MODE, &mode);
        EXPECT_EQ(mode, GL_SPHERE_MAP);
        ExpectColour(0.8f, 0.8f, 1.0f, 1.0f);
        ExpectModelviewIdentity();
        EXPECT_EQ(GLuint(BoundTexture()), GetTexture(&textureStore, introResources.environmentTexture)->glName);
        EXPECT_EQ(glGetError(), GL_NO_ERROR);
    }
}

TEST_F(DeformedMeshTest, DrawsTheShapeInTheMiddle) {
    ClearToBlack();
    PrepareScene();
    DrawDeformedMesh(0.0f, 0, 1.0f, 10);
    const RgbaPixel middle = PixelAt(kTestWidth / 2, kTestHeight / 2);
    EXPECT_GT(middle.r + middle.g + middle.b, 0);
    const RgbaPixel corner = PixelAt(5, 5);
    EXPECT_EQ(corner.r + corner.g + corner.b, 0);
}

// Trigger 0 or below never asks for the targets; the first positive trigger
// asks once, and the frequencies glide 0.01 per drawn frame.
TEST_F(DeformedMeshTest, TriggerRequestsTheTargetsOnce) {
    for (int trigger : {0, -3}) {
        UpdateDeformedMesh(trigger);
        DrawDeformedMesh(0.5f, trigger, 1.0f, 10);
        EXPECT_FALSE(morphMesh.coefficientsSet);
        ExpectCoefficients(kInitialCoefficients);
    }
    // The first positive trigger sets targets, and the draw glides one step of 0.01. Coefficient 0
    // goes from 4 towards 3, reaching 3.99, and coefficient 2 goes from 3 towards 2, reaching
    // 2.99.
    DrawDeformedMesh(0.5f, 7, 1.0f, 10);
    EXPECT_TRUE(morphMesh.coefficientsSet);
    ExpectCoefficients({3.99f, 2, 2.99f, 4, 3, 3, 3, 2});
    EXPECT_EQ(morphMesh.coefficientTargets[0], 3.0f);
    EXPECT_EQ(morphMesh.coefficientTargets[2], 2.0f);
    EXPECT_EQ(morphMesh.coefficientTargets[4], 0.0f) << "equal to its value: cleared at once";
    // An update without a draw also glides a step, from 3.99 to 3.98.
    UpdateDeformedMesh(8);
    ExpectCoefficients({3.98f, 2, 2.98f, 4, 3, 3, 3, 2});

    // Once set, a later trigger asks for nothing again.
    for (float& target : morphMesh.coefficientTargets) target = 0.0f;
    // A zero target means no glide, so the coefficients stay at 3.98 and 2.98.
    UpdateDeformedMesh(8);
    for (float target : morphMesh.coefficientTargets) EXPECT_EQ(target, 0.0f);
    ExpectCoefficients({3.98f, 2, 2.98f, 4, 3, 3, 3, 2});
}

TEST_F(DeformedMeshTest, WithoutMeshArraysNothingIsDrawn) {
    // With the arrays freed the draw adds no pixels, but it must still switch texture generation
    // off and raise no GL error.
    FreeMorphMesh(&morphMesh);
    ClearToBlack();
    PrepareScene();
    DrawDeformedMesh(0.0f, 1, 1.0f, 10);
    const RgbaPixel middle = PixelAt(kTestWidth / 2, kTestHeight / 2);
    EXPECT_EQ(middle.r + middle.g + middle.b, 0);
    EXPECT_FALSE(Enabled(GL_TEXTURE_GEN_S));
    EXPECT_EQ(glGetError(), GL_NO_ERROR);
}

}  // namespace
