// The binary forms resources take inside an executable: extended dialog
// templates, string-table bundles, bitmaps without their file header, and
// icons split into images and a group directory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// An ordinal (number) or a string, as names, classes and texts are stored.
struct NameOrOrdinal {
    bool isOrdinal = false;
    std::uint16_t ordinal = 0;
    std::string text;  // ASCII
};

struct DialogItemSpec {
    std::uint32_t helpId = 0;
    std::uint32_t exStyle = 0;
    std::uint32_t style = 0;
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t cx = 0;
    std::int16_t cy = 0;
    std::uint32_t id = 0;
    NameOrOrdinal windowClass;
    NameOrOrdinal text;
};

struct DialogSpec {
    std::uint32_t helpId = 0;
    std::uint32_t exStyle = 0;
    std::uint32_t style = 0;
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t cx = 0;
    std::int16_t cy = 0;
    NameOrOrdinal menu;
    NameOrOrdinal windowClass;
    std::string caption;
    bool hasFont = false;  // written when the style has DS_SETFONT
    std::uint16_t pointSize = 0;
    std::uint16_t weight = 0;
    std::uint8_t italic = 0;
    std::uint8_t charSet = 0;
    std::string faceName;
    std::vector<DialogItemSpec> items;
};

inline constexpr std::uint32_t kSetFontStyle = 0x00000040;  // DS_SETFONT

Bytes DialogTemplateBytes(const DialogSpec& dialog);

inline constexpr int kStringsPerBundle = 16;
// Strings id / 16 * 16 to that + 15 are stored together, in one resource
// whose id is id / 16 + 1.
Bytes StringBundleBytes(const std::vector<std::string>& strings);

// A .bmp file without its 14-byte file header; false with the reason when
// it is no bitmap file.
bool BitmapResourceBytes(const Bytes& file, Bytes* resource, std::string* reason);

struct IconImage {
    std::uint8_t width;
    std::uint8_t height;
    std::uint8_t colourCount;
    std::uint16_t planes;
    std::uint16_t bitCount;
    Bytes data;
};

// The images of a .ico file.
bool ReadIconFile(const Bytes& file, std::vector<IconImage>* images, std::string* reason);
// The group directory naming each image by its icon resource id.
Bytes IconGroupBytes(const std::vector<IconImage>& images, const std::vector<std::uint16_t>& ids);
