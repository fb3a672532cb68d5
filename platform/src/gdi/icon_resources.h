// The images of an icon group resource, decoded; shared by dialogs and
// windows.
#pragma once

#include <windows.h>

#include <vector>

#include "gdi/dib_image.h"

// Every image of the group that decodes, in the group's order; empty when
// the group is missing or damaged.
std::vector<RgbaImage> LoadIconGroupImages(LPCSTR name);
// What LoadIconA handed out for `icon`: its largest image, or null.
const RgbaImage* LargestIconImage(HICON icon);
