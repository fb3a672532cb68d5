// Size of the saver window in pixels, read by every camera set-up, and how
// the picture scales with it: the picture is defined on a virtual screen
// 480 pixels high and drawn at the drawable's own resolution, so everything
// placed or sized in pixels grows by k = window height / 480.
#pragma once

struct WindowSize {
    int width;
    int height;
};

// 640 x 480 until the saver window exists.
extern WindowSize ViewportSize;

// Where the picture's lower-left corner lies in the window, in pixels:
// (0, 0) unless the shell letterboxes the picture inside a larger window
// itself.
struct PictureOrigin {
    int x;
    int y;
};
extern PictureOrigin ViewportOrigin;

constexpr int kPictureHeight = 480;  // virtual pixels: the screen the picture was made for

// The window measured in virtual pixels: 480 high, as wide as its shape says.
struct PixelSpace {
    double width;
    double height;
};

// k, window pixels per virtual pixel; 1 for a window with no height.
float PictureScale(WindowSize size);
PixelSpace PixelSpaceOf(WindowSize size);
// A width or size in virtual pixels (lines, points) at the current window's scale.
float ScaledPixels(float virtualPixels);
// What the GL of the current context allows a square capture: its largest
// side (0 before it is read) and whether sides other than powers of two are
// taken. It never changes for a context, so start-up reads it once.
struct CaptureLimits {
    int largestSide = 0;
    bool anySide = false;
};

// The side of a square capture of `virtualSide` virtual pixels at scale k:
// no larger than the GL's largest texture, and a power of two when the GL
// takes no other texture sides.
int CaptureSide(int virtualSide, float scale, int largestTexture, bool anySide);
