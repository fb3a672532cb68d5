/*
 * Checks the display-mode emulation. A CDS_FULLSCREEN request makes GetDeviceCaps report a virtual
 * screen of the requested size, and a request for the desktop mode ends it. Bad depths, oversized
 * modes and an unavailable full screen each give their own error code. Other tests draw with
 * OpenGL in a popup over the virtual screen, check that FitPicture keeps the picture's shape, and
 * check that SystemParametersInfoA reports the previous screen-saver flag.
 */
#include <gtest/gtest.h>

#include "window_testing.h"
#include "gl/letterbox.h"
#include "platform/test_window.h"

#include <GL/gl.h>

namespace {

// Marks only depth, width and height as set.
DEVMODEA Mode(DWORD width, DWORD height, DWORD bits) {
    DEVMODEA mode = {};
    mode.dmSize = sizeof(DEVMODEA);
    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    mode.dmBitsPerPel = bits;
    mode.dmPelsWidth = width;
    mode.dmPelsHeight = height;
    return mode;
}

struct DesktopMode {
    int width;
    int height;
    int bits;
};

// Read before any change, so the same mode can be requested again afterwards.
DesktopMode ReadDesktop() {
    HDC screen = GetDC(nullptr);
    return {GetDeviceCaps(screen, HORZRES), GetDeviceCaps(screen, VERTRES), GetDeviceCaps(screen, BITSPIXEL)};
}

class DisplayTest : public ::testing::Test {
protected:
    // Availability is restored before the empty request is sent, so the next test starts with full
    // screen allowed. A request with no fields set succeeds, as the last table case shows.
    void TearDown() override {
        SetFullScreenAvailableForTesting(true);
        DEVMODEA zero = {};
        zero.dmSize = sizeof(DEVMODEA);
        ChangeDisplaySettingsA(&zero, 0);
    }
};

TEST_F(DisplayTest, FullScreenRequestGivesAVirtualScreenAndTheDesktopModeEndsIt) {
    DesktopMode desktop = ReadDesktop();
    ASSERT_GT(desktop.width, 0);
    DEVMODEA saver = Mode(640, 480, 32);
    ASSERT_EQ(ChangeDisplaySettingsA(&saver, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(screen, HORZRES), 640);
    EXPECT_EQ(GetDeviceCaps(screen, VERTRES), 480);
    EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 32);

    DEVMODEA back = Mode(static_cast<DWORD>(desktop.width), static_cast<DWORD>(desktop.height),
                         static_cast<DWORD>(desktop.bits));
    // The frequency is flagged but left at zero, and the desktop request must still succeed with
    // this extra field.
    back.dmFields |= DM_DISPLAYFREQUENCY;
    ASSERT_EQ(ChangeDisplaySettingsA(&back, 0), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(GetDeviceCaps(screen, HORZRES), desktop.width);
    EXPECT_EQ(GetDeviceCaps(screen, VERTRES), desktop.height);
}

TEST_F(DisplayTest, RequestsAnsweredAsTheirModeDeserves) {
    struct Case {
        DWORD width, height, bits, flags;
        bool available;
        LONG expected;
    };
    // Depths 32 and 16 are accepted and 8 is a bad mode. A width of 100000 is also a bad mode.
    // With full screen unavailable, a well-formed request fails outright. A request with no fields
    // set succeeds, as does a null DEVMODE.
    for (Case c : {Case{640, 480, 32, CDS_FULLSCREEN, true, DISP_CHANGE_SUCCESSFUL},
                   Case{640, 480, 16, CDS_FULLSCREEN, true, DISP_CHANGE_SUCCESSFUL},
                   Case{640, 480, 8, CDS_FULLSCREEN, true, DISP_CHANGE_BADMODE},
                   Case{100000, 480, 32, CDS_FULLSCREEN, true, DISP_CHANGE_BADMODE},
                   Case{640, 480, 32, CDS_FULLSCREEN, false, DISP_CHANGE_FAILED},
                   Case{0, 0, 0, 0, false, DISP_CHANGE_SUCCESSFUL}}) {
        SetFullScreenAvailableForTesting(c.available);
        DEVMODEA mode = Mode(c.width, c.height, c.bits);
        EXPECT_EQ(ChangeDisplaySettingsA(&mode, c.flags), c.expected) << c.width << "x" << c.height << "x" << c.bits;
    }
    EXPECT_EQ(ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
}

TEST_F(DisplayTest, APopupOverTheVirtualScreenDrawsAtItsSize) {
    DEVMODEA saver = Mode(640, 480, 32);
    ASSERT_EQ(ChangeDisplaySettingsA(&saver, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);
    HWND window = MakeTestWindow(WS_POPUP | WS_VISIBLE, 640, 480);
    ASSERT_NE(window, nullptr);
    RECT rect;
    ASSERT_TRUE(GetWindowRect(window, &rect));
    EXPECT_EQ(rect.right, 640);
    EXPECT_EQ(rect.bottom, 480);

    HDC dc = GetDC(window);
    PIXELFORMATDESCRIPTOR request = {};
    request.nSize = sizeof request;
    request.nVersion = 1;
    request.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    int format = ChoosePixelFormat(dc, &request);
    ASSERT_NE(format, 0);
    ASSERT_TRUE(SetPixelFormat(dc, format, &request));
    HGLRC context = wglCreateContext(dc);
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(wglMakeCurrent(dc, context));

    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 640);
    EXPECT_EQ(viewport[3], 480);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_TRUE(SwapBuffers(dc));
    // The program's framebuffer keeps its picture and clear colour across the swap.
    GLubyte pixel[4] = {};
    // GL counts rows from the bottom, so (639, 479) is the top-right pixel, and a full-size red
    // clear must reach it.
    glReadPixels(639, 479, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 0);
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(clear[0], 1.0f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // The window is destroyed first, and releasing and deleting the context must still succeed
    // after that.
    DestroyWindow(window);
    EXPECT_TRUE(wglMakeCurrent(nullptr, nullptr));
    EXPECT_TRUE(wglDeleteContext(context));
}

TEST(Letterbox, PictureKeepsItsShapeInsideTheDrawable) {
    struct Case {
        int drawableWidth, drawableHeight;
        Letterbox expected;
    };
    // For a 640x480 picture, 1920x1080 is limited by height: width = 1080 * 4 / 3 = 1440 and left
    // = (1920 - 1440) / 2 = 240. 1280x1024 is limited by width: height = 960 and bottom = (1024 -
    // 960) / 2 = 32.
    for (Case c : {Case{640, 480, {0, 0, 640, 480}},       // same size
                   Case{1024, 768, {0, 0, 1024, 768}},     // same shape
                   Case{1920, 1080, {240, 0, 1440, 1080}},  // bars left and right
                   Case{1280, 1024, {0, 32, 1280, 960}},    // bars above and below
                   Case{0, 0, {0, 0, 0, 0}}}) {
        Letterbox box = FitPicture(c.drawableWidth, c.drawableHeight, 640, 480);
        EXPECT_EQ(box.left, c.expected.left) << c.drawableWidth;
        EXPECT_EQ(box.bottom, c.expected.bottom) << c.drawableWidth;
        EXPECT_EQ(box.width, c.expected.width) << c.drawableWidth;
        EXPECT_EQ(box.height, c.expected.height) << c.drawableWidth;
    }
}

TEST(SystemParameters, ScreenSaverRunningReportsThePreviousState) {
    BOOL previous = TRUE;
    // Each call stores the state before the change, so setting TRUE then FALSE reads back FALSE
    // then TRUE. The action code 0x1234 is not handled and returns FALSE.
    EXPECT_TRUE(SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, TRUE, &previous, 0));
    EXPECT_FALSE(previous);
    EXPECT_TRUE(SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, FALSE, &previous, 0));
    EXPECT_TRUE(previous);
    EXPECT_FALSE(SystemParametersInfoA(0x1234, 0, nullptr, 0));
}

}  // namespace
