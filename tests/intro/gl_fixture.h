// A real OpenGL context on a hidden 640 x 480 window (SDL's offscreen
// driver), made current for the test's thread.
#pragma once

#include <windows.h>
#include <GL/gl.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "intro/viewport.h"

// Gives each test a real OpenGL context, current on the test's thread, on a borderless popup
// window that is never shown, plus helpers that read pixels back and query GL switches. SetUp
// builds the window, its device context, the pixel format and the context in that order, then
// points the shared ViewportSize at the window's size. TearDown undoes this in reverse and puts
// ViewportSize back. Derived fixtures call GlTest::SetUp first and GlTest::TearDown last.
constexpr int kTestWidth = 640;
constexpr int kTestHeight = 480;

struct RgbaPixel {
    std::uint8_t r, g, b, a;
};

class GlTest : public ::testing::Test {
protected:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        return DefWindowProcA(window, message, wParam, lParam);
    }

    void SetUp() override {
        WNDCLASSA windowClass = {};
        // CS_OWNDC gives the window a private device context, so the pixel format set below stays
        // with the dc kept here.
        windowClass.style = CS_OWNDC;
        windowClass.lpfnWndProc = Procedure;
        windowClass.lpszClassName = "IntroTest";
        RegisterClassA(&windowClass);  // already there after the first test
        window = CreateWindowExA(0, "IntroTest", "intro test", WS_POPUP, 0, 0, size.width, size.height, nullptr,
                                 nullptr, nullptr, nullptr);
        // A failed ASSERT ends SetUp early, but TearDown still runs, which is why it checks each
        // handle for null.
        ASSERT_NE(window, nullptr);
        dc = GetDC(window);
        PIXELFORMATDESCRIPTOR request = {};
        request.nSize = sizeof request;
        request.nVersion = 1;
        request.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
        request.iPixelType = PFD_TYPE_RGBA;
        int format = ChoosePixelFormat(dc, &request);
        ASSERT_TRUE(SetPixelFormat(dc, format, &request));
        context = wglCreateContext(dc);
        ASSERT_NE(context, nullptr);
        ASSERT_TRUE(wglMakeCurrent(dc, context));
        // ViewportSize is shared with the code under test, so its old value is kept for TearDown
        // to put back for later tests.
        savedViewport = ViewportSize;
        ViewportSize = size;
        glViewport(0, 0, size.width, size.height);
    }

    void TearDown() override {
        ViewportSize = savedViewport;
        // The context is released from the thread before it is deleted, and it is deleted before
        // its window goes.
        wglMakeCurrent(nullptr, nullptr);
        if (context != nullptr) wglDeleteContext(context);
        if (window != nullptr) DestroyWindow(window);
        context = nullptr;
        window = nullptr;
    }

    // Pixel at window column x and row y counted from the top, as on screen.
    static RgbaPixel PixelAt(int x, int y) {
        RgbaPixel pixel = {};
        // GL counts rows from the bottom, so y = 0 reads GL row 479 and y = 479 reads row 0.
        glReadPixels(x, kTestHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &pixel);
        return pixel;
    }

    static std::vector<RgbaPixel> ReadFrame() {
        std::vector<RgbaPixel> pixels(kTestWidth * kTestHeight);
        // Rows come bottom row first, and 4-byte RGBA rows pack tightly under GL's default pack
        // alignment of 4.
        glReadPixels(0, 0, kTestWidth, kTestHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    static bool Enabled(GLenum capability) { return glIsEnabled(capability) == GL_TRUE; }

    // The window's size; PixelAt and ReadFrame assume the usual one.
    WindowSize size = {kTestWidth, kTestHeight};
    HWND window = nullptr;
    HDC dc = nullptr;
    HGLRC context = nullptr;
    WindowSize savedViewport = {};
};
