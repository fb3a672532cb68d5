// The knot tube's surface, for drawing and for checking its shape.
#pragma once

struct KnotPoint {
    float x, y, z;
};

constexpr int kKnotAngleStep = 20;      // degrees between neighbouring bands and rings
constexpr int kKnotLastTubeAngle = 360; // degrees; the last band repeats the first
constexpr int kKnotLastKnotAngle = 3600;
constexpr int kKnotBands = kKnotLastTubeAngle / kKnotAngleStep + 1;  // 19
constexpr int kKnotRings = kKnotLastKnotAngle / kKnotAngleStep + 1;  // 181
constexpr int kKnotQuadsPerPass = kKnotBands * kKnotRings;           // 3439

// The point at tube angle a and knot angle u, both in degrees.
KnotPoint KnotSurfacePoint(float thickness, float ringRadius, int tubeAngle, int knotAngle);
