// A textured cube seen from inside: a room around the camera, each face
// showing the whole of whatever texture the caller has bound.
#include <windows.h>
#include <GL/gl.h>

#include "intro/effects/effects.h"

namespace {

struct BoxCorner {
    float x, y, z;  // in half sizes
    float s, t;
};

struct BoxFace {
    float normal[3];  // pointing into the cube
    BoxCorner corners[4];
};

constexpr BoxFace kFaces[6] = {
    {{0, 0, -1}, {{-1, 1, 1, 0, 0}, {1, 1, 1, 0, 1}, {1, -1, 1, 1, 1}, {-1, -1, 1, 1, 0}}},
    {{0, 0, 1}, {{-1, 1, -1, 0, 0}, {-1, -1, -1, 0, 1}, {1, -1, -1, 1, 1}, {1, 1, -1, 1, 0}}},
    {{0, -1, 0}, {{-1, 1, -1, 0, 1}, {1, 1, -1, 1, 1}, {1, 1, 1, 1, 0}, {-1, 1, 1, 0, 0}}},
    {{0, 1, 0}, {{-1, -1, 1, 0, 1}, {1, -1, 1, 1, 1}, {1, -1, -1, 1, 0}, {-1, -1, -1, 0, 0}}},
    {{1, 0, 0}, {{-1, 1, -1, 0, 0}, {-1, 1, 1, 0, 1}, {-1, -1, 1, 1, 1}, {-1, -1, -1, 1, 0}}},
    {{-1, 0, 0}, {{1, -1, -1, 0, 0}, {1, -1, 1, 1, 0}, {1, 1, 1, 1, 1}, {1, 1, -1, 0, 1}}},
};

}  // namespace

void DrawInsideBox(float halfSize) {
    glBegin(GL_QUADS);
    for (const BoxFace& face : kFaces) {
        glNormal3f(face.normal[0], face.normal[1], face.normal[2]);
        for (const BoxCorner& c : face.corners) {
            glTexCoord2f(c.s, c.t);
            glVertex3f(c.x * halfSize, c.y * halfSize, c.z * halfSize);
        }
    }
    glEnd();
}
