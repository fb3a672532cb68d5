// GDI font objects and the font each device context has selected.
#pragma once

#include <windows.h>

#include <string>

// What CreateFontA was asked for; the face behind it is chosen only when
// glyphs are wanted.
struct FontRequest {
    std::string faceName;
    int height = 0;
    int weight = 0;  // FW_ scale, 0 to 1000
    bool italic = false;
};

// The request of the font selected into `dc`, copied at selection so that
// deleting the font object leaves the DC usable; false when none is selected.
bool SelectedFontRequest(HDC dc, FontRequest* request);
