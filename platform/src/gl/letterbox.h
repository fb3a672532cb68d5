// Where a picture of one size lands inside a drawable of another, scaled as
// large as it fits with its shape kept.
#pragma once

struct Letterbox {
    int left;
    int bottom;
    int width;
    int height;
};

Letterbox FitPicture(int drawableWidth, int drawableHeight, int pictureWidth, int pictureHeight);
