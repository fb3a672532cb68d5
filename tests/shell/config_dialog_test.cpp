// The configuration dialog's resources as the build compiled them, the
// dialog-unit arithmetic, and SaveOwnSettings on the registry file.
#include "shell/config_dialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/scoped_config_home.h"
#include "platform/src/dialog/dialog_font.h"
#include "platform/src/dialog/dialog_template.h"
#include "platform/src/dialog/dialog_units.h"
#include "platform/src/gdi/dib_image.h"

namespace {

// A pointer and size into a resource of the running module. When the resource is missing, data
// stays null and size stays 0, which the tests catch with ASSERT_NE before reading.
struct ResourceView {
    const BYTE* data = nullptr;
    DWORD size = 0;
};

// Passes a null module, so the lookup searches the executable itself. It then loads and locks the
// resource; the bytes belong to the module and are never freed here.
ResourceView FindModuleResource(LPCSTR name, LPCSTR type) {
    HRSRC found = FindResourceA(nullptr, name, type);
    if (found == nullptr) {
        return {};
    }
    return {static_cast<const BYTE*>(LockResource(LoadResource(nullptr, found))), SizeofResource(nullptr, found)};
}

// Builds a little-endian 16-bit value one byte at a time, so it works at any offset inside
// resource data. For example, bytes 0x28 0x00 give 40.
WORD Word(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
// Joins two such words, low word first, so bytes 00 01 00 00 give 256.
DWORD Dword(const BYTE* p) { return Word(p) | (static_cast<DWORD>(Word(p + 2)) << 16); }

// Style bits that every control of the dialog carries.
constexpr DWORD kChildVisible = WS_CHILD | WS_VISIBLE;

// Parses the template with ParseDialogTemplate and checks the header field by field. The position
// and size are in dialog units, which the DialogUnits tests below turn into pixels.
TEST(ConfigDialogResources, Dialog104HasTheCaptionStylesFontAndSize) {
    const ResourceView view = FindModuleResource(MAKEINTRESOURCEA(kConfigDialogId), RT_DIALOG);
    ASSERT_NE(view.data, nullptr);
    DialogTemplate dialog;
    std::string reason;
    ASSERT_TRUE(ParseDialogTemplate(view.data, view.size, &dialog, &reason)) << reason;
    EXPECT_EQ(dialog.caption, "Config dialog");
    EXPECT_EQ(dialog.style, static_cast<DWORD>(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT));
    EXPECT_EQ(dialog.exStyle, static_cast<DWORD>(WS_EX_CLIENTEDGE | WS_EX_TOOLWINDOW));
    EXPECT_EQ(dialog.faceName, "MS Sans Serif");
    EXPECT_EQ(dialog.pointSize, 8);
    EXPECT_EQ(dialog.x, 0);
    EXPECT_EQ(dialog.y, 0);
    EXPECT_EQ(dialog.cx, 187);
    EXPECT_EQ(dialog.cy, 124);
}

// The parser keeps template order and the loop pairs entries by index, so a reordered resource
// fails at the first row that moved.
TEST(ConfigDialogResources, Dialog104HasItsControlsInTemplateOrder) {
    struct Expected {
        int id;
        WORD windowClass;
        // For the picture control the title is an ordinal, 108, which is the bitmap resource
        // checked in the next test.
        const char* text;  // null: the ordinal below
        WORD ordinal;
        DWORD style;
        SHORT x, y, cx, cy;
    };
    const std::vector<Expected> expected = {
        {IDOK, kButtonClassAtom, "OK", 0, kChildVisible | BS_DEFPUSHBUTTON | WS_TABSTOP, 130, 79, 50, 14},
        {IDCANCEL, kButtonClassAtom, "Cancel", 0, kChildVisible | BS_PUSHBUTTON | WS_TABSTOP, 130, 100, 50, 14},
        {kSoundCheckBoxId, kButtonClassAtom, "Sound", 0, kChildVisible | BS_AUTOCHECKBOX | WS_TABSTOP, 7, 78, 37, 10},
        {-1, kStaticClassAtom, nullptr, 108, kChildVisible | SS_BITMAP | SS_SUNKEN | WS_BORDER, 7, 7, 173, 64},
        {-1, kStaticClassAtom, "Copper Wicks", 0, kChildVisible | SS_LEFT | WS_GROUP, 7, 89, 44, 8},
        {-1, kStaticClassAtom, "copperwicks.example", 0, kChildVisible | SS_LEFT | WS_GROUP, 7, 99, 70, 8},
        {-1, kStaticClassAtom, "Tessor 2002 Screensaver", 0, kChildVisible | SS_LEFT | WS_GROUP, 7, 110, 100, 8},
    };
    const ResourceView view = FindModuleResource(MAKEINTRESOURCEA(kConfigDialogId), RT_DIALOG);
    DialogTemplate dialog;
    std::string reason;
    ASSERT_TRUE(ParseDialogTemplate(view.data, view.size, &dialog, &reason)) << reason;
    // Checked with ASSERT first, so the index loop cannot run past either vector.
    ASSERT_EQ(dialog.items.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const DialogItem& item = dialog.items[i];
        const Expected& e = expected[i];
        EXPECT_EQ(item.id, e.id);
        // Every control's class is given as an ordinal atom rather than a class-name string.
        EXPECT_TRUE(item.windowClass.isOrdinal);
        EXPECT_EQ(item.windowClass.ordinal, e.windowClass);
        EXPECT_EQ(item.title.isOrdinal, e.text == nullptr);
        if (e.text != nullptr) {
            EXPECT_EQ(item.title.text, e.text);
        } else {
            EXPECT_EQ(item.title.ordinal, e.ordinal);
        }
        EXPECT_EQ(item.style, e.style);
        EXPECT_EQ(item.exStyle, 0u);
        EXPECT_EQ(item.x, e.x);
        EXPECT_EQ(item.y, e.y);
        EXPECT_EQ(item.cx, e.cx);
        EXPECT_EQ(item.cy, e.cy);
    }
}

// Reads the 40-byte bitmap info header at the start of the resource. Width is at offset 4, height
// at 8, bits per pixel at 14, compression at 16 and colours used at 32.
TEST(ConfigDialogResources, Bitmap108Is256By100With256Colours) {
    const ResourceView view = FindModuleResource(MAKEINTRESOURCEA(108), RT_BITMAP);
    ASSERT_NE(view.data, nullptr);
    constexpr DWORD kHeaderBytes = 40;
    ASSERT_GE(view.size, kHeaderBytes);
    EXPECT_EQ(Dword(view.data), kHeaderBytes);
    EXPECT_EQ(Dword(view.data + 4), 256u);
    EXPECT_EQ(Dword(view.data + 8), 100u);
    EXPECT_EQ(Word(view.data + 14), 8);
    EXPECT_EQ(Dword(view.data + 16), 0u);  // uncompressed
    EXPECT_EQ(Dword(view.data + 32), 256u);
    // The total is the header, then 256 palette entries of 4 bytes, then 100 rows of 256 one-byte
    // pixels. A 256-byte row is already a multiple of 4, so no padding is added: 40 + 1024 + 25600
    // = 26664.
    EXPECT_EQ(view.size, kHeaderBytes + 256 * 4 + 256 * 100);
}

// The group starts with a 6-byte header whose count sits at offset 4, followed by one 14-byte
// entry per icon. Each entry holds width, height and colour count first, then bits per pixel at 6,
// byte size at 8 and the RT_ICON id at 12.
TEST(ConfigDialogResources, IconGroup1Holds32And16PixelIconsOf16Colours) {
    const ResourceView group = FindModuleResource(MAKEINTRESOURCEA(1), RT_GROUP_ICON);
    ASSERT_NE(group.data, nullptr);
    ASSERT_EQ(Word(group.data + 4), 2);
    ASSERT_EQ(group.size, 6u + 2 * 14);
    const int sides[] = {32, 16};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(sides[i]);
        const BYTE* entry = group.data + 6 + i * 14;
        EXPECT_EQ(entry[0], sides[i]);
        EXPECT_EQ(entry[1], sides[i]);
        EXPECT_EQ(entry[2], 16);          // colours
        EXPECT_EQ(Word(entry + 6), 4);    // bits per pixel
        // Follows the id in the entry to the icon image and checks that its size agrees with the
        // entry.
        const ResourceView icon = FindModuleResource(MAKEINTRESOURCEA(Word(entry + 12)), RT_ICON);
        ASSERT_NE(icon.data, nullptr);
        EXPECT_EQ(icon.size, Dword(entry + 8));
        EXPECT_EQ(static_cast<int>(Dword(icon.data + 4)), sides[i]);
        EXPECT_EQ(static_cast<int>(Dword(icon.data + 8)), 2 * sides[i]);  // colour rows and mask rows
    }
}

TEST(ConfigDialogResources, String1DescribesTheSaverAndTheModuleIsThere) {
    // Strings 0 to 15 share bundle 1, each stored as a length and UTF-16 units.
    const ResourceView bundle = FindModuleResource(MAKEINTRESOURCEA(1), RT_STRING);
    ASSERT_NE(bundle.data, nullptr);
    ASSERT_GE(bundle.size, 4u);
    EXPECT_EQ(Word(bundle.data), 0);  // string 0 is empty
    // This is the length of string 1, which follows string 0's zero length word.
    const WORD length = Word(bundle.data + 2);
    ASSERT_GE(bundle.size, 4u + 2u * length);
    std::string text;
    for (WORD i = 0; i < length; ++i) {
        // Keeps only the low byte of each UTF-16 unit, which is enough for the expected text of
        // plain letters.
        text += static_cast<char>(Word(bundle.data + 4 + 2 * i));
    }
    EXPECT_EQ(text, "Sparse screen saver");

    // Only the 17-byte label at the start of custom resource 109 is checked.
    const ResourceView module = FindModuleResource(MAKEINTRESOURCEA(109), "RC_RTDATA");
    ASSERT_NE(module.data, nullptr);
    ASSERT_GE(module.size, 17u);
    EXPECT_EQ(std::memcmp(module.data, "Extended Module: ", 17), 0);
}

// Every shortened copy is refused without reading past its end.
TEST(ConfigDialogResources, CutTemplatesAndPicturesAreRefused) {
    const ResourceView dialog = FindModuleResource(MAKEINTRESOURCEA(kConfigDialogId), RT_DIALOG);
    const ResourceView bitmap = FindModuleResource(MAKEINTRESOURCEA(108), RT_BITMAP);
    const ResourceView icon = FindModuleResource(MAKEINTRESOURCEA(2), RT_ICON);
    ASSERT_NE(dialog.data, nullptr);
    ASSERT_NE(bitmap.data, nullptr);
    ASSERT_NE(icon.data, nullptr);
    std::string reason;
    // Every prefix of the template, from empty up to one byte short of the full template, must
    // fail.
    for (DWORD size = 0; size < dialog.size; ++size) {
        const std::vector<BYTE> copy(dialog.data, dialog.data + size);
        DialogTemplate parsed;
        EXPECT_FALSE(ParseDialogTemplate(copy.data(), copy.size(), &parsed, &reason)) << size;
    }
    // The bitmap is cut only at its borders: empty, one byte short of the 40-byte header, the
    // header alone, one byte short of the palette (40 + 1024 - 1 = 1063), and one byte short of
    // the pixels.
    for (DWORD size : {0u, 39u, 40u, 1063u, bitmap.size - 1}) {
        const std::vector<BYTE> copy(bitmap.data, bitmap.data + size);
        RgbaImage image;
        EXPECT_FALSE(DecodeDib(copy.data(), copy.size(), &image, &reason)) << size;
    }
    // Icon 2 is cut at every length, like the template.
    for (DWORD size = 0; size < icon.size; ++size) {
        const std::vector<BYTE> copy(icon.data, icon.data + size);
        RgbaImage image;
        EXPECT_FALSE(DecodeIconImage(copy.data(), copy.size(), &image, &reason)) << size;
    }
}

TEST(ConfigDialogResources, PicturesDecodeToTheirSizeWithTheIconsMaskTransparent) {
    const ResourceView bitmap = FindModuleResource(MAKEINTRESOURCEA(108), RT_BITMAP);
    RgbaImage image;
    std::string reason;
    ASSERT_TRUE(DecodeDib(bitmap.data, bitmap.size, &image, &reason)) << reason;
    EXPECT_EQ(image.width, 256);
    EXPECT_EQ(image.height, 100);
    // The image decoded from the bitmap is reused, so DecodeIconImage must replace the 256 by 100
    // size with the icon's own.
    const ResourceView icon = FindModuleResource(MAKEINTRESOURCEA(1), RT_ICON);
    ASSERT_TRUE(DecodeIconImage(icon.data, icon.size, &image, &reason)) << reason;
    EXPECT_EQ(image.width, 32);
    EXPECT_EQ(image.height, 32);
    // Pixels are 4 bytes with alpha last. Offset 3 is the alpha of the first pixel, and (16 * 32 +
    // 16) * 4 + 3 = 2115 is the alpha at row 16, column 16 of the 32-wide image.
    EXPECT_EQ(image.pixels[3], 0);                                 // a corner shows through
    EXPECT_EQ(image.pixels[(16 * 32 + 16) * 4 + 3], 255);          // the middle of the ball does not
}

TEST(DialogUnits, ConvertThroughTheFontsBaseUnits) {
    struct Case {
        DialogBaseUnits units;
        int x, y, cx, cy;
        PixelRect pixels;
    };
    const std::vector<Case> cases = {
        // 8-point "MS Sans Serif": 1.5 pixels across and 1.625 down per unit.
        {{6, 13}, 0, 0, 187, 124, {0, 0, 281, 202}},  // halves round up
        {{6, 13}, 130, 79, 50, 14, {195, 128, 75, 23}},
        {{6, 13}, 7, 7, 173, 64, {11, 11, 260, 104}},
        {{7, 13}, 0, 0, 187, 124, {0, 0, 327, 202}},
        {{8, 16}, -4, -8, 4, 8, {-8, -16, 8, 16}},
        {{6, 13}, -1, -4, 0, 0, {-2, -7, 0, 0}},  // half away from zero below it too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.units.horizontal) + "," + std::to_string(c.units.vertical) + " " +
                     std::to_string(c.x) + "," + std::to_string(c.y));
        // Positions and sizes are multiplied by the base unit and divided by 4 across or by 8
        // down, with halves rounded away from zero. With units 6,13, a width of 187 gives 280.5,
        // so 281, and a height of 124 gives 201.5, so 202. An x of -1 gives -1.5, so -2.
        const PixelRect rect = DialogRectToPixels(c.units, c.x, c.y, c.cx, c.cy);
        EXPECT_EQ(rect.x, c.pixels.x);
        EXPECT_EQ(rect.y, c.pixels.y);
        EXPECT_EQ(rect.width, c.pixels.width);
        EXPECT_EQ(rect.height, c.pixels.height);
    }
}

