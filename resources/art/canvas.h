// A picture of palette indexes, and the few drawing helpers the saver's
// logo and icon are made with.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

struct Colour {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
};

struct IndexedPicture {
    int width = 0;
    int height = 0;
    std::vector<Colour> palette;
    std::vector<std::uint8_t> pixels;       // palette indexes, top row first
    std::vector<std::uint8_t> transparent;  // 1 where the picture shows what is behind it; icons only

    IndexedPicture(int w, int h, std::vector<Colour> colours)
        : width(w), height(h), palette(std::move(colours)), pixels(static_cast<std::size_t>(w) * h, 0),
          transparent(static_cast<std::size_t>(w) * h, 0) {}

    void Set(int x, int y, int index) {
        if (x >= 0 && y >= 0 && x < width && y < height) {
            pixels[static_cast<std::size_t>(y) * width + x] = static_cast<std::uint8_t>(index);
        }
    }
    int At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Ordered-dither threshold in [0, 1) for a pixel: lets a few colours stand
// for the shades between them.
inline double DitherThreshold(int x, int y) {
    static constexpr std::array<int, 16> kBayer4 = {0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};
    return (kBayer4[static_cast<std::size_t>((y & 3) * 4 + (x & 3))] + 0.5) / 16.0;
}

// One of `steps` ramp positions for a shade in [0, 1], dithered.
inline int DitheredStep(double shade, int steps, int x, int y) {
    const double position = std::clamp(shade, 0.0, 1.0) * (steps - 1);
    const int below = static_cast<int>(position);
    return std::min(steps - 1, below + (position - below > DitherThreshold(x, y) ? 1 : 0));
}

// Brightness in [0, 1] of a lit ball at the point (dx, dy) from its centre,
// in units of its radius; negative outside the ball. Light from the upper
// left, towards the viewer.
inline double BallShade(double dx, double dy) {
    const double rr = dx * dx + dy * dy;
    if (rr > 1.0) {
        return -1.0;
    }
    const double dz = std::sqrt(1.0 - rr);
    constexpr double kLight[3] = {-0.48, -0.58, 0.66};
    const double diffuse = std::max(0.0, dx * kLight[0] + dy * kLight[1] + dz * kLight[2]);
    // Mirror direction's closeness to the viewer, for the highlight.
    const double mirrored = 2.0 * diffuse * dz - kLight[2];
    const double highlight = std::pow(std::max(0.0, mirrored), 24.0);
    return std::clamp(0.12 + 0.7 * diffuse + 0.6 * highlight, 0.0, 1.0);
}

// A straight line of one index (Bresenham).
inline void DrawLine(IndexedPicture& picture, int x0, int y0, int x1, int y1, int index) {
    const int dx = std::abs(x1 - x0);
    const int dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1;
    const int sy = y0 < y1 ? 1 : -1;
    int error = dx + dy;
    for (;;) {
        picture.Set(x0, y0, index);
        if (x0 == x1 && y0 == y1) {
            return;
        }
        const int doubled = 2 * error;
        if (doubled >= dy) {
            error += dy;
            x0 += sx;
        }
        if (doubled <= dx) {
            error += dx;
            y0 += sy;
        }
    }
}

// The saver's two pictures.
IndexedPicture DrawLogo();
IndexedPicture DrawIcon(int size);
