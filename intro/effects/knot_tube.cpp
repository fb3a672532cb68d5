// A thick tube wound into a trefoil knot around a ring, drawn as a
// translucent sphere-mapped shell and then as a faint cloud of points just
// outside it.
#include "knot_tube.h"

#include <windows.h>
#include <GL/gl.h>

#include <cmath>

#include "effects.h"
#include "intro/viewport.h"

namespace {

// Degrees to radians with pi taken as 3.142, on purpose: the band at 360
// degrees lies slightly off the band at 0, and the repeated band closes the
// seam.
constexpr double kDegreesToRadians = 0.017455555555555554;
constexpr double kTubeAngleOffset = 3.142;  // radians
constexpr double kHalf = 0.5;
constexpr double kThird = 0.3333333333333333;
constexpr double kPointPassGrowth = 0.01;   // thickness and ring radius of the point cloud
constexpr float kShellAlpha = 0.5f;
constexpr float kPointAlpha = 0.2f;
constexpr float kPointSize = 2.0f;          // pixels

// Quads reach one step past the last angle on both loops.
constexpr int kTubeAngles = kKnotBands + 1;
constexpr int kKnotAngles = kKnotRings + 1;

// The trigonometry of each angle, shared by every point on it; the points
// come out exactly as if each were computed on its own.
struct KnotAngles {
    double cosHalf[kKnotAngles], sinHalf[kKnotAngles];    // of ur / 2
    double cosThird[kKnotAngles], sinThird[kKnotAngles];  // of ur / 3
    double cosTube[kTubeAngles], sinTube[kTubeAngles];    // of ar - 3.142
};

KnotAngles MakeKnotAngles() {
    KnotAngles angles = {};
    for (int i = 0; i < kKnotAngles; ++i) {
        const double ur = double(i * kKnotAngleStep) * kDegreesToRadians;
        angles.cosHalf[i] = std::cos(ur * kHalf);
        angles.sinHalf[i] = std::sin(ur * kHalf);
        angles.cosThird[i] = std::cos(ur * kThird);
        angles.sinThird[i] = std::sin(ur * kThird);
    }
    for (int i = 0; i < kTubeAngles; ++i) {
        const double e = double(i * kKnotAngleStep) * kDegreesToRadians - kTubeAngleOffset;
        angles.cosTube[i] = std::cos(e);
        angles.sinTube[i] = std::sin(e);
    }
    return angles;
}

const KnotAngles& Angles() {
    static const KnotAngles angles = MakeKnotAngles();
    return angles;
}

KnotPoint PointFrom(double h, double r, double cosHalf, double sinHalf, double cosThird, double sinThird,
                    double cosTube, double sinTube) {
    const double d = r + h * cosHalf;
    return {float(cosThird * (d + h * cosTube)), float(sinThird * (d + h * cosTube)),
            float(h * sinHalf + h * sinTube)};
}

// Thickness and ring radius of the pass being drawn; DrawKnot sets them.
float knotThickness = 0.0f;
float knotRingRadius = 0.0f;

KnotPoint knotPoints[kTubeAngles][kKnotAngles];

void ComputeKnotPoints(double h, double r) {
    const KnotAngles& angles = Angles();
    for (int a = 0; a < kTubeAngles; ++a) {
        for (int u = 0; u < kKnotAngles; ++u) {
            knotPoints[a][u] = PointFrom(h, r, angles.cosHalf[u], angles.sinHalf[u], angles.cosThird[u],
                                         angles.sinThird[u], angles.cosTube[a], angles.sinTube[a]);
        }
    }
}

// (q1 - q2) x (q2 - q3), made unit; a degenerate quad keeps the zero vector
// rather than not-a-number.
KnotPoint QuadNormal(const KnotPoint& q1, const KnotPoint& q2, const KnotPoint& q3) {
    const float ax = q1.x - q2.x, ay = q1.y - q2.y, az = q1.z - q2.z;
    const float bx = q2.x - q3.x, by = q2.y - q3.y, bz = q2.z - q3.z;
    KnotPoint n = {ay * bz - az * by, az * bx - ax * bz, ax * by - ay * bx};
    const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (!(length > 0.0f)) return {0.0f, 0.0f, 0.0f};
    return {n.x / length, n.y / length, n.z / length};
}

void DrawKnotQuad(const KnotPoint& q1, const KnotPoint& q2, const KnotPoint& q3, const KnotPoint& q4) {
    const KnotPoint n = QuadNormal(q1, q2, q3);
    glBegin(GL_QUADS);
    glNormal3f(n.x, n.y, n.z);
    glVertex3f(q1.x, q1.y, q1.z);
    glVertex3f(q2.x, q2.y, q2.z);
    glVertex3f(q3.x, q3.y, q3.z);
    glVertex3f(q4.x, q4.y, q4.z);
    glEnd();
}

}  // namespace

KnotPoint KnotSurfacePoint(float thickness, float ringRadius, int tubeAngle, int knotAngle) {
    const double ur = double(knotAngle) * kDegreesToRadians;
    const double e = double(tubeAngle) * kDegreesToRadians - kTubeAngleOffset;
    return PointFrom(thickness, ringRadius, std::cos(ur * kHalf), std::sin(ur * kHalf), std::cos(ur * kThird),
                     std::sin(ur * kThird), std::cos(e), std::sin(e));
}

void DrawKnotTube() {
    ComputeKnotPoints(knotThickness, knotRingRadius);
    for (int a = 0; a < kKnotBands; ++a) {
        for (int u = 0; u < kKnotRings; ++u) {
            DrawKnotQuad(knotPoints[a][u], knotPoints[a][u + 1], knotPoints[a + 1][u + 1], knotPoints[a + 1][u]);
        }
    }
}

void DrawKnot(float thickness, float ringRadius) {
    knotThickness = thickness;
    knotRingRadius = ringRadius;
    glDisable(GL_LIGHTING);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glEnable(GL_TEXTURE_2D);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glColor4f(1.0f, 1.0f, 1.0f, kShellAlpha);
    DrawKnotTube();

    // Only the corners of front-facing quads become points.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glDisable(GL_TEXTURE_2D);
    glPointSize(ScaledPixels(kPointSize));
    glPolygonMode(GL_FRONT_AND_BACK, GL_POINT);
    knotThickness = float(double(knotThickness) + kPointPassGrowth);
    knotRingRadius = float(double(knotRingRadius) + kPointPassGrowth);
    glColor4f(1.0f, 1.0f, 1.0f, kPointAlpha);
    DrawKnotTube();

    glEnable(GL_LIGHTING);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}
