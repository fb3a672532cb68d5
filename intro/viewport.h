// Size of the saver window in pixels, read by every camera set-up.
#pragma once

struct WindowSize {
    int width;
    int height;
};

// 640 x 480 until the saver window exists.
extern WindowSize ViewportSize;
