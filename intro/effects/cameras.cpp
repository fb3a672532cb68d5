// The camera set-ups and the square capture into a texture.
#include "cameras.h"

#include <GL/glu.h>

#include "intro/texture_store.h"
#include "intro/viewport.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr double kDefaultFieldOfView = 45.0;  // degrees

// A window with no height has no shape; it is drawn as if square rather
// than with an infinite aspect.
double AspectOf(int width, int height) { return height > 0 ? double(width) / double(height) : 1.0; }

void LoadPerspective(double fieldOfView, double aspect) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(fieldOfView, aspect, kNearPlane, kFarPlane);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// Texels of the capture that lie outside the window (a window lower or
// narrower than the square) would otherwise hold whatever the driver leaves
// there; they are made transparent black instead.
void ClearOutsideWindow(int size, int windowWidth, int windowHeight) {
    static std::vector<std::uint8_t> zeros;
    const int rowsOutside = size - std::clamp(windowHeight, 0, size);
    const int columnsOutside = size - std::clamp(windowWidth, 0, size);
    if (rowsOutside == 0 && columnsOutside == 0) return;
    const std::size_t needed = std::size_t(size) * std::size_t(std::max(rowsOutside, columnsOutside)) * 4;
    if (zeros.size() < needed) zeros.resize(needed, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (rowsOutside > 0) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, size - rowsOutside, size, rowsOutside, GL_RGBA, GL_UNSIGNED_BYTE,
                        zeros.data());
    }
    if (columnsOutside > 0) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, size - columnsOutside, 0, columnsOutside, size, GL_RGBA,
                        GL_UNSIGNED_BYTE, zeros.data());
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

}  // namespace

void SetPixelProjection() {
    const WindowSize size = ViewportSize;
    glViewport(ViewportOrigin.x, ViewportOrigin.y, size.width, size.height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Virtual pixels: whatever the window's resolution, the overlays keep
    // their places. An empty window still gets a valid volume: glOrtho
    // refuses a flat one.
    const PixelSpace space = PixelSpaceOf(size);
    glOrtho(0.0, std::max(space.width, 1.0), std::max(space.height, 1.0), 0.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void SetPerspective(float fieldOfView) {
    const WindowSize size = ViewportSize;
    glViewport(ViewportOrigin.x, ViewportOrigin.y, size.width, size.height);
    LoadPerspective(fieldOfView, AspectOf(size.width, size.height));
}

void SetPerspective45() { SetPerspective(float(kDefaultFieldOfView)); }

CaptureLimits ReadCaptureLimits() {
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    GLint viewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    largest = std::min({largest, viewport[0], viewport[1]});
    // Before 2.0 a GL may take only powers of two (512 is one).
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    const bool anySide = (version != nullptr && version[0] >= '2' && version[0] <= '9') ||
                         (extensions != nullptr && std::strstr(extensions, "GL_ARB_texture_non_power_of_two"));
    return {std::max(largest, 0), anySide};
}

int ScaledCaptureSize(int virtualSize, const CaptureLimits& limits) {
    const int largest = limits.largestSide > 0 ? limits.largestSide : virtualSize;
    return CaptureSide(virtualSize, PictureScale(ViewportSize), largest, limits.anySide);
}

void BeginSquareCapture(float fieldOfView, int size) {
    // Clearing ignores the viewport: the whole window is cleared.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    LoadPerspective(fieldOfView, AspectOf(size, size));
    glViewport(ViewportOrigin.x, ViewportOrigin.y, size, size);
    glLoadIdentity();
}

void CopyToTexture(int size, const StoredTexture* texture, int windowWidth, int windowHeight,
                   unsigned char clearDepth) {
    glFlush();
    if (texture != nullptr) {
        glBindTexture(GL_TEXTURE_2D, texture->glName);
        glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, ViewportOrigin.x, ViewportOrigin.y, size, size, 0);
        ClearOutsideWindow(size, windowWidth, windowHeight);
    }
    glClear(clearDepth ? GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT);
    glViewport(ViewportOrigin.x, ViewportOrigin.y, windowWidth, windowHeight);
}
