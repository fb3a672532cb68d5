/*
 * Opens a hidden popup window with an OpenGL context made current on the calling thread, and reads
 * back what was drawn into it. OpenCaptureContext registers a window class whose procedure hands
 * every message to the default one, then sets a double-buffered RGBA pixel format and creates the
 * context. A failure after the window exists goes through CloseCaptureContext, so the caller is
 * left with null handles. ReadCaptureFrame has to run on the thread where the context is current,
 * after the frame is drawn.
 */
#include "tools/capture/capture_context.h"

#include <GL/gl.h>

#include "platform/include/platform_services.h"

#include <cstdlib>

namespace {

constexpr const char* kWindowClass = "SparseCapture";

LRESULT CALLBACK CaptureProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

bool OpenCaptureContext(int width, int height, int samples, CaptureContext* capture, std::string* error) {
    *capture = CaptureContext{nullptr, nullptr, nullptr, width, height};
    // Before the first window call: the capture never needs a display.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    WNDCLASSA windowClass = {};
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = CaptureProcedure;
    windowClass.lpszClassName = kWindowClass;
    RegisterClassA(&windowClass);
    // Multisampling is asked for around this one window's creation and turned back off right after
    // it.
    RequestMultisampling(samples);
    capture->window = CreateWindowExA(0, kWindowClass, "capture", WS_POPUP, 0, 0, width, height, nullptr, nullptr,
                                      nullptr, nullptr);
    if (!capture->window) {
        *error = "cannot make a hidden window for drawing";
        return false;
    }
    RequestMultisampling(0);
    capture->dc = GetDC(capture->window);
    PIXELFORMATDESCRIPTOR request = {};
    request.nSize = sizeof request;
    request.nVersion = 1;
    request.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    request.iPixelType = PFD_TYPE_RGBA;
    // ChoosePixelFormat returns the closest format to the request, and SetPixelFormat fixes it on
    // the window's DC. A window's pixel format can be set only once.
    if (!SetPixelFormat(capture->dc, ChoosePixelFormat(capture->dc, &request), &request)) {
        *error = "no OpenGL pixel format for the hidden window";
        CloseCaptureContext(capture);
        return false;
    }
    capture->context = wglCreateContext(capture->dc);
    if (!capture->context || !wglMakeCurrent(capture->dc, capture->context)) {
        *error = "cannot make an OpenGL context for drawing";
        CloseCaptureContext(capture);
        return false;
    }
    return true;
}

void CloseCaptureContext(CaptureContext* capture) {
    // The context is released before it is deleted. Each handle is checked, so this also works on
    // a struct that OpenCaptureContext left half made.
    wglMakeCurrent(nullptr, nullptr);
    if (capture->context) wglDeleteContext(capture->context);
    if (capture->window) DestroyWindow(capture->window);
    capture->context = nullptr;
    capture->window = nullptr;
    capture->dc = nullptr;
}

void ReadCaptureFrame(const CaptureContext& capture, std::uint8_t* rgba) {
    // The intro's own state is left as it was: its frames go on from here.
    GLint alignment = 4;
    // The caller's pack alignment is saved here and restored after the read. Alignment 1 packs
    // rows with no padding, which matches the width x height x 4 buffer.
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, capture.width, capture.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
}
