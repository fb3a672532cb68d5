// The registry's text file: the REGEDIT4 (.reg) syntax, read into entries
// that remember their exact text so that a rewrite changes only what was set.
//
// Reading takes time and memory in proportion to the file: the text is kept
// once, entries only point into it, a run of blank and comment lines is one
// entry, and values are decoded when asked for.
#pragma once

#include <windows.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct RegistryValue {
    std::string name;  // empty for the key's default value (@)
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

enum class RegistryEntryKind { Header, Ignorable, Key, Value };

// One or more whole lines of RegistryDocument::text: a value written over
// several lines ends each but the last with a backslash; blank and comment
// lines in a row make one Ignorable entry.
struct RegistryEntry {
    RegistryEntryKind kind = RegistryEntryKind::Ignorable;
    std::size_t begin = 0;  // offsets into the text; the line ends inside are the file's own
    std::size_t end = 0;
};

struct RegistryDocument {
    bool byteOrderMark = false;  // a UTF-8 one, kept on rewrite
    std::string lineEnd = "\n";  // that of the first line, used for every line written
    std::string text;            // the file after its byte-order mark, then any lines set since
    std::vector<RegistryEntry> entries;
};

// A new, empty document: the REGEDIT4 header and a blank line.
RegistryDocument EmptyRegistryDocument();

// False when the text is not entirely valid registry syntax; then the
// document must be neither read from nor written back.
bool ParseRegistryText(std::string text, RegistryDocument& document);
std::string FormatRegistryText(const RegistryDocument& document);

bool RegistryKeyExists(const RegistryDocument& document, std::string_view keyPath);
// The value as the file says it last, or nothing.
std::optional<RegistryValue> FindRegistryValue(const RegistryDocument& document, std::string_view keyPath,
                                               std::string_view name);
// Adds a section for the key unless it already exists.
void AddRegistryKey(RegistryDocument& document, std::string_view keyPath);
// Replaces the line that FindRegistryValue would read, or adds one to the key.
void SetRegistryValue(RegistryDocument& document, std::string_view keyPath, const RegistryValue& value);

bool SameRegistryName(std::string_view a, std::string_view b);