TEST(DialogUnits, BaseUnitsAreTheRoundedAverageLetterAndTheHeight) {
    // 52 letters of 5.7 pixels on average: 6.
    EXPECT_EQ(BaseUnitsFromFontMeasures(296, 13).horizontal, 6);
    EXPECT_EQ(BaseUnitsFromFontMeasures(296, 13).vertical, 13);
    // The horizontal unit is the total width of 52 letters divided by 52, so 338 / 52 = 6.5; the
    // vertical unit is the height passed in, unchanged.
    EXPECT_EQ(BaseUnitsFromFontMeasures(338, 14).horizontal, 7);  // exactly 6.5 rounds up
    EXPECT_EQ(BaseUnitsFromFontMeasures(336, 14).horizontal, 6);
    EXPECT_EQ(DialogFontPixelHeight(8), 11);  // 10.67 pixels at 96 dpi
    // A zero divisor gives 0.
    EXPECT_EQ(MulDivRounded(1, 2, 0), 0);
}

TEST(DialogFont, TheSubstitutedFaceIsMeasured) {
    // A face that does not exist still measures, because the substituted face is what gets
    // measured. The bounds below are loose because the result depends on the fonts that are
    // installed.
    for (const char* face : {"MS Sans Serif", "No Such Face Anywhere"}) {
        SCOPED_TRACE(face);
        DialogFont font;
        std::string reason;
        ASSERT_TRUE(MeasureDialogFont(face, 8, 0, false, &font, &reason)) << reason;
        EXPECT_EQ(font.pixelHeight, 11);
        EXPECT_FALSE(font.family.empty());
        EXPECT_GE(font.baseUnits.horizontal, 4);
        EXPECT_LE(font.baseUnits.horizontal, 9);
        EXPECT_GE(font.baseUnits.vertical, 11);
        EXPECT_LE(font.baseUnits.vertical, 18);
    }
    DialogFont font;
    std::string reason;
    // A point size of 0 fails, and afterwards the font holds kClassicDialogBaseUnits.
    EXPECT_FALSE(MeasureDialogFont("MS Sans Serif", 0, 0, false, &font, &reason));
    EXPECT_EQ(font.baseUnits.horizontal, kClassicDialogBaseUnits.horizontal);
    EXPECT_EQ(font.baseUnits.vertical, kClassicDialogBaseUnits.vertical);
}

