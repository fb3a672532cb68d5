// The morphing mesh tumbling in front of the camera, shiny through the
// sphere-mapped environment texture, drawn from its vertex arrays.
#include <windows.h>
#include <GL/gl.h>

#include <cmath>

#include "effects.h"
#include "intro/intro_resources.h"
#include "intro/mesh.h"
#include "intro/texture_store.h"

namespace {

// The frequencies (entries 0, 2, 4, 6) the shape glides to once a scene
// with a positive trigger shows it; the exponents keep their values.
struct CoefficientTarget {
    int index;
    int value;
};
constexpr CoefficientTarget kTargets[] = {{0, 3}, {2, 2}, {4, 3}, {6, 3}};

constexpr float kMeshDistance = -8.0f;
constexpr float kOpaqueSwitch = 1.0f;       // exactly this draws the mesh solid
constexpr float kRollRate = 0.14285715f;    // 1/7 per second in single precision

}  // namespace

void UpdateDeformedMesh(int trigger) {
    if (trigger > 0 && !morphMesh.coefficientsSet) {
        for (CoefficientTarget target : kTargets) SetCoefficientTarget(&morphMesh, target.index, target.value);
        morphMesh.coefficientsSet = true;
    }
    DeformMorphMesh(&morphMesh);
}

void DrawDeformedMesh(float t, int trigger, float blendSwitch, int spare) {
    (void)spare;
    UpdateDeformedMesh(trigger);
    glEnable(GL_COLOR_MATERIAL);
    glColor4f(0.8f, 0.8f, 1.0f, 1.0f);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    if (blendSwitch != kOpaqueSwitch) {
        glEnable(GL_BLEND);
    } else {
        glDisable(GL_BLEND);
    }
    glPushMatrix();
    glTranslatef(0.0f, 0.0f, kMeshDistance);
    glRotatef(float(45.0 * std::sin(double(t))), 1.0f, 0.0f, 0.0f);
    glRotatef(float(90.0 * std::sin(double(0.2f * t))), 0.0f, 1.0f, 0.0f);
    glRotatef(float(180.0 * std::sin(double(kRollRate * t))), 0.0f, 0.0f, 1.0f);
    glEnable(GL_DEPTH_TEST);
    BindTexture(GetTexture(&textureStore, introResources.environmentTexture));
    DrawMeshArrays();
    glPopMatrix();
}

// Texture coordinates come from sphere mapping alone: the caller enables
// texturing and the generation, this turns the generation off again.
void DrawMeshArrays() {
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, morphMesh.positions);
    glNormalPointer(GL_FLOAT, 0, morphMesh.normals);
    glPushMatrix();
    glTexGenf(GL_S, GL_TEXTURE_GEN_MODE, float(GL_SPHERE_MAP));
    glTexGenf(GL_T, GL_TEXTURE_GEN_MODE, float(GL_SPHERE_MAP));
    // Without a mesh (never created, or its arrays could not be had) there is
    // nothing to read.
    if (morphMesh.positions != nullptr && morphMesh.normals != nullptr && morphMesh.indices != nullptr) {
        glDrawElements(GL_QUADS, kMeshVertices, GL_UNSIGNED_INT, morphMesh.indices);
    }
    glPopMatrix();
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
}
