// A glowing ball: nested additive sphere shells circled by 64 flare arcs.
#pragma once

#include <GL/glu.h>

constexpr int kFlareCount = 64;

struct FlareTable {
    float phase[kFlareCount];      // radians
    float speed[kFlareCount];      // 0.5 .. 1.5
    float tumble[kFlareCount][3];  // degrees per (0.5 s of intro time)
    float orbitRadius;
    GLUquadric* quadric;
};

struct GlowSphereParams {
    float x, y, z;
    float t;
    float r, g, b, a;
    float size;
    float orbitRadius;
    int shells;
};

extern FlareTable flareTable;

// Reseeds the generator with 1975 and fills the table.
void InitFlares();
void DrawGlowSphere(GlowSphereParams params);
void DrawFlareArc(const float position[3], float tumbleX, float tumbleY, float tumbleZ, float phase, float r,
                  float g, float b, float a);
void FreeFlares();
// The phase step and orbit radius of one DrawGlowSphere call, without drawing.
void AdvanceFlares(float orbitRadius);
