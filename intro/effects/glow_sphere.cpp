// A glowing ball of light: nested additive sphere shells, circled by 64
// comet-like flare arcs on slowly tumbling orbits.
#include "glow_sphere.h"

#include <GL/gl.h>

#include <cmath>

#include "intro/random.h"
#include "intro/viewport.h"

// Shared by InitFlares, which fills it, by AdvanceFlares and DrawGlowSphere, which step the
// phases, and by FreeFlares, which releases the quadric.
FlareTable flareTable;

namespace {

constexpr unsigned kFlareSeed = 1975;
constexpr float kRandScale = 3.0518509e-05f;  // 1/32767 in single precision
constexpr float kTwoPi = 6.2831855f;
constexpr float kFullTurn = 360.0f;           // degrees
constexpr float kInitialOrbitRadius = 2.5f;
constexpr float kPhaseStep = 0.005f;          // per ball drawn, not per second
constexpr float kTumbleRate = 0.5f;
constexpr int kArcPoints = 16;
constexpr float kArcSpacing = 0.0625f;        // radians between arc points
constexpr float kArcLineWidth = 3.0f;         // pixels
constexpr float kLineWidth = 1.0f;            // pixels, GL's default, left for whoever draws next
constexpr float kFirstShellScale = 1.6f;
constexpr float kShellScaleStep = 0.2f;
constexpr float kShellRadius = 0.4f;
constexpr int kShellSlices = 6;

float RandUnit() { return float(Rand()) * kRandScale; }

}  // namespace

void InitFlares() {
    Srand(kFlareSeed);
    for (int i = 0; i < kFlareCount; ++i) {
        flareTable.phase[i] = RandUnit() * kTwoPi;
        flareTable.speed[i] = RandUnit() + 0.5f;
        for (float& tumble : flareTable.tumble[i]) tumble = RandUnit() * kFullTurn;
    }
    // A second start-up in one process makes a new quadric, not a second one.
    FreeFlares();
    flareTable.quadric = gluNewQuadric();
    // If no quadric could be made, DrawGlowSphere skips the shells and draws only the arcs.
    if (flareTable.quadric != nullptr) {
        gluQuadricNormals(flareTable.quadric, GLU_SMOOTH);
        gluQuadricTexture(flareTable.quadric, GL_TRUE);
    }
    flareTable.orbitRadius = kInitialOrbitRadius;
}

// Point i of the strip lies 0.0625·i radians behind the phase, with alpha a·(1 − 0.0625·i). The
// last point, i = 15, trails by 0.9375 rad at alpha a/16.
void DrawFlareArc(const float position[3], float tumbleX, float tumbleY, float tumbleZ, float phase, float r,
                  float g, float b, float a) {
    // With depth writes and the depth test off, the arcs neither hide one another nor are hidden
    // by what is already drawn.
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glPushMatrix();
    glTranslatef(position[0], position[1], position[2]);
    glRotatef(tumbleX, 1.0f, 0.0f, 0.0f);
    glRotatef(tumbleY, 0.0f, 1.0f, 0.0f);
    glRotatef(tumbleZ, 0.0f, 0.0f, 1.0f);
    glDisable(GL_TEXTURE_2D);
    glLineWidth(ScaledPixels(kArcLineWidth));
    glBegin(GL_LINE_STRIP);
    const float radius = flareTable.orbitRadius;
    for (int i = 0; i < kArcPoints; ++i) {
        const float back = kArcSpacing * float(i);
        glColor4f(r, g, b, a - a * back);
        glVertex3f(radius * std::cos(phase - back), radius * std::sin(phase - back), 0.0f);
    }
    glEnd();
    glEnable(GL_TEXTURE_2D);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_COLOR_MATERIAL);
    const float colour[4] = {r, g, b, a};
    glColor4fv(colour);
    glPopMatrix();
    glLineWidth(ScaledPixels(kLineWidth));
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
}

void AdvanceFlares(float orbitRadius) {
    flareTable.orbitRadius = orbitRadius;
    // Steps the phases exactly as a DrawGlowSphere call would, so skipped frames keep later drawn
    // frames in step.
    for (int i = 0; i < kFlareCount; ++i) flareTable.phase[i] += flareTable.speed[i] * kPhaseStep;
}

void DrawGlowSphere(GlowSphereParams params) {
    flareTable.orbitRadius = params.orbitRadius;
    const float position[3] = {params.x, params.y, params.z};
    // Each tumble angle is 0.5·t times the flare's table entry. For example, at t = 2 an entry of
    // 90 turns that axis by 90 degrees.
    const float tumble = params.t * kTumbleRate;
    for (int i = 0; i < kFlareCount; ++i) {
        DrawFlareArc(position, tumble * flareTable.tumble[i][0], tumble * flareTable.tumble[i][1],
                     tumble * flareTable.tumble[i][2], flareTable.phase[i], params.r, params.g, params.b, params.a);
        // The phase moves by 0.005 × speed per call, whatever time has passed, so the arcs circle
        // faster at higher frame rates.
        flareTable.phase[i] += flareTable.speed[i] * kPhaseStep;
    }
    glPushMatrix();
    glTranslatef(params.x, params.y, params.z);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glEnable(GL_TEXTURE_2D);
    // Opacity falls linearly and the radius grows. With 4 shells and a = 1, opacities are 1, 0.75,
    // 0.5 and 0.25, and radii are size × 0.64, 0.72, 0.80 and 0.88.
    if (params.shells > 0 && flareTable.quadric != nullptr) {
        float opacity = params.a;
        float scale = kFirstShellScale;
        for (int shell = 0; shell < params.shells; ++shell) {
            glColor4f(1.0f, 1.0f, 1.0f, opacity);
            gluSphere(flareTable.quadric, params.size * kShellRadius * scale, kShellSlices, kShellSlices);
            opacity -= params.a / float(params.shells);
            scale += kShellScaleStep;
        }
    }
    glPopMatrix();
}

void FreeFlares() {
    if (flareTable.quadric != nullptr) gluDeleteQuadric(flareTable.quadric);
    flareTable.quadric = nullptr;
}
