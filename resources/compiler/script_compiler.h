// Compiles a resource script (the Windows resource compiler's syntax, as far
// as this program uses it) into the resources it describes.
//
// Statements: LANGUAGE; name DIALOGEX with STYLE, EXSTYLE, CAPTION, FONT,
// CLASS, MENU and the controls CONTROL, PUSHBUTTON, DEFPUSHBUTTON, CHECKBOX,
// AUTOCHECKBOX, LTEXT, CTEXT, RTEXT; name BITMAP, ICON, RCDATA or a type of
// one's own with a file name; STRINGTABLE.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "resource_formats.h"
#include "script_source.h"

struct ResourceId {
    bool isName = false;
    std::uint16_t number = 0;
    std::string name;  // upper case, as the resource compiler stores names
};

struct CompiledResource {
    ResourceId type;
    ResourceId name;
    std::uint16_t language = 0;
    Bytes data;
};

struct CompiledScript {
    std::vector<CompiledResource> resources;
    std::vector<std::string> filesRead;  // the script, its includes and every file it names
};

// Numeric resource types.
inline constexpr std::uint16_t kBitmapType = 2;
inline constexpr std::uint16_t kIconType = 3;
inline constexpr std::uint16_t kDialogType = 5;
inline constexpr std::uint16_t kStringType = 6;
inline constexpr std::uint16_t kDataType = 10;
inline constexpr std::uint16_t kIconGroupType = 14;

// Files the script names are looked for beside it, then in includeFolders.
bool CompileScript(const std::string& path, const std::vector<std::string>& includeFolders, const FileReader& read,
                   CompiledScript* compiled, std::string* error);
