// Reading and writing the reference frames: 8-bit RGB PNG files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // top row first
};

bool ReadPng(const std::string& path, RgbImage* image);
bool WritePng(const std::string& path, const RgbImage& image);
