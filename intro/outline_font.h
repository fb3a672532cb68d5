// The outline font the text effects draw with: glyph metrics for codes 32
// to 127 and one display list per glyph.
#pragma once

#include <windows.h>
#include <GL/gl.h>

constexpr int kFirstGlyph = 32;
constexpr int kGlyphCount = 96;

struct OutlineFont {
    GLYPHMETRICSFLOAT metrics[256];  // index = character code - 32
    GLuint listBase;                 // list of code 32; code c is listBase + c - 32
};
