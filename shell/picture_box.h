// The 4:3 picture placed inside a window of any shape by the shell itself,
// where the platform does not scale the picture for us (on Windows): the
// largest box that fits, centred, black around it.
#pragma once

struct PictureBox {
    int left;
    int bottom;  // GL's window coordinates: rows from the bottom
    int width;
    int height;
};

// The largest box of the picture's shape inside width x height, centred.
PictureBox FitPictureBox(int width, int height, int pictureWidth, int pictureHeight);

// Before a frame: the intro draws into the box (its viewport origin and size,
// and a scissor that keeps its clears inside), the rest of the window black.
void LetterboxNextFrame(const PictureBox& box);
