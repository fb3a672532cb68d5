// A parallel camera over the whole test window, so that the window
// coordinates GL reports in feedback mode map straight back to eye space.
#pragma once

#include <GL/gl.h>

#include <array>

#include "gl_fixture.h"

constexpr double kParallelHalfWidth = 8.0;  // eye units either side of the middle
constexpr double kParallelHalfHeight = kParallelHalfWidth * kTestHeight / kTestWidth;
constexpr double kParallelHalfDepth = 20.0;  // eye units in front of and behind the eye

inline void SetParallelCamera() {
    glViewport(0, 0, kTestWidth, kTestHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-kParallelHalfWidth, kParallelHalfWidth, -kParallelHalfHeight, kParallelHalfHeight,
            -kParallelHalfDepth, kParallelHalfDepth);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// Window x, y and depth (0 to 1) back to eye x, y, z.
inline std::array<double, 3> EyeFromWindow(double x, double y, double depth) {
    const double pixels = kTestWidth / (2 * kParallelHalfWidth);
    return {x / pixels - kParallelHalfWidth, y / pixels - kParallelHalfHeight, (1.0 - 2.0 * depth) * kParallelHalfDepth};
}
