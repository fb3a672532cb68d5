// A hidden window with an OpenGL context for drawing the intro with no
// display (SDL's offscreen video driver), and the frame read back from it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

struct CaptureContext {
    HWND window;
    HDC dc;
    HGLRC context;
    int width;
    int height;
};

// Made current on the calling thread, multisampled with this many samples
// per pixel where the GL offers it. False with a one-line message.
bool OpenCaptureContext(int width, int height, int samples, CaptureContext* capture, std::string* error);
void CloseCaptureContext(CaptureContext* capture);
// The back buffer as RGBA rows, bottom row first: width x height x 4 bytes.
void ReadCaptureFrame(const CaptureContext& capture, std::uint8_t* rgba);
