// The dialog font as this machine draws it: the face fontconfig substitutes
// for the template's face, and the base units that face gives.
#pragma once

#include "dialog/dialog_units.h"

#include <string>

// Screen resolution that point sizes are converted at (GTK scales the whole
// dialog on high-resolution screens).
inline constexpr int kDialogDotsPerInch = 96;

struct DialogFont {
    std::string family;  // the substituted face's family
    int pixelHeight = 0; // em height
    DialogBaseUnits baseUnits = kClassicDialogBaseUnits;
};

// The point size at kDialogDotsPerInch, in whole pixels.
int DialogFontPixelHeight(int pointSize);

// False, with the reason, when no face can be found or measured; the font
// then keeps the classic base units.
bool MeasureDialogFont(const std::string& faceName, int pointSize, int weight, bool italic, DialogFont* font,
                       std::string* reason);
