// A sphere of thick textured lines around the camera, seen through a very
// wide lens: a cage of lines sweeping past the viewer as it turns.
#include <windows.h>
#include <GL/gl.h>
#include <GL/glu.h>

#include "intro/effects/cameras.h"
#include "intro/effects/effects.h"
#include "intro/intro_resources.h"
#include "intro/texture_store.h"
#include "intro/viewport.h"

namespace {

constexpr float kLineWidth = 8.0f;     // pixels; left set for whoever draws lines next
constexpr float kWideLens = 140.0f;    // degrees
constexpr float kNormalLens = 45.0f;   // degrees
constexpr float kDomeScale = 2.0f;
constexpr double kDomeRadius = 1.3;    // 2.6 around the eye once scaled
constexpr int kDomeSlices = 24;
constexpr int kDomeStacks = 24;

}  // namespace

void DrawWireDome(const float (&rotation)[3], const float (&colour)[4]) {
    BindTexture(GetTexture(&textureStore, introResources.domeTexture));
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glLineWidth(ScaledPixels(kLineWidth));
    glPushMatrix();
    glLoadIdentity();
    SetPerspective(kWideLens);
    glScalef(kDomeScale, kDomeScale, kDomeScale);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glDepthMask(GL_FALSE);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);  // with the caller's blend function
    glRotatef(rotation[0], 1.0f, 0.0f, 0.0f);
    glRotatef(rotation[1], 0.0f, 1.0f, 0.0f);
    glRotatef(rotation[2], 0.0f, 0.0f, 1.0f);
    glColor4f(colour[0], colour[1], colour[2], colour[3]);
    if (introResources.sphereQuadric != nullptr) {
        gluSphere(introResources.sphereQuadric, kDomeRadius, kDomeSlices, kDomeStacks);
    }
    glDepthMask(GL_TRUE);
    glPopMatrix();
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    SetPerspective(kNormalLens);
}
