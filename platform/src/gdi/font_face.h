// Which font draws a requested face: an installed one that fontconfig finds
// under exactly the requested family, else the face built into the program.
#pragma once

#include "gdi/font_objects.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <span>
#include <string>

// Set to "embedded" to draw with the built-in face whatever is installed,
// so that pictures do not depend on the machine's fonts (tests use it).
inline constexpr const char* kFontChoiceVariable = "SPARSE_SAVER_FONT";

struct FaceChoice {
    bool embedded = true;
    std::string file;  // the installed face's file when not embedded
    int index = 0;     // face number inside that file
};

FaceChoice ChooseFontFace(const FontRequest& request);

// Opens the chosen face, or the built-in one when an installed file cannot
// be read; null only when neither loads.
FT_Face OpenFontFace(FT_Library library, const FaceChoice& choice);

// The glyph that draws a character code of the ANSI code page (Windows-1252);
// codes above 255 are taken as Unicode. 0 (the face's missing-glyph box)
// when the face has no such character.
FT_UInt GlyphIndexOfAnsiCode(FT_Face face, unsigned code);

// DejaVu Sans Condensed Bold, as the build found it.
std::span<const unsigned char> EmbeddedFallbackFont();
