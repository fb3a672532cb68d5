// A full-window sheet of 12 x 12 textured quads whose texture coordinates
// wobble with time, like a picture seen through moving water.
#include "ripple_grid.h"

#include <windows.h>
#include <GL/gl.h>

#include <cmath>
#include <limits>

#include "cameras.h"
#include "effects.h"
#include "intro/texture_store.h"
#include "intro/viewport.h"

RippleGridArrays rippleGridArrays;

namespace {

constexpr float kCellFraction = 0.083333336f;  // 1/12 in single precision, on purpose
constexpr float kCellsPerSide = 12.0f;
constexpr float kLargestCoordinate = 1.0f;     // s and t are clamped from above only

// One coordinate: the even grid plus a wobble of amplitude 1 / damping.
// A damping of 0 (the frame of a beat, when the damping follows the time
// since the beat) or one so small that the wobble leaves the float range
// would give an infinite or not-a-number coordinate; the coordinate stays on
// the even grid then.
float RippleCoordinate(int index, double wave, float damping) {
    const float even = float(index) * kCellFraction;
    const double coordinate = double(even) + wave / double(damping);
    if (!(std::fabs(coordinate) <= double(std::numeric_limits<float>::max()))) return even;
    return coordinate > double(kLargestCoordinate) ? kLargestCoordinate : float(coordinate);
}

void AppendCorner(RippleGridArrays* arrays, float x, float y, RippleTexCoordPair coordinate) {
    const int k = arrays->count;
    arrays->positions[k * 3 + 0] = x;
    arrays->positions[k * 3 + 1] = y;
    arrays->positions[k * 3 + 2] = 0.0f;
    arrays->texCoords[k * 2 + 0] = coordinate.s;
    arrays->texCoords[k * 2 + 1] = coordinate.t;
    arrays->indices[k] = std::uint32_t(k);
    arrays->count = k + 1;
}

// Rows are passed negated, so t runs from 0 at the top to about -1 at the
// bottom and a repeating texture shows the right way up under y down.
void RebuildRippleGrid(RippleGridArrays* arrays, float frequency, float damping) {
    const PixelSpace space = PixelSpaceOf(ViewportSize);
    const auto width = float(space.width);
    const auto height = float(space.height);
    arrays->count = 0;
    for (int j = 0; j < kRippleCells; ++j) {
        const float top = height * float(j) / kCellsPerSide;
        const float bottom = height * float(j + 1) / kCellsPerSide;
        for (int i = 1; i <= kRippleCells; ++i) {
            const float left = width * float(i - 1) / kCellsPerSide;
            const float right = width * float(i) / kCellsPerSide;
            AppendCorner(arrays, left, top, RippleTexCoord(i - 1, -j, frequency, damping));
            AppendCorner(arrays, right, top, RippleTexCoord(i, -j, frequency, damping));
            AppendCorner(arrays, right, bottom, RippleTexCoord(i, -(j + 1), frequency, damping));
            AppendCorner(arrays, left, bottom, RippleTexCoord(i - 1, -(j + 1), frequency, damping));
        }
    }
}

}  // namespace

RippleTexCoordPair RippleTexCoord(int column, int row, float frequency, float damping) {
    const double columnWave = std::sin(double(float(column) * frequency));
    const double rowWave = std::cos(double(float(row) * frequency));
    return {RippleCoordinate(column, columnWave, damping), RippleCoordinate(row, rowWave, damping)};
}

void DrawRippleGrid(RippleGridParams params) {
    if (!(params.a > 0.0f)) return;
    glDepthMask(GL_FALSE);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_CULL_FACE);
    glDisable(GL_COLOR_MATERIAL);
    if (params.texture != nullptr) BindTexture(params.texture);

    glPushMatrix();
    glLoadIdentity();
    SetPixelProjection();
    glTranslatef(params.offsetX, params.offsetY, params.offsetZ);
    glScalef(params.scaleX, params.scaleY, 1.0f);
    glColor4f(params.r, params.g, params.b, params.a);
    RippleGridArrays* arrays = &rippleGridArrays;
    if (params.rebuild != 0) RebuildRippleGrid(arrays, params.frequency, params.damping);

    glVertexPointer(3, GL_FLOAT, 0, arrays->positions);
    glTexCoordPointer(2, GL_FLOAT, 0, arrays->texCoords);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glDrawElements(GL_QUADS, arrays->count, GL_UNSIGNED_INT, arrays->indices);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glPopMatrix();
    glEnable(GL_COLOR_MATERIAL);
}
