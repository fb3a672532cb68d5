/*
 * Computes the largest centred box with the picture's shape inside a window, then sets GL so the
 * next frame draws only inside it, with black around it.
 */
#include "picture_box.h"

#include <windows.h>
#include <GL/gl.h>

#include "intro/viewport.h"

PictureBox FitPictureBox(int width, int height, int pictureWidth, int pictureHeight) {
    if (width <= 0 || height <= 0 || pictureWidth <= 0 || pictureHeight <= 0) {
        // A zero or negative size gives the whole window, clamped to non-negative, with no
        // fitting.
        return {0, 0, width > 0 ? width : 0, height > 0 ? height : 0};
    }
    int boxWidth = width;
    int boxHeight = height;
    // Aspect ratios are compared by cross-multiplying in 64 bits. For 1920 x 1080 against 640 x
    // 480, 1920*480 > 1080*640, so the box is 1440 wide and its left edge is 240.
    if (static_cast<long long>(width) * pictureHeight > static_cast<long long>(height) * pictureWidth) {
        boxWidth = static_cast<int>(static_cast<long long>(height) * pictureWidth / pictureHeight);
    } else {
        boxHeight = static_cast<int>(static_cast<long long>(width) * pictureHeight / pictureWidth);
    }
    return {(width - boxWidth) / 2, (height - boxHeight) / 2, boxWidth, boxHeight};
}

void LetterboxNextFrame(const PictureBox& box) {
    // The back buffer's bars hold whatever the swap left: black them each time.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glScissor(box.left, box.bottom, box.width, box.height);
    glEnable(GL_SCISSOR_TEST);
    ViewportOrigin = {box.left, box.bottom};
    ViewportSize = {box.width, box.height};
}
