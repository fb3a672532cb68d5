/*
 * Checks what each camera helper leaves in GL state: viewport, projection terms, and the modelview
 * matrix at identity and selected. State is read back with glGet, and a few pixels are drawn to
 * confirm the pixel projection's orientation. The square capture is followed from
 * BeginSquareCapture through CopyToTexture: texture contents, restored viewport, and depth kept or
 * cleared by the flag. A letterboxed frame must keep viewport, capture and clears inside its box.
 */
#include "gl_fixture.h"

#include <cmath>

#include "intro/effects/cameras.h"
#include "shell/picture_box.h"
#include "intro/texture_store.h"

namespace {

struct GlMatrices {
    GLint viewport[4];
    GLfloat projection[16];
    GLfloat modelview[16];
    GLint mode;
};

GlMatrices ReadMatrices() {
    // Zero-initialised, so a value that GL fails to write shows up as zero.
    GlMatrices m = {};
    glGetIntegerv(GL_VIEWPORT, m.viewport);
    glGetFloatv(GL_PROJECTION_MATRIX, m.projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, m.modelview);
    glGetIntegerv(GL_MATRIX_MODE, &m.mode);
    return m;
}

void ExpectModelviewIdentity(const GlMatrices& m) {
    EXPECT_EQ(m.mode, GL_MODELVIEW);
    // Indices 0, 5, 10 and 15 are the diagonal of the column-major 4 x 4 matrix.
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(m.modelview[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
}

void ExpectViewport(const GlMatrices& m, int width, int height) {
    EXPECT_EQ(m.viewport[0], 0);
    EXPECT_EQ(m.viewport[1], 0);
    EXPECT_EQ(m.viewport[2], width);
    EXPECT_EQ(m.viewport[3], height);
}

// Column-major perspective terms: x scale, y scale = cot(fov / 2).
void ExpectPerspective(const GlMatrices& m, double fieldOfView, double aspect) {
    // At 45 degrees, tan(22.5) is 0.4142, giving a y scale of 2.4142. For a 640 x 480 window the x
    // scale is 2.4142 / 1.333 = 1.8107.
    const double yScale = 1.0 / std::tan(fieldOfView * M_PI / 360.0);
    EXPECT_NEAR(m.projection[5], yScale, 1e-5);
    EXPECT_NEAR(m.projection[0], yScale / aspect, 1e-5);
    EXPECT_FLOAT_EQ(m.projection[11], -1.0f);
    // z row from near 0.1 (in single precision) and far 600
    const double nearPlane = double(0.1f);
    // projection[10] is -(far + near) / (far - near). Near is rounded through float because the
    // camera passes 0.1f.
    EXPECT_NEAR(m.projection[10], -(600.0 + nearPlane) / (600.0 - nearPlane), 1e-6);
}

class CamerasTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        // Each camera must leave the modelview current at identity from any start.
        glMatrixMode(GL_PROJECTION);
        glTranslatef(3.0f, 2.0f, 1.0f);
        glMatrixMode(GL_MODELVIEW);
        glRotatef(30.0f, 0.0f, 0.0f, 1.0f);
        glMatrixMode(GL_TEXTURE);
    }
};

TEST_F(CamerasTest, PixelProjectionMapsWindowPixelsWithYDown) {
    SetPixelProjection();
    GlMatrices m = ReadMatrices();
    ExpectViewport(m, kTestWidth, kTestHeight);
    ExpectModelviewIdentity(m);
    // Scales of 2/W and -2/H with translations -1 and +1 map pixel (0, 0) to the top-left corner
    // at (-1, 1), with y growing downwards.
    EXPECT_FLOAT_EQ(m.projection[0], 2.0f / kTestWidth);
    EXPECT_FLOAT_EQ(m.projection[5], -2.0f / kTestHeight);
    EXPECT_FLOAT_EQ(m.projection[10], -1.0f);
    EXPECT_FLOAT_EQ(m.projection[12], -1.0f);
    EXPECT_FLOAT_EQ(m.projection[13], 1.0f);

    // A pixel drawn at (10, 20) lands 10 from the left and 20 from the top.
    glDisable(GL_DEPTH_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor4f(1, 1, 1, 1);
    glBegin(GL_QUADS);
    glVertex3f(10, 20, -1);
    glVertex3f(11, 20, -1);
    glVertex3f(11, 21, -1);
    glVertex3f(10, 21, -1);
    glEnd();
    EXPECT_EQ(PixelAt(10, 20).r, 255);
    EXPECT_EQ(PixelAt(10, 21).r, 0);
}

TEST_F(CamerasTest, PerspectivesFollowTheWindowShape) {
    struct Case {
        float fieldOfView;
        bool fixed45;
    };
    // The fixed-45 case checks that SetPerspective45 matches SetPerspective(45). The 140 and 100
    // degree cases check wide angles.
    for (Case c : {Case{45.0f, true}, Case{45.0f, false}, Case{140.0f, false}, Case{100.0f, false}}) {
        if (c.fixed45) {
            SetPerspective45();
        } else {
            SetPerspective(c.fieldOfView);
        }
        GlMatrices m = ReadMatrices();
        ExpectViewport(m, kTestWidth, kTestHeight);
        ExpectModelviewIdentity(m);
        ExpectPerspective(m, c.fieldOfView, double(kTestWidth) / kTestHeight);
    }
}

TEST_F(CamerasTest, ZeroHeightWindowGetsAFiniteProjection) {
    // With zero height the expected aspect is 1, not a division by zero.
    ViewportSize = {kTestWidth, 0};
    SetPerspective45();
    GlMatrices m = ReadMatrices();
    for (float value : m.projection) EXPECT_TRUE(std::isfinite(value));
    ExpectPerspective(m, 45.0, 1.0);
    ViewportSize = {0, 0};
    SetPixelProjection();
    EXPECT_EQ(glGetError(), GL_NO_ERROR);
    m = ReadMatrices();
    for (float value : m.projection) EXPECT_TRUE(std::isfinite(value));
}

TEST_F(CamerasTest, SquareCaptureCopiesTheLowerLeftSquareAndRestoresTheViewport) {
    // The top 32 rows of the 512 square have no window pixels to copy from.
    constexpr int kSize = 512;  // taller than the 480-pixel window
    TextureStore store;
    StoredTexture& texture = *GetTexture(&store, AddTexture(&store));
    ASSERT_TRUE(AllocateTexels(&texture, 8));
    CreateGlTexture(&texture);

    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    BeginSquareCapture(45.0f, kSize);
    GlMatrices m = ReadMatrices();
    ExpectViewport(m, kSize, kSize);
    ExpectModelviewIdentity(m);
    ExpectPerspective(m, 45.0, 1.0);

    // Something with depth, in the middle of the square.
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    glColor4f(1, 0, 0, 1);
    glBegin(GL_QUADS);
    glVertex3f(-1, -1, -5);
    glVertex3f(1, -1, -5);
    glVertex3f(1, 1, -5);
    glVertex3f(-1, 1, -5);
    glEnd();
    float depthBefore = 0.0f;
    // The quad sits at z = -5 and spans plus or minus 1, so it covers the middle of the square at
    // pixel (256, 256).
    glReadPixels(256, 256, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depthBefore);
    ASSERT_LT(depthBefore, 1.0f);

    // The last argument picks whether depth is cleared: 0 here keeps it, and 1 below clears it.
    CopyToTexture(kSize, &texture, kTestWidth, kTestHeight, 0);
    m = ReadMatrices();
    ExpectViewport(m, kTestWidth, kTestHeight);
    float depthAfter = 0.0f;
    glReadPixels(256, 256, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depthAfter);
    EXPECT_EQ(depthAfter, depthBefore) << "depth is kept when the flag is clear";

    GLint width = 0;
    glBindTexture(GL_TEXTURE_2D, texture.glName);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(width, kSize);
    std::vector<RgbaPixel> texels(kSize * kSize);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    auto at = [&](int x, int y) { return texels[y * kSize + x]; };
    EXPECT_EQ(at(256, 256).r, 255) << "the quad";
    EXPECT_EQ(at(5, 5).b, 255) << "the cleared background";
    // Rows above the 480-pixel window were never drawn: transparent black.
    const RgbaPixel outside = at(100, 500);
    EXPECT_EQ(outside.r + outside.g + outside.b + outside.a, 0);

    BeginSquareCapture(45.0f, kSize);
    CopyToTexture(kSize, &texture, kTestWidth, kTestHeight, 1);
    glReadPixels(256, 256, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depthAfter);
    EXPECT_EQ(depthAfter, 1.0f) << "depth is cleared when the flag is set";
    ReleaseTextures(&store);
}

}  // namespace

namespace {

// Where the platform scales nothing, the shell letterboxes: the helpers draw
// at the box's origin, the capture reads the box's corner, clears stay in it
// and the bars stay black.
TEST_F(CamerasTest, APictureLetterboxedInTheWindowStaysInItsBox) {
    // (640 - 320) / 2 puts the box's left edge at 160, with bars 160 pixels wide on each side.
    const PictureBox box = FitPictureBox(kTestWidth, 240, 640, 480);  // a 320 x 240 box in a 640 x 240 strip
    ASSERT_EQ(box.left, 160);
    LetterboxNextFrame(box);
    SetPerspective45();
    GlMatrices m = ReadMatrices();
    EXPECT_EQ(m.viewport[0], 160);
    EXPECT_EQ(m.viewport[1], 0);
    EXPECT_EQ(m.viewport[2], 320);
    EXPECT_EQ(m.viewport[3], 240);
    ExpectPerspective(m, 45.0, 320.0 / 240.0);

    TextureStore store;
    StoredTexture& texture = *GetTexture(&store, AddTexture(&store));
    ASSERT_TRUE(AllocateTexels(&texture, 8));
    CreateGlTexture(&texture);
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    BeginSquareCapture(45.0f, 64);
    m = ReadMatrices();
    EXPECT_EQ(m.viewport[0], 160);
    EXPECT_EQ(m.viewport[2], 64);
    // Passing the box's size restores the box viewport, 320 wide at x 160, rather than the whole
    // window.
    CopyToTexture(64, &texture, box.width, box.height, 1);
    m = ReadMatrices();
    EXPECT_EQ(m.viewport[0], 160);
    EXPECT_EQ(m.viewport[2], 320);
    std::vector<RgbaPixel> texels(64 * 64);
    glBindTexture(GL_TEXTURE_2D, texture.glName);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    EXPECT_EQ(texels[0].g, 255) << "the box's corner, not the bar's";

    // x = 100 is in the left bar and x = 300 is inside the box, so the green clear must have
    // stayed within the box.
    const RgbaPixel bar = PixelAt(100, kTestHeight - 100);
    const RgbaPixel picture = PixelAt(300, kTestHeight - 100);
    EXPECT_EQ(bar.r + bar.g + bar.b, 0);
    EXPECT_EQ(picture.g, 255);
    ReleaseTextures(&store);
    // Scissoring and the viewport origin are set globally by letterboxing, so they are reset here
    // for the tests that follow.
    glDisable(GL_SCISSOR_TEST);
    ViewportOrigin = {0, 0};
}

}  // namespace
