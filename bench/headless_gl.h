// A hidden window of the given size with a current GL context, on SDL's
// offscreen driver: a real Mesa context without a display.
#pragma once

#include <windows.h>

#include <cstdlib>

// A hidden popup window with a double-buffered RGBA GL context made current on it. Open builds the
// window and then the context, and stops with false at the first failure. The destructor undoes
// whatever exists, so even a half-finished Open is cleaned up.
class HeadlessGl {
public:
    bool Open(int width, int height) {
        // The last argument 0 leaves alone any driver the caller already chose.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        WNDCLASSA windowClass = {};
        windowClass.style = CS_OWNDC;
        windowClass.lpfnWndProc = Procedure;
        windowClass.lpszClassName = "HeadlessBench";
        RegisterClassA(&windowClass);  // already there on a second open
        window = CreateWindowExA(0, "HeadlessBench", "bench", WS_POPUP, 0, 0, width, height, nullptr, nullptr,
                                 nullptr, nullptr);
        if (window == nullptr) return false;
        HDC dc = GetDC(window);
        PIXELFORMATDESCRIPTOR request = {};
        request.nSize = sizeof request;
        request.nVersion = 1;
        request.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
        request.iPixelType = PFD_TYPE_RGBA;
        // A window left behind by a failure here is destroyed later by the destructor.
        if (!SetPixelFormat(dc, ChoosePixelFormat(dc, &request), &request)) return false;
        context = wglCreateContext(dc);
        return context != nullptr && wglMakeCurrent(dc, context);
    }

    ~HeadlessGl() {
        // The context is released from this thread before it is deleted.
        wglMakeCurrent(nullptr, nullptr);
        if (context != nullptr) wglDeleteContext(context);
        if (window != nullptr) DestroyWindow(window);
    }

    HWND window = nullptr;
    HGLRC context = nullptr;

private:
    static LRESULT CALLBACK Procedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
        return DefWindowProcA(handle, message, wParam, lParam);
    }
};
