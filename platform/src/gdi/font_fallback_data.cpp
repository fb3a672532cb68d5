// The fallback face built into the program: DejaVu Sans Condensed Bold from
// Debian's fonts-dejavu-extra, under the Bitstream Vera / DejaVu licence,
// which allows embedding. The assembler copies the file in at build time.
#include "gdi/font_face.h"

#ifndef SPARSE_FALLBACK_FONT_FILE
#error "The build names the fallback font file in SPARSE_FALLBACK_FONT_FILE"
#endif

asm(".pushsection .rodata\n"
    ".balign 16\n"
    ".globl sparse_fallback_font_start\n"
    ".hidden sparse_fallback_font_start\n"
    "sparse_fallback_font_start:\n"
    ".incbin \"" SPARSE_FALLBACK_FONT_FILE "\"\n"
    ".globl sparse_fallback_font_end\n"
    ".hidden sparse_fallback_font_end\n"
    "sparse_fallback_font_end:\n"
    ".popsection\n");

extern "C" {
__attribute__((visibility("hidden"))) extern const unsigned char sparse_fallback_font_start[];
__attribute__((visibility("hidden"))) extern const unsigned char sparse_fallback_font_end[];
}

std::span<const unsigned char> EmbeddedFallbackFont() {
    return {sparse_fallback_font_start, sparse_fallback_font_end};
}
