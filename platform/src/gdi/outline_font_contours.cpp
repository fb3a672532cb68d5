// Curve flattening: each Bezier segment is cut into equal parameter steps,
// as many as its second derivative needs to keep within the deviation.
#include "gdi/outline_font_contours.h"

#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>

namespace {

// A deviation of 0 would ask for endless subdivision.
constexpr double kMinDeviationEm = 0.0005;
// Caps the chord count of each curve, so a tiny deviation or a huge curve yields at most 64 points
// per segment.
constexpr int kMaxStepsPerCurve = 64;

struct Point {
    double x;
    double y;
};

// The state shared by the decomposition callbacks. current is the pen position in font units,
// contourStart is the index in points where the open contour began, and open says whether a
// contour still awaits closing.
struct Walk {
    GlyphContours* contours;
    double emPerUnit;
    double tolerance;  // font units
    Point current;
    std::size_t contourStart;
    bool open;
};

Point ToPoint(const FT_Vector* vector) { return {static_cast<double>(vector->x), static_cast<double>(vector->y)}; }

double Length(double x, double y) { return std::sqrt(x * x + y * y); }

// A Bezier curve cut into n equal parameter steps strays at most
// max|B''| / (8 n^2) from its chords.
int StepsFor(double maxSecondDerivative, double tolerance) {
    // Example: max|B''| of 800 units with a tolerance of 1 unit gives sqrt(100) = 10 steps, while
    // 801 gives ceil(10.006) = 11.
    double steps = std::ceil(std::sqrt(maxSecondDerivative / (8.0 * tolerance)));
    return static_cast<int>(std::clamp(steps, 1.0, static_cast<double>(kMaxStepsPerCurve)));
}

void AddPoint(Walk& walk, Point point) {
    auto& points = walk.contours->points;
    std::array<double, 3> vertex = {point.x * walk.emPerUnit, point.y * walk.emPerUnit, 0.0};
    // Consecutive duplicate vertices are skipped. The first point of a contour is always added,
    // even if it equals the previous contour's last point.
    if (points.size() == walk.contourStart || points.back() != vertex) {
        points.push_back(vertex);
    }
    walk.current = point;
}

void CloseContour(Walk& walk) {
    if (!walk.open) {
        return;
    }
    walk.open = false;
    auto& points = walk.contours->points;
    std::size_t start = walk.contourStart;
    // The walk returns to the first point; the tessellator wants it once.
    if (points.size() - start > 1 && points.back() == points[start]) {
        points.pop_back();
    }
    // Fewer than three vertices enclose no area, so the contour's points are removed and no end is
    // recorded for it.
    if (points.size() - start < 3) {
        points.resize(start);
        return;
    }
    walk.contours->ends.push_back(points.size());
}

int MoveTo(const FT_Vector* to, void* user) {
    Walk& walk = *static_cast<Walk*>(user);
    // FreeType starts every contour with a move, so the previous contour is closed here. The last
    // contour is closed in FlattenOutline.
    CloseContour(walk);
    walk.contourStart = walk.contours->points.size();
    walk.open = true;
    AddPoint(walk, ToPoint(to));
    return 0;
}

int LineTo(const FT_Vector* to, void* user) {
    AddPoint(*static_cast<Walk*>(user), ToPoint(to));
    return 0;
}

int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
    Walk& walk = *static_cast<Walk*>(user);
    Point p0 = walk.current;
    Point p1 = ToPoint(control);
    Point p2 = ToPoint(to);
    // A quadratic's second derivative is the constant 2(p0 - 2p1 + p2).
    int steps = StepsFor(2.0 * Length(p0.x - 2 * p1.x + p2.x, p0.y - 2 * p1.y + p2.y), walk.tolerance);
    // Points are added for t = 1/steps up to 1, because t = 0 is the pen position already in the
    // contour.
    for (int i = 1; i <= steps; ++i) {
        double t = static_cast<double>(i) / steps;
        double s = 1.0 - t;
        AddPoint(walk, {s * s * p0.x + 2 * s * t * p1.x + t * t * p2.x, s * s * p0.y + 2 * s * t * p1.y + t * t * p2.y});
    }
    return 0;
}

int CubicTo(const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* user) {
    Walk& walk = *static_cast<Walk*>(user);
    Point p0 = walk.current;
    Point p1 = ToPoint(control1);
    Point p2 = ToPoint(control2);
    Point p3 = ToPoint(to);
    // A cubic's B'' moves linearly between 6(p0 - 2p1 + p2) and 6(p1 - 2p2 + p3), so 6 times the
    // larger length bounds it.
    double bend = std::max(Length(p0.x - 2 * p1.x + p2.x, p0.y - 2 * p1.y + p2.y),
                           Length(p1.x - 2 * p2.x + p3.x, p1.y - 2 * p2.y + p3.y));
    int steps = StepsFor(6.0 * bend, walk.tolerance);
    for (int i = 1; i <= steps; ++i) {
        double t = static_cast<double>(i) / steps;
        double s = 1.0 - t;
        double a = s * s * s;
        double b = 3 * s * s * t;
        double c = 3 * s * t * t;
        double d = t * t * t;
        AddPoint(walk, {a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y});
    }
    return 0;
}

}  // namespace

bool FlattenOutline(const FT_Outline& outline, int unitsPerEm, double deviation, GlyphContours* contours) {
    contours->points.clear();
    contours->ends.clear();
    if (unitsPerEm <= 0) {
        return false;
    }
    // The deviation is converted from em to font units: 0.01 em at 2048 units per em is 20.48
    // units. Deviations under 0.0005 em are raised to that minimum first.
    Walk walk = {contours, 1.0 / unitsPerEm, std::max(deviation, kMinDeviationEm) * unitsPerEm, {0, 0}, 0, false};
    // The trailing zeros are shift and delta, so coordinates reach the callbacks unchanged.
    FT_Outline_Funcs funcs = {MoveTo, LineTo, ConicTo, CubicTo, 0, 0};
    FT_Outline copy = outline;  // the walk does not change it; FreeType just wants it mutable
    // On failure both vectors are emptied, so the caller never sees a partial outline.
    if (FT_Outline_Decompose(&copy, &funcs, &walk) != 0) {
        contours->points.clear();
        contours->ends.clear();
        return false;
    }
    // The decomposition reports no end for the last contour, so it is closed here.
    CloseContour(walk);
    return true;
}
