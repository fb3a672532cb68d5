// A star of six curling chains of shrinking, sphere-mapped shiny spheres
// that sways and turns in front of the camera.
#include <windows.h>
#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

#include "effects.h"
#include "intro/intro_resources.h"
#include "intro/texture_store.h"

namespace {

constexpr int kChainLinks = 15;
constexpr float kLinkScale = 0.9f;
constexpr double kSphereRadius = 0.3;
constexpr int kSphereSlices = 5;
constexpr int kSphereStacks = 5;
constexpr float kLinkStep = 0.3f;
constexpr float kTurnAmplitude = 45.0f;   // degrees per link at most
constexpr float kStraightTime = 1.5f;     // seconds; the chains are straight here
constexpr float kTurnRate = 0.33333334f;  // 1/3 per second in single precision
constexpr double kSwayScale = 0.6666666666666666;
constexpr float kStarDistance = -3.0f;

struct Chain {
    float step[3];
    float turnSign;
    float axis[3];
};

// Chains 1 and 2 turn against the other four.
constexpr Chain kChains[] = {
    {{0.0f, 0.0f, -kLinkStep}, 1.0f, {1.0f, 0.0f, 0.0f}},
    {{0.0f, 0.0f, kLinkStep}, 1.0f, {1.0f, 0.0f, 0.0f}},
    {{kLinkStep, 0.0f, 0.0f}, -1.0f, {0.0f, 1.0f, 0.0f}},
    {{-kLinkStep, 0.0f, 0.0f}, -1.0f, {0.0f, 1.0f, 0.0f}},
    {{0.0f, kLinkStep, 0.0f}, -1.0f, {0.0f, 0.0f, 1.0f}},
    {{0.0f, -kLinkStep, 0.0f}, -1.0f, {0.0f, 0.0f, 1.0f}},
};

void PlaceStar(float t) {
    glTranslatef(0.0f, 0.0f, kStarDistance);
    const double sway = double(t);
    glTranslatef(float(std::sin(std::cos(double(0.25f * t))) * kSwayScale),
                 float(std::sin(std::sin(sway)) * kSwayScale), float(std::sin(sway) - 0.5));
    glRotatef(float(15.0 * std::sin(sway)), 0.0f, 1.0f, 0.0f);
    glRotatef(float(40.0 * std::sin(std::cos(sway))), 1.0f, 0.0f, 0.0f);
}

// Each link's step, scale and turn act in the frame the link before left.
void DrawChain(GLUquadric* quadric, const Chain& chain, float turn) {
    glPushMatrix();
    for (int link = 0; link < kChainLinks; ++link) {
        glTranslatef(chain.step[0], chain.step[1], chain.step[2]);
        glScalef(kLinkScale, kLinkScale, kLinkScale);
        glRotatef(chain.turnSign * turn, chain.axis[0], chain.axis[1], chain.axis[2]);
        gluSphere(quadric, kSphereRadius, kSphereSlices, kSphereStacks);
    }
    glPopMatrix();
}

}  // namespace

void DrawSphereChains(float t, float alpha) {
    glEnable(GL_TEXTURE_2D);
    BindTexture(GetTexture(&textureStore, introResources.environmentTexture));
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glEnable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glEnable(GL_LIGHTING);

    glPushMatrix();
    glColor4f(0.3f, 0.4f, 0.8f, alpha);
    GLUquadric* quadric = introResources.sphereQuadric;
    if (quadric != nullptr) {
        PlaceStar(t);
        const float turn = float(kTurnAmplitude * std::sin(double((t - kStraightTime) * kTurnRate)));
        for (const Chain& chain : kChains) DrawChain(quadric, chain, turn);
    }
    glPopMatrix();
    glDisable(GL_CULL_FACE);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
}
