// Windows made after RequestMultisampling draw into a multisampled buffer
// where the GL offers one, and the mesh scenes' copy of the picture into a
// texture still works from it. (This machine's software renderer reports
// the samples but draws no smoother edges with them, so the edges are not
// measured here.)
#include <windows.h>
#include <GL/gl.h>

#include <gtest/gtest.h>

#include "platform/include/platform_services.h"

namespace {

constexpr int kSide = 64;

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

struct GlWindow {
    HWND window = nullptr;
    HDC dc = nullptr;
    HGLRC context = nullptr;

    explicit GlWindow(int samples) {
        WNDCLASSA windowClass = {};
        windowClass.style = CS_OWNDC;
        windowClass.lpfnWndProc = Procedure;
        windowClass.lpszClassName = "MultisampleTest";
        RegisterClassA(&windowClass);  // already there after the first window
        RequestMultisampling(samples);
        window = CreateWindowExA(0, "MultisampleTest", "multisample test", WS_POPUP, 0, 0, kSide, kSide, nullptr,
                                 nullptr, nullptr, nullptr);
        RequestMultisampling(0);
        if (window == nullptr) return;
        dc = GetDC(window);
        PIXELFORMATDESCRIPTOR request = {};
        request.nSize = sizeof request;
        request.nVersion = 1;
        request.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
        request.iPixelType = PFD_TYPE_RGBA;
        const int format = ChoosePixelFormat(dc, &request);
        if (format == 0 || !SetPixelFormat(dc, format, &request)) return;
        context = wglCreateContext(dc);
        if (context != nullptr) wglMakeCurrent(dc, context);
    }
    ~GlWindow() {
        wglMakeCurrent(nullptr, nullptr);
        if (context != nullptr) wglDeleteContext(context);
        if (window != nullptr) {
            ReleaseDC(window, dc);
            DestroyWindow(window);
        }
    }
};

TEST(Multisampling, AWindowMadeAfterTheRequestHasTheSamplesAndCopiesIntoTextures) {
    struct SamplesCase {
        int asked;
        GLint samples;
    };
    for (const SamplesCase c : {SamplesCase{0, 0}, SamplesCase{4, 4}}) {
        SCOPED_TRACE(c.asked);
        GlWindow gl(c.asked);
        ASSERT_NE(gl.context, nullptr);
        GLint samples = 0;
        glGetIntegerv(GL_SAMPLES, &samples);
        EXPECT_EQ(samples, c.samples);
        // What the mesh scenes do with the picture.
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 0, 0, kSide, kSide, 0);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        glDeleteTextures(1, &texture);
    }
}

}  // namespace
