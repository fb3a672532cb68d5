// The resource script compiler on small scripts held in memory.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <windows.h>

#include "platform/src/dialog/dialog_template.h"
#include "script_compiler.h"

namespace {

using Files = std::map<std::string, std::string>;

// Compiles /src/test.rc from the in-memory map, with /include as the only include directory. Any
// path missing from the map reads as a file that is not there, and the error cases rely on that.
bool Compile(const Files& files, CompiledScript* compiled, std::string* error) {
    // Returns false for a path the map does not hold; otherwise it fills contents and returns
    // true, as the compiler's FileReader expects.
    const FileReader read = [&files](const std::string& path, std::string* contents) {
        const auto found = files.find(path);
        if (found == files.end()) {
            return false;
        }
        *contents = found->second;
        return true;
    };
    // The script path is always /src/test.rc, so error messages begin with it.
    return CompileScript("/src/test.rc", {"/include"}, read, compiled, error);
}

// Returns the first resource whose type and name are both numbers equal to the arguments.
// Resources with a named type or a named name are skipped, and null means nothing matched.
const CompiledResource* Find(const CompiledScript& compiled, std::uint16_t type, std::uint16_t name) {
    for (const CompiledResource& resource : compiled.resources) {
        if (!resource.type.isName && resource.type.number == type && !resource.name.isName &&
            resource.name.number == name) {
            return &resource;
        }
    }
    return nullptr;
}

const std::string kHeader =
    "#pragma once\n"
    "#include <cstdint>\n"
    "#define WS_TABSTOP 0x00010000L\n"
    "#define WS_GROUP 0x00020000L\n"
    "#define WS_BORDER 0x00800000L\n"
    "#define BS_DEFPUSHBUTTON 0x00000001L\n"
    "#define DIALOG_ID (100 + \\\n    7)\n"
    "#define MAKEWORD(a, b) ((a) | ((b) << 8))\n"
    "struct NotForScripts { int field; };\n";

TEST(ResourceScript, DialogStatementsGiveTheStylesTheyImply) {
    const Files files = {
        {"/include/ids.h", kHeader},
        {"/src/test.rc",
         "#include <ids.h>\n"
         "#include \"/include/ids.h\"  // a second time: #pragma once\n"
         "LANGUAGE 9, 1\n"
         "DIALOG_ID DIALOGEX 1, 2, 30, 40\n"
         "CAPTION \"Title \"\"quoted\"\"\"\n"
         "FONT 9, \"Face\", 700, 1\n"
         "{\n"
         "  PUSHBUTTON \"&Go\", 5, 1, 2, 3, 4, NOT WS_TABSTOP | WS_BORDER\n"
         "  CONTROL \"x\", -1, \"static\", 0x0E | WS_GROUP, -5, 6, 7, 8, 0x200, 77\n"
         "  LTEXT \"t\", 6, 0, 0, 1, 1\n"
         "}\n"},
    };
    CompiledScript compiled;
    std::string error;
    ASSERT_TRUE(Compile(files, &compiled, &error)) << error;
    // 107 is DIALOG_ID, that is 100 + 7 across the continued line.
    const CompiledResource* resource = Find(compiled, kDialogType, 107);
    ASSERT_NE(resource, nullptr);
    // LANGUAGE 9, 1 packs the sublanguage ten bits above the primary language: 1 << 10 | 9 is
    // 0x0409.
    EXPECT_EQ(resource->language, 0x0409);
    DialogTemplate dialog;
    ASSERT_TRUE(ParseDialogTemplate(resource->data.data(), resource->data.size(), &dialog, &error)) << error;
    // No STYLE: a bordered pop-up with a system menu, plus what CAPTION and FONT bring.
    EXPECT_EQ(dialog.style, static_cast<DWORD>(WS_POPUP | WS_BORDER | WS_SYSMENU | WS_CAPTION | DS_SETFONT));
    EXPECT_EQ(dialog.caption, "Title \"quoted\"");
    EXPECT_EQ(dialog.faceName, "Face");
    EXPECT_EQ(dialog.pointSize, 9);
    EXPECT_EQ(dialog.weight, 700);
    EXPECT_TRUE(dialog.italic);
    ASSERT_EQ(dialog.items.size(), 3u);
    // NOT WS_TABSTOP removes the tab stop a push button would otherwise carry, and WS_BORDER is
    // added to the child styles.
    EXPECT_EQ(dialog.items[0].style, static_cast<DWORD>(WS_CHILD | WS_VISIBLE | WS_BORDER | BS_PUSHBUTTON));
    EXPECT_EQ(dialog.items[0].title.text, "&Go");
    // The 0x0E given for the static class is expected as SS_BITMAP, and the explicit WS_GROUP is
    // kept. The values -1, -5, 0x200 and 77 fill the id, x, exStyle and helpId, and the class is
    // stored as the static atom.
    EXPECT_EQ(dialog.items[1].style, static_cast<DWORD>(WS_CHILD | WS_VISIBLE | SS_BITMAP | WS_GROUP));
    EXPECT_EQ(dialog.items[1].id, -1);
    EXPECT_EQ(dialog.items[1].x, -5);
    EXPECT_EQ(dialog.items[1].exStyle, 0x200u);
    EXPECT_EQ(dialog.items[1].helpId, 77u);
    EXPECT_EQ(dialog.items[1].windowClass.ordinal, kStaticClassAtom);
    // LTEXT brings SS_LEFT and a WS_GROUP that the script never named.
    EXPECT_EQ(dialog.items[2].style, static_cast<DWORD>(WS_CHILD | WS_VISIBLE | SS_LEFT | WS_GROUP));
    // Each file is listed once, in the order it was first opened.
    EXPECT_EQ(compiled.filesRead, (std::vector<std::string>{"/src/test.rc", "/include/ids.h"}));
}

// String ids go into bundles of sixteen: the bundle is id / 16 + 1 and the slot is id % 16. So id
// 1 lands in slot 1 of bundle 1, and SECOND (17) lands in slot 1 of bundle 2. The #if expression
// also checks &&, ==, ! and defined().
TEST(ResourceScript, StringsGoInBundlesOfSixteenAndFilesAreTakenAsTheyAre) {
    const Files files = {
        {"/src/test.rc",
         "#define SECOND 17\n"
         "#ifdef SECOND\n"
         "STRINGTABLE DISCARDABLE\n"
         "BEGIN\n"
         "  1, \"one\"\n"
         "  SECOND \"tab\\there\"\n"
         "END\n"
         "#else\n"
         "#error not taken\n"
         "#endif\n"
         "#if defined(SECOND) && SECOND == 17 && !defined(THIRD)\n"
         "7 music \"song.bin\"\n"
         "#endif\n"},
        {"/include/song.bin", std::string("\x01\x00\x02", 3)},
    };
    CompiledScript compiled;
    std::string error;
    ASSERT_TRUE(Compile(files, &compiled, &error)) << error;
    // Each tuple gives a bundle number, a slot within it and the text expected in that slot.
    for (auto [bundleId, index, text] : {std::tuple{1, 1, "one"}, std::tuple{2, 1, "tab\there"}}) {
        const CompiledResource* bundle = Find(compiled, kStringType, static_cast<std::uint16_t>(bundleId));
        ASSERT_NE(bundle, nullptr);
        std::size_t at = 0;
        for (int i = 0; i < index; ++i) {
            // Each slot is a 16-bit length followed by that many 16-bit characters, and only the
            // low byte of the length is read. For slot 1 after an empty slot 0, at moves from 0 to
            // 2.
            at += 2 + 2 * bundle->data[at];
        }
        ASSERT_LT(at + 1, bundle->data.size());
        std::string found;
        // Reads one low byte per character, two bytes apart, which is enough for the ASCII text
        // under test.
        for (int i = 0; i < bundle->data[at]; ++i) {
            found += static_cast<char>(bundle->data[at + 2 + 2 * i]);
        }
        EXPECT_EQ(found, text);
    }
    // The test expects the file resource at the front, even though the STRINGTABLE comes first in
    // the script.
    const CompiledResource& file = compiled.resources.front();
    EXPECT_TRUE(file.type.isName);
    // A type word the compiler does not know becomes a named type, upper-cased: music becomes
    // MUSIC.
    EXPECT_EQ(file.type.name, "MUSIC");
    EXPECT_EQ(file.name.number, 7);
    // song.bin is found through /include rather than /src, and its bytes are taken unchanged.
    EXPECT_EQ(file.data, (Bytes{1, 0, 2}));
}

// Linux has no file properties to show: the version block is read over,
// names the system's headers define and all, and adds no resource.
TEST(ResourceScript, VersionInformationIsPassedOver) {
    // MAJOR and VERSION_TEXT are defined nowhere in the script, yet it compiles, so nothing inside
    // the block is evaluated.
    const Files files = {{"/src/test.rc",
                          "1 VERSIONINFO\n"
                          "FILEVERSION MAJOR, 0, 0, 0\n"
                          "FILEOS VOS_NT_WINDOWS32\n"
                          "BEGIN\n"
                          "  BLOCK \"StringFileInfo\"\n"
                          "  {\n"
                          "    BLOCK \"040904B0\"\n"
                          "    BEGIN\n"
                          "      VALUE \"ProductVersion\", VERSION_TEXT\n"
                          "    END\n"
                          "  }\n"
                          "END\n"
                          "STRINGTABLE\nBEGIN\n  1 \"after\"\nEND\n"}};
    CompiledScript compiled;
    std::string error;
    ASSERT_TRUE(Compile(files, &compiled, &error)) << error;
    // Only the STRINGTABLE after the block leaves a resource.
    ASSERT_EQ(compiled.resources.size(), 1u);
    EXPECT_EQ(compiled.resources.front().type.number, kStringType);
}

TEST(ResourceScript, MistakesAreReportedWithTheirLine) {
    struct Case {
        std::string script;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"\n1 MENU \"m\"\n", "/src/test.rc:2: MENU resources are not compiled here"},
        {"1 BITMAP \"missing.bmp\"\n", "/src/test.rc:1: cannot find missing.bmp"},
        {"1 BITMAP \"test.rc\"\n", "/src/test.rc:1: not a bitmap file"},
        {"1 ICON \"test.rc\"\n", "/src/test.rc:1: not an icon file"},
        {"1 DIALOGEX 0, 0, UNKNOWN, 1\nBEGIN\nEND\n", "/src/test.rc:1: unknown name UNKNOWN"},
        {"#define MAKEWORD(a, b) ((a) | ((b) << 8))\n1 DIALOGEX 0, 0, MAKEWORD, 1\nBEGIN\nEND\n",
         "/src/test.rc:2: MAKEWORD takes arguments"},
        {"#define A B\n#define B A\n1 DIALOGEX A, 0, 1, 1\nBEGIN\nEND\n", "expands without end"},
        {"1 DIALOGEX 0, 0, 40000, 1\nBEGIN\nEND\n", "/src/test.rc:1: coordinate out of range"},
        {"1 DIALOGEX 0, 0, 1, 1\nBEGIN\n PUSHBUTTON \"a\", 1, 0, 0, 1, 1\n", "without END"},
        {"1 DIALOGEX 0, 0, 1, 1\nBEGIN\n LISTBOX 1, 0, 0, 1, 1\nEND\n", "/src/test.rc:3: unknown control"},
        {"STRINGTABLE\nBEGIN\n 1 \"caf\xc3\xa9\"\nEND\n", "/src/test.rc:3: only ASCII"},
        {"STRINGTABLE\nBEGIN\n 1 \"a\"\n 1 \"b\"\nEND\n", "/src/test.rc:4: string 1 is given twice"},
        {"5 DIALOGEX 0, 0, 1, 1\nBEGIN\nEND\n5 DIALOGEX 0, 0, 1, 1\nBEGIN\nEND\n", "resource 5 of type 5 is given twice"},
        {"#if 1\n", "#if without #endif"},
        {"#endif\n", "/src/test.rc:1: #endif without #if"},
        {"#include \"nowhere.h\"\n", "/src/test.rc:1: cannot find nowhere.h"},
        {"#error stop here\n", "/src/test.rc:1: #error stop here"},
        {"1 DIALOG 0, 0, 1, 1\n", "only DIALOGEX"},
        {"1 VERSIONINFO\nFILEVERSION 1, 0, 0, 0\n", "VERSIONINFO without BEGIN"},
        {"1 VERSIONINFO\nBEGIN\n BLOCK \"x\"\n BEGIN\n END\n", "VERSIONINFO without END"},
        {"STRINGTABLE\nBEGIN\n 1 \"open\n", "/src/test.rc:3: string without its closing quote"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        CompiledScript compiled;
        std::string error;
        // Each case is the whole of /src/test.rc, with no header and no other file present.
        EXPECT_FALSE(Compile({{"/src/test.rc", c.script}}, &compiled, &error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

}  // namespace
