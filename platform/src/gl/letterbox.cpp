/*
 * Places the picture in the drawable at the largest size that keeps its shape, centred, with bars
 * over the rest; a zero or negative size gives the whole drawable, clamped at zero.
 */
#include "gl/letterbox.h"

Letterbox FitPicture(int drawableWidth, int drawableHeight, int pictureWidth, int pictureHeight) {
    if (drawableWidth <= 0 || drawableHeight <= 0 || pictureWidth <= 0 || pictureHeight <= 0) {
        return {0, 0, drawableWidth > 0 ? drawableWidth : 0, drawableHeight > 0 ? drawableHeight : 0};
    }
    // Ratios are compared by cross-multiplying in 64 bits so the products cannot overflow:
    // 1920x1080 for 4x3 gives 5760 > 4320, so width 4320/3 = 1440 and left 240.
    long long wide = static_cast<long long>(drawableWidth) * pictureHeight;
    long long tall = static_cast<long long>(drawableHeight) * pictureWidth;
    int width = drawableWidth;
    int height = drawableHeight;
    if (wide > tall) {
        width = static_cast<int>(tall / pictureHeight);  // bars left and right
    } else {
        height = static_cast<int>(wide / pictureWidth);  // bars above and below
    }
    return {(drawableWidth - width) / 2, (drawableHeight - height) / 2, width, height};
}
