// Windows bitmap (.bmp) and icon (.ico) files of indexed pictures.
#pragma once

#include "canvas.h"

#include <string>
#include <vector>

// An 8-bit bitmap with its palette padded to 256 colours.
std::vector<std::uint8_t> BitmapFile(const IndexedPicture& picture);
// One 16-colour (4-bit) image per picture, each with its transparency mask.
std::vector<std::uint8_t> IconFile(const std::vector<IndexedPicture>& pictures);

bool WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
