#include "shell/picture_box.h"

#include <gtest/gtest.h>

namespace {

TEST(PictureBox, TheLargestFourByThreeBoxCentred) {
    struct Case {
        int width, height;
        PictureBox box;
    };
    const Case cases[] = {
        {640, 480, {0, 0, 640, 480}},
        {1024, 768, {0, 0, 1024, 768}},
        {1920, 1080, {240, 0, 1440, 1080}},  // bars left and right
        {1280, 1024, {0, 32, 1280, 960}},    // bars above and below
        {161, 121, {0, 0, 161, 120}},        // a pixel too few for 4:3 is left over at the top
        {1, 1, {0, 0, 1, 0}},
        {0, 480, {0, 0, 0, 480}},            // nothing to fit into: the window as it is
        {-5, -5, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const PictureBox box = FitPictureBox(c.width, c.height, 640, 480);
        EXPECT_EQ(box.left, c.box.left);
        EXPECT_EQ(box.bottom, c.box.bottom);
        EXPECT_EQ(box.width, c.box.width);
        EXPECT_EQ(box.height, c.box.height);
    }
}

}  // namespace
