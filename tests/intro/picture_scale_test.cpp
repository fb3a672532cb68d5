#include "intro/viewport.h"

#include <gtest/gtest.h>

namespace {

// k and what scales with it: the window in virtual pixels, the wire dome's
// 8-pixel lines, the flare arcs' 3, the knot's 2-pixel points and the
// 512-pixel square capture.
struct ScaleCase {
    WindowSize window;
    float scale;
    double virtualWidth;
    float domeLine;
    float flareLine;
    float knotPoint;
    int capture;
};

TEST(PictureScale, EverythingSizedInPixelsScalesWithTheHeight) {
    const ScaleCase cases[] = {
        {{640, 480}, 1.0f, 640.0, 8.0f, 3.0f, 2.0f, 512},
        {{320, 240}, 0.5f, 640.0, 4.0f, 1.5f, 1.0f, 256},
        {{1280, 960}, 2.0f, 640.0, 16.0f, 6.0f, 4.0f, 1024},
        {{1920, 1440}, 3.0f, 640.0, 24.0f, 9.0f, 6.0f, 1536},
        {{1024, 768}, 1.6f, 640.0, 12.8f, 4.8f, 3.2f, 819},
        {{1920, 1080}, 2.25f, 853.3333333333334, 18.0f, 6.75f, 4.5f, 1152},
        {{160, 120}, 0.25f, 640.0, 2.0f, 0.75f, 0.5f, 128},
        {{400, 0}, 1.0f, 400.0, 8.0f, 3.0f, 2.0f, 512},
    };
    const WindowSize saved = ViewportSize;
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.window.width) + "x" + std::to_string(c.window.height));
        EXPECT_FLOAT_EQ(PictureScale(c.window), c.scale);
        const PixelSpace space = PixelSpaceOf(c.window);
        EXPECT_DOUBLE_EQ(space.width, c.virtualWidth);
        EXPECT_DOUBLE_EQ(space.height, c.window.height > 0 ? 480.0 : 0.0);
        ViewportSize = c.window;
        EXPECT_FLOAT_EQ(ScaledPixels(8.0f), c.domeLine);
        EXPECT_FLOAT_EQ(ScaledPixels(3.0f), c.flareLine);
        EXPECT_FLOAT_EQ(ScaledPixels(2.0f), c.knotPoint);
        EXPECT_EQ(CaptureSide(512, c.scale, 16384, true), c.capture);
    }
    ViewportSize = saved;
}

// At 480 pixels high nothing changes, to the bit.
TEST(PictureScale, AtTheOriginalHeightTheWindowIsItsOwnPixelSpace) {
    for (int width : {1, 160, 639, 640, 641, 853, 4096}) {
        const PixelSpace space = PixelSpaceOf({width, 480});
        EXPECT_EQ(space.width, double(width));
        EXPECT_EQ(space.height, 480.0);
    }
}

TEST(PictureScale, TheCaptureStaysWithinWhatTheGlAllows) {
    struct SideCase {
        float scale;
        int largest;
        bool anySide;
        int side;
    };
    const SideCase cases[] = {
        {3.0f, 16384, true, 1536},
        {3.0f, 1024, true, 1024},   // the largest texture
        {3.0f, 16384, false, 1024}, // powers of two only: the one below
        {1.6f, 16384, false, 512},
        {1.0f, 16384, false, 512},
        {1.0f, 256, false, 256},
        {0.001f, 16384, true, 1},   // never empty
    };
    for (const SideCase& c : cases) {
        EXPECT_EQ(CaptureSide(512, c.scale, c.largest, c.anySide), c.side) << c.scale << " " << c.largest;
    }
}

}  // namespace
