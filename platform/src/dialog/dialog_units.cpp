/*
 * Converts dialog units to pixels. A horizontal unit is a quarter of the base width and a vertical
 * unit an eighth of the base height, and each value is rounded separately by MulDivRounded.
 * BaseUnitsFromFontMeasures derives the base width from the 52-letter advance total.
 */
#include "dialog/dialog_units.h"

#include <cstdint>

namespace {

constexpr int kHorizontalUnitsPerBase = 4;
constexpr int kVerticalUnitsPerBase = 8;
constexpr int kLetterCount = 52;

}  // namespace

int MulDivRounded(int number, int numerator, int denominator) {
    if (denominator == 0) {
        return 0;
    }
    // A 64-bit product, so int inputs cannot overflow before the division.
    std::int64_t product = static_cast<std::int64_t>(number) * numerator;
    std::int64_t divisor = denominator;
    if (divisor < 0) {
        product = -product;
        divisor = -divisor;
    }
    const std::int64_t half = divisor / 2;
    // Halves round away from zero: -7 * 3 / 2 = -10.5 gives (-21 - 1) / 2 = -11.
    return static_cast<int>((product >= 0 ? product + half : product - half) / divisor);
}

int HorizontalDialogUnitsToPixels(DialogBaseUnits units, int dialogUnits) {
    // For example, 50 units at base width 6 give 50 * 6 / 4 = 75 pixels.
    return MulDivRounded(dialogUnits, units.horizontal, kHorizontalUnitsPerBase);
}

int VerticalDialogUnitsToPixels(DialogBaseUnits units, int dialogUnits) {
    return MulDivRounded(dialogUnits, units.vertical, kVerticalUnitsPerBase);
}

PixelRect DialogRectToPixels(DialogBaseUnits units, int x, int y, int width, int height) {
    return {HorizontalDialogUnitsToPixels(units, x), VerticalDialogUnitsToPixels(units, y),
            HorizontalDialogUnitsToPixels(units, width), VerticalDialogUnitsToPixels(units, height)};
}

// total / 26 is twice the average letter; adding one before halving rounds
// the average to the nearest pixel.
DialogBaseUnits BaseUnitsFromFontMeasures(int letterAdvancesTotal, int characterHeight) {
    // A total of 325 gives 325 / 26 = 12, then (12 + 1) / 2 = 6.
    return {(letterAdvancesTotal / (kLetterCount / 2) + 1) / 2, characterHeight};
}
