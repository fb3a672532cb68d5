// Formatting of the text the outline font draws.
#include "glyph_text.h"

#include <cstdio>

#include "intro/outline_font.h"

bool HasGlyph(char character) {
    // The cast keeps bytes above 127 from comparing as negative.
    const int code = static_cast<unsigned char>(character);
    return code >= kFirstGlyph && code <= kLastGlyphCode;
}

// Formats with vsnprintf, truncating to bytes − 1 characters. It then compacts in place, keeping
// only characters with a glyph, and returns the kept length. The buffer is terminated whenever
// bytes > 0.
int FormatGlyphText(char* buffer, int bytes, const char* format, va_list arguments) {
    if (bytes <= 0) return 0;
    buffer[0] = '\0';
    if (format == nullptr || std::vsnprintf(buffer, static_cast<std::size_t>(bytes), format, arguments) < 0) {
        buffer[0] = '\0';
        return 0;
    }
    int length = 0;
    for (const char* from = buffer; *from != '\0'; ++from) {
        if (HasGlyph(*from)) buffer[length++] = *from;
    }
    buffer[length] = '\0';
    return length;
}