// A file with CRLF line ends that holds an unrelated key, a comment, and the saver's own key as
// its last section with one other value. A save must keep every byte of it.
const std::string kOtherKeys =
    "REGEDIT4\r\n"
    "\r\n"
    "; kept as it is\r\n"
    "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Screen Savers]\r\n"
    "\"Password Delay\"=dword:0000001e\r\n"
    "\r\n"
    "[HKEY_CURRENT_USER\\Software\\Qe\\Sparse Saver]\r\n"
    "\"Other\"=\"text\"\r\n";

TEST(SaveOwnSettings, WritesSoundAndKeepsEverythingElse) {
    struct Case {
        const char* label;
        std::string before;  // empty: no file, no folder
        DWORD sound;
        std::string after;
    };
    // With no file, a new one is written with LF line ends and only Sound in it. An existing file
    // keeps its CRLF line ends: Sound is appended at the end of the section, or an existing Sound
    // line is rewritten in place and the comment after it is kept.
    const std::vector<Case> cases = {
        {"no file", "", 0,
         "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Qe\\Sparse Saver]\n\"Sound\"=dword:00000000\n\n"},
        {"other keys and values", kOtherKeys, 1, kOtherKeys + "\"Sound\"=dword:00000001\r\n"},
        {"sound already set", kOtherKeys + "\"Sound\"=dword:00000001\r\n; after\r\n", 0,
         kOtherKeys + "\"Sound\"=dword:00000000\r\n; after\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh ScopedConfigHome for each row, so no file carries over from an earlier case.
        ScopedConfigHome home;
        if (!c.before.empty()) {
            home.WriteFile(c.before);
        }
        SaverSettings settings;
        settings.sound = c.sound;
        testing::internal::CaptureStderr();
        SaveOwnSettings(&settings);
        // A successful save prints nothing on stderr.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(home.ReadFile(), c.after);
        SaverSettings reread;
        // Reading the file back through LoadOwnSettings shows that the written line is one the
        // loader accepts.
        LoadOwnSettings(&reread);
        EXPECT_EQ(reread.sound, c.sound);
    }
}

TEST(SaveOwnSettings, LeavesAFileItCannotParseAloneAndSaysWhy) {
    ScopedConfigHome home;
    // The value name lacks its quotes, so the file cannot be parsed. The save must leave it byte
    // for byte and explain why.
    const std::string unparsable = "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Qe\\Sparse Saver]\nSound=0\n";
    home.WriteFile(unparsable);
    SaverSettings settings;
    settings.sound = 1;
    testing::internal::CaptureStderr();
    SaveOwnSettings(&settings);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(home.ReadFile(), unparsable);
    EXPECT_NE(said.find("cannot be parsed"), std::string::npos) << said;
    // The only newline is the last character, so exactly one line was printed.
    EXPECT_EQ(said.find('\n'), said.size() - 1) << said;  // one line
}

}  // namespace
