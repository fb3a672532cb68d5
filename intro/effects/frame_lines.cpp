// Two thin white corner brackets that frame the window: one 40 pixels below
// the top edge turning down 15 pixels from the left, and the same bracket
// turned by half a turn at the bottom right.
#include <windows.h>
#include <GL/gl.h>

#include "intro/effects/cameras.h"
#include "intro/effects/effects.h"
#include "intro/viewport.h"

namespace {

constexpr float kInsetY = 40.0f;  // pixels from the top and bottom edges
constexpr float kInsetX = 15.0f;  // pixels from the left and right edges
constexpr float kLineWidth = 1.0f;  // pixels
constexpr float kDepth = -1.0f;   // flat overlays lie at the near end of the pixel volume
constexpr float kColour[4] = {1.0f, 1.0f, 1.0f, 0.7f};

void DrawBracket(float x0, float y0, float x1, float y1, float x2, float y2) {
    glBegin(GL_LINE_STRIP);
    glColor4f(kColour[0], kColour[1], kColour[2], kColour[3]);
    glVertex3f(x0, y0, kDepth);
    glVertex3f(x1, y1, kDepth);
    glVertex3f(x2, y2, kDepth);
    glEnd();
}

}  // namespace

void DrawFrameLines() {
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glLineWidth(ScaledPixels(kLineWidth));
    SetPixelProjection();
    const PixelSpace space = PixelSpaceOf(ViewportSize);
    const auto w = float(space.width);
    const auto h = float(space.height);
    DrawBracket(w, kInsetY, kInsetX, kInsetY, kInsetX, h);
    DrawBracket(0.0f, h - kInsetY, w - kInsetX, h - kInsetY, w - kInsetX, 0.0f);
}
