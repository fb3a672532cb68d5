// The intro's procedural textures as PNG files, built as the start-up builds
// them (same generator, same order of draws) but without GL.
#pragma once

#include <string>

// Writes dome.png, environment.png (after the blend), work.png and image.png
// into `folder`, made when missing. False with a one-line message; then none
// of them is left behind.
bool ExportIntroTextures(const std::string& folder, std::string* error);
