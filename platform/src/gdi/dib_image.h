// Device-independent bitmaps as resources hold them (BITMAPINFOHEADER,
// colour table, pixel rows), turned into plain RGBA pixels.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<BYTE> pixels;  // red, green, blue, alpha; top row first
};

// Uncompressed 1-, 4- and 8-bit images with a colour table, 24- and 32-bit
// ones without; false, with the reason, for anything else or a short buffer.
bool DecodeDib(const BYTE* data, std::size_t size, RgbaImage* image, std::string* reason);

// An icon image: a DIB of twice the icon's height, the colour rows followed
// by the 1-bit mask whose set bits are transparent.
bool DecodeIconImage(const BYTE* data, std::size_t size, RgbaImage* image, std::string* reason);
