// PNG files of 8 bits per channel, RGB or RGBA.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PngPicture {
    const std::uint8_t* pixels;  // rows of width x channels bytes, no padding
    int width;
    int height;
    int channels;   // 3 (RGB) or 4 (RGBA)
    bool bottomUp;  // the first row in memory is the picture's last, as GL reads it
};

// The file's bytes; false with a one-line message.
bool EncodePng(const PngPicture& picture, std::vector<std::uint8_t>* bytes, std::string* error);
// Written whole or not at all; false with a one-line message.
bool WritePngFile(const std::string& path, const PngPicture& picture, std::string* error);
