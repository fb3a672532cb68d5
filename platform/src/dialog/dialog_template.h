// The extended dialog template (DLGTEMPLATEEX) as the resource compiler
// writes it: the dialog's header and its controls, in template order.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

// Predefined window classes, stored as ordinals in a template.
inline constexpr WORD kButtonClassAtom = 0x0080;
inline constexpr WORD kStaticClassAtom = 0x0082;

// A string or an ordinal, as templates store names, classes and texts.
struct TemplateName {
    bool isOrdinal = false;
    WORD ordinal = 0;
    std::string text;  // UTF-8
};

struct DialogItem {
    DWORD helpId = 0;
    DWORD exStyle = 0;
    DWORD style = 0;
    // Dialog units.
    SHORT x = 0;
    SHORT y = 0;
    SHORT cx = 0;
    SHORT cy = 0;
    int id = 0;  // -1 for controls that are never addressed
    TemplateName windowClass;
    TemplateName title;
};

struct DialogTemplate {
    DWORD helpId = 0;
    DWORD exStyle = 0;
    DWORD style = 0;
    // Dialog units.
    SHORT x = 0;
    SHORT y = 0;
    SHORT cx = 0;
    SHORT cy = 0;
    TemplateName menu;
    TemplateName windowClass;
    std::string caption;  // UTF-8
    // Present with DS_SETFONT only.
    WORD pointSize = 0;
    WORD weight = 0;
    bool italic = false;
    BYTE charSet = 0;
    std::string faceName;
    std::vector<DialogItem> items;
};

// False, with the reason, when the bytes are not a whole extended template.
bool ParseDialogTemplate(const BYTE* data, std::size_t size, DialogTemplate* parsed, std::string* reason);
