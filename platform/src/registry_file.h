// The registry's text file: the REGEDIT4 (.reg) syntax, read into entries
// that remember their exact text so that a rewrite changes only what was set.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

struct RegistryValue {
    std::string name;  // empty for the key's default value (@)
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

enum class RegistryEntryKind { Header, Ignorable, Key, Value };

// One logical line: a value written over several lines ends each but the
// last with a backslash.
struct RegistryEntry {
    RegistryEntryKind kind = RegistryEntryKind::Ignorable;
    std::vector<std::string> lines;  // the text as read, without line ends
    std::string keyPath;             // Key: the path in brackets; Value: its key's path
    RegistryValue value;             // Value only
};

struct RegistryDocument {
    bool byteOrderMark = false;  // a UTF-8 one, kept on rewrite
    std::string lineEnd = "\n";  // that of the first line, used for every line written
    std::vector<RegistryEntry> entries;
};

// A new, empty document: the REGEDIT4 header and a blank line.
RegistryDocument EmptyRegistryDocument();

// False when the text is not entirely valid registry syntax; then the
// document must be neither read from nor written back.
bool ParseRegistryText(std::string_view text, RegistryDocument& document);
std::string FormatRegistryText(const RegistryDocument& document);

bool RegistryKeyExists(const RegistryDocument& document, std::string_view keyPath);
// The value as the file says it last, or null.
const RegistryValue* FindRegistryValue(const RegistryDocument& document, std::string_view keyPath,
                                       std::string_view name);
// Adds a section for the key unless it already exists.
void AddRegistryKey(RegistryDocument& document, std::string_view keyPath);
// Replaces the line that FindRegistryValue would read, or adds one to the key.
void SetRegistryValue(RegistryDocument& document, std::string_view keyPath, const RegistryValue& value);

bool SameRegistryName(std::string_view a, std::string_view b);
