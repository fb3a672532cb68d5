// Face selection through fontconfig, and opening the face with FreeType.
#include "gdi/font_face.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr int kDefaultWeight = FW_NORMAL;  // what FW_DONTCARE asks for

// Windows-1252 codes 0x80 to 0x9F in Unicode; the five unassigned codes keep
// their own value. The rest of the code page is Latin-1.
constexpr FT_ULong kAnsiHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};
// Symbol fonts put their characters here in their own character map.
constexpr FT_ULong kSymbolCodeBase = 0xF000;

bool EmbeddedFaceForced() {
    const char* choice = std::getenv(kFontChoiceVariable);
    return choice != nullptr && std::strcmp(choice, "embedded") == 0;
}

// fontconfig answers every query with its best guess; only a face that
// carries the requested family name (any of its names) counts.
bool HasFamily(FcPattern* face, const std::string& family) {
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(face, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
        if (FcStrCmpIgnoreCase(name, reinterpret_cast<const FcChar8*>(family.c_str())) == 0) {
            return true;
        }
    }
    return false;
}

bool IsOutlineFace(FcPattern* face) {
    FcBool outline = FcFalse;
    return FcPatternGetBool(face, FC_OUTLINE, 0, &outline) == FcResultMatch && outline;
}

FcPattern* MakeQuery(FcConfig* config, const FontRequest& request) {
    FcPattern* query = FcPatternCreate();
    if (query == nullptr) {
        return nullptr;
    }
    int weight = request.weight == FW_DONTCARE ? kDefaultWeight : request.weight;
    FcPatternAddString(query, FC_FAMILY, reinterpret_cast<const FcChar8*>(request.faceName.c_str()));
    FcPatternAddInteger(query, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(query, FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(query, FC_OUTLINE, FcTrue);
    FcConfigSubstitute(config, query, FcMatchPattern);
    FcDefaultSubstitute(query);
    return query;
}

bool MatchInstalledFace(FcConfig* config, const FontRequest& request, FaceChoice* choice) {
    FcPattern* query = MakeQuery(config, request);
    if (query == nullptr) {
        return false;
    }
    FcResult result = FcResultNoMatch;
    FcPattern* face = FcFontMatch(config, query, &result);
    FcPatternDestroy(query);
    if (face == nullptr) {
        return false;
    }
    FcChar8* file = nullptr;
    int index = 0;
    bool found = HasFamily(face, request.faceName) && IsOutlineFace(face) &&
                 FcPatternGetString(face, FC_FILE, 0, &file) == FcResultMatch;
    if (found) {
        FcPatternGetInteger(face, FC_INDEX, 0, &index);
        choice->embedded = false;
        choice->file = reinterpret_cast<const char*>(file);
        choice->index = index;
    }
    FcPatternDestroy(face);
    return found;
}

// A configuration of our own, gone after the lookup: fonts are chosen once per
// start-up, and fontconfig's shared one is never released.
bool FindInstalledFace(const FontRequest& request, FaceChoice* choice) {
    if (request.faceName.empty()) {
        return false;
    }
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (config == nullptr) {
        return false;
    }
    bool found = MatchInstalledFace(config, request, choice);
    FcConfigDestroy(config);
    return found;
}

}  // namespace

FaceChoice ChooseFontFace(const FontRequest& request) {
    FaceChoice choice;
    if (!EmbeddedFaceForced()) {
        FindInstalledFace(request, &choice);
    }
    return choice;
}

FT_Face OpenFontFace(FT_Library library, const FaceChoice& choice) {
    FT_Face face = nullptr;
    if (!choice.embedded && FT_New_Face(library, choice.file.c_str(), choice.index, &face) == 0) {
        if (face->charmap == nullptr) {
            FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL);
        }
        return face;
    }
    std::span<const unsigned char> data = EmbeddedFallbackFont();
    if (FT_New_Memory_Face(library, data.data(), static_cast<FT_Long>(data.size()), 0, &face) != 0) {
        return nullptr;
    }
    return face;
}

FT_UInt GlyphIndexOfAnsiCode(FT_Face face, unsigned code) {
    if (face->charmap != nullptr && face->charmap->encoding == FT_ENCODING_MS_SYMBOL) {
        return FT_Get_Char_Index(face, kSymbolCodeBase | code);
    }
    FT_ULong character = code >= 0x80 && code <= 0x9F ? kAnsiHighControls[code - 0x80] : code;
    return FT_Get_Char_Index(face, character);
}
