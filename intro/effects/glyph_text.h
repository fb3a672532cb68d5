// Text laid out with the outline font: formatted into a bounded buffer,
// keeping only the characters the font has glyphs for.
#pragma once

#include <cstdarg>

constexpr int kLastGlyphCode = 127;

bool HasGlyph(char character);
// Formats into `buffer` (`bytes` with the terminator), cutting an over-long
// text, then drops every character without a glyph (codes outside 32 to 127)
// so that it takes neither time nor place nor random draws. Returns the
// length left.
int FormatGlyphText(char* buffer, int bytes, const char* format, va_list arguments);
