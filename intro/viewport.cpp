/*
 * Holds the window size and origin globals and converts between window pixels and the
 * 480-pixel-high virtual screen.
 */
#include "viewport.h"

#include <cmath>

namespace {
constexpr int kInitialWidth = 640;
}

// Height is three quarters of the width, in integer shifts.
WindowSize ViewportSize = {kInitialWidth, (kInitialWidth >> 2) + (kInitialWidth >> 1)};
PictureOrigin ViewportOrigin = {0, 0};

float PictureScale(WindowSize size) {
    return size.height > 0 ? float(size.height) / float(kPictureHeight) : 1.0f;
}

PixelSpace PixelSpaceOf(WindowSize size) {
    if (size.height <= 0) return {double(size.width), double(size.height)};
    // At 480 pixels high this is the window's own size, exactly.
    return {double(size.width) * kPictureHeight / size.height, double(kPictureHeight)};
}

float ScaledPixels(float virtualPixels) { return virtualPixels * PictureScale(ViewportSize); }

int CaptureSide(int virtualSide, float scale, int largestTexture, bool anySide) {
    // Example: 256 virtual pixels at k = 1.5 give 384, then 256 when only powers of two are taken.
    int side = int(std::lround(double(virtualSide) * double(scale)));
    if (side > largestTexture) side = largestTexture;
    // A zero or negative scale still yields a side of one pixel.
    if (side < 1) side = 1;
    if (!anySide) {
        int power = 1;
        while (power * 2 <= side) power *= 2;
        side = power;
    }
    return side;
}
