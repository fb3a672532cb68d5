// Dialog units: a template measures its dialog and controls in quarters of
// the dialog font's average character width and eighths of its height.
#pragma once

#include <windows.h>

// Average character width and character height of the dialog font, pixels.
struct DialogBaseUnits {
    int horizontal;
    int vertical;
};

struct PixelRect {
    int x;
    int y;
    int width;
    int height;
};

// What 8-point "MS Sans Serif" gives at 96 dpi: used when no font can be
// measured.
inline constexpr DialogBaseUnits kClassicDialogBaseUnits = {6, 13};

// number * numerator / denominator, rounded half away from zero; 0 when the
// denominator is 0.
int MulDivRounded(int number, int numerator, int denominator);

int HorizontalDialogUnitsToPixels(DialogBaseUnits units, int dialogUnits);
int VerticalDialogUnitsToPixels(DialogBaseUnits units, int dialogUnits);
// Position and size are converted each on its own, as dialogs are laid out.
PixelRect DialogRectToPixels(DialogBaseUnits units, int x, int y, int width, int height);

// Base units from the font's measures: the average advance of the 52 Latin
// letters (from the total advance of "A".."Z" then "a".."z") and the
// character height.
DialogBaseUnits BaseUnitsFromFontMeasures(int letterAdvancesTotal, int characterHeight);
