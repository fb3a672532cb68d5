/*
 * Turns a template's font request into dialog base units for this machine. MeasureDialogFont
 * converts the point size to pixels at kDialogDotsPerInch and asks fontconfig which face file it
 * would substitute. It then opens that file with FreeType, totals the advances of the 52 Latin
 * letters and reads the character height. BaseUnitsFromFontMeasures turns those two measures into
 * base units. The DialogFont is filled first with the requested family and the classic base units,
 * so those values stand after a false return; the matched family and measured units replace them
 * only on full success.
 */
#include "dialog/dialog_font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

namespace {

constexpr int kPointsPerInch = 72;
constexpr int kNormalWeight = 400;
// Measured in this order; its 52 letters are the count that BaseUnitsFromFontMeasures divides by.
constexpr const char* kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// The file and the face index inside it are what FreeType opens; family stays empty when
// fontconfig reports none.
struct MatchedFace {
    std::string file;
    int index = 0;
    std::string family;
};

// Whatever face fontconfig substitutes, as a text renderer on this machine
// would draw the name with.
bool MatchFace(const std::string& faceName, int pixelHeight, int weight, bool italic, MatchedFace* matched) {
    FcPattern* query = FcPatternCreate();
    if (query == nullptr) {
        return false;
    }
    FcPatternAddString(query, FC_FAMILY, reinterpret_cast<const FcChar8*>(faceName.c_str()));
    FcPatternAddDouble(query, FC_PIXEL_SIZE, pixelHeight);
    // A template weight of 0 means normal, so it becomes 400 before the OpenType-to-fontconfig
    // weight conversion.
    FcPatternAddInteger(query, FC_WEIGHT, FcWeightFromOpenType(weight != 0 ? weight : kNormalWeight));
    FcPatternAddInteger(query, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Configuration substitution must run before default substitution and before FcFontMatch, so
    // the machine's rules apply before unset fields get defaults.
    FcConfigSubstitute(nullptr, query, FcMatchPattern);
    FcDefaultSubstitute(query);
    FcResult result = FcResultNoMatch;
    FcPattern* face = FcFontMatch(nullptr, query, &result);
    FcPatternDestroy(query);
    if (face == nullptr) {
        return false;
    }
    FcChar8* file = nullptr;
    FcChar8* family = nullptr;
    // Only the file is required: a missing index leaves 0 and a missing family leaves the string
    // empty.
    const bool found = FcPatternGetString(face, FC_FILE, 0, &file) == FcResultMatch;
    if (found) {
        // Copied into std::string before the pattern that owns these strings is destroyed below.
        matched->file = reinterpret_cast<const char*>(file);
        FcPatternGetInteger(face, FC_INDEX, 0, &matched->index);
        if (FcPatternGetString(face, FC_FAMILY, 0, &family) == FcResultMatch) {
            matched->family = reinterpret_cast<const char*>(family);
        }
    }
    FcPatternDestroy(face);
    return found;
}

int RoundedScale(long fontUnits, int pixelHeight, int unitsPerEm) {
    // Font units to pixels, rounded half up: 1854 units at 13 pixels with 2048 units per em gives
    // (24102 + 1024) / 2048 = 12.
    return static_cast<int>((fontUnits * pixelHeight + unitsPerEm / 2) / unitsPerEm);
}

// Ascent plus descent as the Windows metrics of the face give them; faces
// without those fall back to the hinted ascender and descender.
int CharacterHeight(FT_Face face, int pixelHeight) {
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // A zero units-per-em would divide by zero, and an OS/2 table with both Windows values zero
    // gives no height, so both fall to the hinted metrics.
    if (os2 != nullptr && face->units_per_EM != 0 && os2->usWinAscent + os2->usWinDescent > 0) {
        return RoundedScale(os2->usWinAscent, pixelHeight, face->units_per_EM) +
               RoundedScale(os2->usWinDescent, pixelHeight, face->units_per_EM);
    }
    const FT_Size_Metrics& metrics = face->size->metrics;
    // Hinted metrics are 26.6 fixed point; the ascender rounds up, and the negative descender is
    // negated and rounded up. For example, 704 and -192 give 11 + 3 = 14.
    return static_cast<int>((metrics.ascender + 63) / 64 + (-metrics.descender + 63) / 64);
}

// Hinted advances are whole pixels, as the text extents of the letters are.
bool LetterAdvancesTotal(FT_Face face, int* total) {
    *total = 0;
    // Each advance is rounded to the nearest whole pixel before it is added: an advance of 453
    // gives (453 + 32) / 64 = 7.
    for (const char* letter = kLetters; *letter != '\0'; ++letter) {
        // An error loading any one letter fails the whole measurement.
        if (FT_Load_Char(face, static_cast<FT_ULong>(*letter), FT_LOAD_DEFAULT) != 0) {
            return false;
        }
        *total += static_cast<int>((face->glyph->advance.x + 32) / 64);
    }
    return true;
}

bool MeasureFace(const MatchedFace& matched, int pixelHeight, DialogBaseUnits* units, std::string* reason) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        *reason = "FreeType cannot start";
        return false;
    }
    FT_Face face = nullptr;
    bool measured = false;
    int total = 0;
    // Each step runs only if the step before it succeeded, and reason names the first one that
    // failed. The face and the library are released on every path.
    if (FT_New_Face(library, matched.file.c_str(), matched.index, &face) != 0) {
        *reason = "cannot open " + matched.file;
    } else if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelHeight)) != 0) {
        *reason = matched.file + " has no " + std::to_string(pixelHeight) + "-pixel size";
    } else if (!LetterAdvancesTotal(face, &total)) {
        *reason = matched.file + " lacks Latin letters";
    } else {
        *units = BaseUnitsFromFontMeasures(total, CharacterHeight(face, pixelHeight));
        // Units of zero or less count as failure; the caller then discards them.
        measured = units->horizontal > 0 && units->vertical > 0;
        if (!measured) {
            *reason = matched.file + " measures as empty";
        }
    }
    if (face != nullptr) {
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return measured;
}

}  // namespace

// For example, 8 points gives 8 * 96 / 72 = 10.67, which rounds to 11 pixels.
int DialogFontPixelHeight(int pointSize) { return MulDivRounded(pointSize, kDialogDotsPerInch, kPointsPerInch); }

bool MeasureDialogFont(const std::string& faceName, int pointSize, int weight, bool italic, DialogFont* font,
                       std::string* reason) {
    // Filled before any check, so every failure return leaves the requested family and the classic
    // units in font.
    font->pixelHeight = DialogFontPixelHeight(pointSize);
    font->family = faceName;
    font->baseUnits = kClassicDialogBaseUnits;
    if (font->pixelHeight <= 0) {
        *reason = "font size " + std::to_string(pointSize) + " is not a size";
        return false;
    }
    MatchedFace matched;
    // A failure to start fontconfig and a failure to match a face both give the same reason.
    if (!FcInit() || !MatchFace(faceName, font->pixelHeight, weight, italic, &matched)) {
        *reason = "fontconfig finds no face for \"" + faceName + "\"";
        return false;
    }
    DialogBaseUnits units = kClassicDialogBaseUnits;
    if (!MeasureFace(matched, font->pixelHeight, &units, reason)) {
        return false;
    }
    // An empty family from fontconfig keeps the requested name.
    if (!matched.family.empty()) {
        font->family = matched.family;
    }
    font->baseUnits = units;
    return true;
}
