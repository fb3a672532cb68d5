// The two title lines that frame every scene, the event's name at the top
// and the group's name at the bottom, each a translucent black shadow under
// near-opaque white; in scenes 2 and 3 one of them jolts sideways on the beat.
#include <windows.h>
#include <GL/gl.h>

#include <cstdarg>

#include "intro/beat_clock.h"
#include "intro/effects/cameras.h"
#include "intro/effects/effects.h"
#include "intro/effects/glyph_text.h"
#include "intro/intro_resources.h"

namespace {

constexpr const char* kEventLine = "- T e s s o r   2 0 0 2 -";
constexpr const char* kGroupLine = "- C o p p e r w i c k s -";
constexpr int kEventJoltScene = 2;
constexpr int kGroupJoltScene = 3;

constexpr int kTextBytes = 256;  // with the terminator

// Model units: the jolt starts at 0.03 on the beat and is gone 0.09 s later.
constexpr float kJoltStart = 0.03f;
constexpr float kJoltFallPerSecond = 0.33333334f;  // 1/3 in single precision

constexpr float kScaleX = 0.16f;  // glyphs twice as wide as high
constexpr float kScaleY = 0.08f;
constexpr float kTextDistance = 1.5f;  // in front of the 45-degree camera

constexpr float kShadowColour[4] = {0.0f, 0.0f, 0.0f, 0.4f};
constexpr float kTextColour[4] = {1.0f, 1.0f, 1.0f, 0.9f};

struct LinePlace {
    float shadowX, shadowY, x, y;  // the shadow sits 0.01 right of and below
};
constexpr LinePlace kEventPlace = {-0.79f, 0.53f, -0.8f, 0.54f};
constexpr LinePlace kGroupPlace = {-0.29f, -0.59f, -0.3f, -0.58f};

void DrawTitleLine(const LinePlace& place, float shift, const char* text) {
    glColor4f(kShadowColour[0], kShadowColour[1], kShadowColour[2], kShadowColour[3]);
    DrawTitleText(place.shadowX + shift, place.shadowY, kScaleX, kScaleY, text);
    glColor4f(kTextColour[0], kTextColour[1], kTextColour[2], kTextColour[3]);
    DrawTitleText(place.x + shift, place.y, kScaleX, kScaleY, text);
}

}  // namespace

void PrintOutline(const OutlineFont* font, const char* format, ...) {
    if (font == nullptr || format == nullptr) return;
    char text[kTextBytes];
    va_list arguments;
    va_start(arguments, format);
    const int length = FormatGlyphText(text, kTextBytes, format, arguments);
    va_end(arguments);
    glPushAttrib(GL_LIST_BIT);
    // Each glyph's list draws it and moves on by its advance.
    glListBase(font->listBase - GLuint(kFirstGlyph));
    glCallLists(length, GL_UNSIGNED_BYTE, text);
    glPopAttrib();
}

void DrawTitleText(float x, float y, float scaleX, float scaleY, const char* text) {
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glPushMatrix();
    glLoadIdentity();
    glTranslatef(x, y, -kTextDistance);
    glScalef(scaleX, scaleY, 1.0f);
    // The text is printed, never read as a format.
    PrintOutline(introResources.font, text == nullptr ? nullptr : "%s", text);
    glPopMatrix();
    glDisable(GL_BLEND);
}

void DrawTitles(int sceneNumber) {
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    SetPerspective45();
    const float jolt = kJoltStart - TimeSinceBeat() * kJoltFallPerSecond;
    const bool jolting = jolt > 0.0f;
    DrawTitleLine(kEventPlace, sceneNumber == kEventJoltScene && jolting ? jolt : 0.0f, kEventLine);
    DrawTitleLine(kGroupPlace, sceneNumber == kGroupJoltScene && jolting ? -jolt : 0.0f, kGroupLine);
}
