// Reading and writing the REGEDIT4 (.reg) text syntax:
//
//   REGEDIT4                                 (or: Windows Registry Editor Version 5.00)
//
//   [HKEY_CURRENT_USER\Software\Qe\Sparse Saver]
//   "Sound"=dword:00000001
//   "Name"="text with \"quotes\" and \\ backslashes"
//   "Short"=hex:01,02
//   "Typed"=hex(4):05,00,00,00
//   @="the key's default value"
//
// Blank lines and lines starting with ';' are kept as they are. Anything
// else, including the deletion forms "[-key]" and "name"=-, which mean
// nothing in a stored file, makes the whole text malformed.
#include "registry/registry_file.h"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kRegedit4Header = "REGEDIT4";
constexpr std::string_view kRegedit5Header = "Windows Registry Editor Version 5.00";
// Eight hex digits fill exactly 32 bits, so ParseHexNumber can never overflow a DWORD with this
// bound. For example, "ffffffff" is the largest accepted and yields 4294967295.
constexpr std::size_t kMaxDwordDigits = 8;
// The same 32-bit bound for the number inside "hex(...)", which becomes the value's type.
constexpr std::size_t kMaxTypeDigits = 8;

// Folds only ASCII A–Z, so bytes outside that range, including UTF-8 sequences, must match exactly
// when names are compared.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// '\r' counts as blank so that text which still carries a carriage return, such as a joined line,
// trims clean.
bool IsLineBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view TrimRight(std::string_view text) {
    while (!text.empty() && IsLineBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::string_view TrimLeft(std::string_view text) {
    while (!text.empty() && IsLineBlank(text.front())) {
        text.remove_prefix(1);
    }
    return text;
}

std::string_view Trim(std::string_view text) { return TrimLeft(TrimRight(text)); }

// The comparison ignores case, so "DWORD:" and "Hex(" are accepted like "dword:" and "hex(".
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && SameRegistryName(text.substr(0, prefix.size()), prefix);
}

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    c = LowerAscii(c);
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// 1 to maxDigits hex digits, nothing else.
std::optional<DWORD> ParseHexNumber(std::string_view digits, std::size_t maxDigits) {
    // An empty string, or one longer than maxDigits, fails before any digit is read. For example,
    // "1f" gives 1*16+15 = 31, and "1g" fails at the 'g'.
    if (digits.empty() || digits.size() > maxDigits) {
        return std::nullopt;
    }
    DWORD value = 0;
    for (const char c : digits) {
        const int digit = HexDigitValue(c);
        if (digit < 0) {
            return std::nullopt;
        }
        value = value * 16 + static_cast<DWORD>(digit);
    }
    return value;
}

// A double-quoted string with \\ and \" escapes, starting at text[0] == '"'.
// On success `text` is left just past the closing quote.
std::optional<std::string> ParseQuoted(std::string_view& text) {
    // `text` is left untouched on failure, because it is only advanced once the closing quote is
    // found.
    if (text.empty() || text.front() != '"') {
        return std::nullopt;
    }
    std::string result;
    for (std::size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            text.remove_prefix(i + 1);
            return result;
        }
        if (c == '\\') {
            if (i + 1 >= text.size() || (text[i + 1] != '\\' && text[i + 1] != '"')) {
                return std::nullopt;
            }
            ++i;
            result += text[i];
        } else {
            result += c;
        }
    }
    return std::nullopt;
}

// What follows the '=' of a value line, or nothing if the line has no name.
std::optional<std::string_view> ValueDataPart(std::string_view line) {
    // Returns the data with blanks trimmed. For example, `"Sound" = dword:1` gives "dword:1",
    // since blanks are allowed before the '='.
    if (line.empty()) {
        return std::nullopt;
    }
    if (line.front() == '@') {
        line.remove_prefix(1);
    } else if (!ParseQuoted(line)) {
        return std::nullopt;
    }
    line = TrimLeft(line);
    if (line.empty() || line.front() != '=') {
        return std::nullopt;
    }
    return Trim(line.substr(1));
}

// "01,ff, 2a" (a trailing comma is allowed: it is what a continued line leaves).
std::optional<std::vector<BYTE>> ParseHexBytes(std::string_view list) {
    // Each token must be one or two hex digits. "01,ff, 2a" gives the bytes 01 ff 2a, and a
    // trailing "01," stops after one byte. "01,,02" fails on the empty token, and an empty list
    // gives zero bytes.
    std::vector<BYTE> bytes;
    list = Trim(list);
    while (!list.empty()) {
        const auto comma = list.find(',');
        const std::string_view token = Trim(list.substr(0, comma));
        const auto value = ParseHexNumber(token, 2);
        if (!value) {
            return std::nullopt;
        }
        bytes.push_back(static_cast<BYTE>(*value));
        if (comma == std::string_view::npos) {
            break;
        }
        list = Trim(list.substr(comma + 1));
    }
    return bytes;
}

std::optional<RegistryValue> ParseValueData(std::string_view data) {
    RegistryValue value;
    // A quoted string is stored with a terminating NUL, so "ab" becomes 61 62 00 of type REG_SZ.
    // Anything but blanks after the closing quote fails.
    if (!data.empty() && data.front() == '"') {
        auto text = ParseQuoted(data);
        if (!text || !Trim(data).empty()) {
            return std::nullopt;
        }
        value.type = REG_SZ;
        value.data.assign(text->begin(), text->end());
        value.data.push_back(0);
        return value;
    }
    if (StartsWithNoCase(data, "dword:")) {
        const auto number = ParseHexNumber(Trim(data.substr(6)), kMaxDwordDigits);
        if (!number) {
            return std::nullopt;
        }
        value.type = REG_DWORD;
        // The number is stored little-endian: dword:00000102 becomes the bytes 02 01 00 00.
        for (int shift = 0; shift < 32; shift += 8) {
            value.data.push_back(static_cast<BYTE>(*number >> shift));
        }
        return value;
    }
    if (StartsWithNoCase(data, "hex:")) {
        value.type = REG_BINARY;
        data.remove_prefix(4);
    } else if (StartsWithNoCase(data, "hex(")) {
        // For "hex(4):05,00", close is 5. The type digits are "4", and the byte list starts after
        // "):".
        const auto close = data.find(')');
        if (close == std::string_view::npos || close + 1 >= data.size() || data[close + 1] != ':') {
            return std::nullopt;
        }
        const auto type = ParseHexNumber(data.substr(4, close - 4), kMaxTypeDigits);
        if (!type) {
            return std::nullopt;
        }
        value.type = *type;
        data.remove_prefix(close + 2);
    } else {
        return std::nullopt;
    }
    auto bytes = ParseHexBytes(data);
    if (!bytes) {
        return std::nullopt;
    }
    value.data = std::move(*bytes);
    return value;
}

// `"name"=data` or `@=data`, with continued lines already joined.
std::optional<RegistryValue> ParseValueLine(std::string_view line) {
    const auto data = ValueDataPart(line);
    if (!data) {
        return std::nullopt;
    }
    auto value = ParseValueData(*data);
    // `line` is still unconsumed here, because ValueDataPart took its own copy. The name therefore
    // parses again, and since ValueDataPart already parsed it, the dereference cannot fail. An '@'
    // line keeps the empty name.
    if (value && line.front() == '"') {
        value->name = *ParseQuoted(line);
    }
    return value;
}

// Trailing blanks are allowed, but the header must start the line and match in exact case.
bool IsHeader(std::string_view line) {
    line = TrimRight(line);
    return line == kRegedit4Header || line == kRegedit5Header;
}

bool IsIgnorable(std::string_view line) {
    line = Trim(line);
    return line.empty() || line.front() == ';';
}

void AppendQuoted(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    out += '"';
}

// A string can be written as "text" when it is one NUL-terminated line.
bool IsPlainString(const RegistryValue& value) {
    // A REG_SZ value holding an inner NUL, '\r' or '\n', or lacking its final NUL, falls through.
    // It is then written in the hex(1) form instead, which reads back byte for byte.
    if (value.type != REG_SZ || value.data.empty() || value.data.back() != 0) {
        return false;
    }
    return std::none_of(value.data.begin(), value.data.end() - 1,
                        [](BYTE b) { return b == 0 || b == '\n' || b == '\r'; });
}

std::string FormatValueLine(const RegistryValue& value) {
    std::string line;
    if (value.name.empty()) {
        line += '@';
    } else {
        AppendQuoted(line, value.name);
    }
    line += '=';
    char buffer[32];
    if (IsPlainString(value)) {
        AppendQuoted(line, std::string_view(reinterpret_cast<const char*>(value.data.data()), value.data.size() - 1));
        return line;
    }
    // A REG_DWORD value whose data is not exactly 4 bytes is not a valid dword line, so it is
    // written in the hex(4) form instead.
    if (value.type == REG_DWORD && value.data.size() == 4) {
        const DWORD number = static_cast<DWORD>(value.data[0]) | static_cast<DWORD>(value.data[1]) << 8 |
                             static_cast<DWORD>(value.data[2]) << 16 | static_cast<DWORD>(value.data[3]) << 24;
        std::snprintf(buffer, sizeof buffer, "dword:%08x", static_cast<unsigned>(number));
        return line + buffer;
    }
    if (value.type == REG_BINARY) {
        line += "hex:";
    } else {
        // The type is written in unpadded lower-case hex, which ParseValueData reads back with up
        // to eight digits.
        std::snprintf(buffer, sizeof buffer, "hex(%x):", static_cast<unsigned>(value.type));
        line += buffer;
    }
    // All bytes are written on one line with no continuation backslash, so a rewritten value is
    // always a single line.
    for (std::size_t i = 0; i < value.data.size(); ++i) {
        std::snprintf(buffer, sizeof buffer, i == 0 ? "%02x" : ",%02x", static_cast<unsigned>(value.data[i]));
        line += buffer;
    }
    return line;
}


// A hex value goes on over the next line while it ends with a backslash.
bool IsHexValue(std::string_view line) {
    // Only hex data may continue. A quoted string whose last character is a backslash ends there.
    const auto data = ValueDataPart(line);
    return data && StartsWithNoCase(*data, "hex");
}

bool EndsWithBackslash(std::string_view text) {
    text = TrimRight(text);
    return !text.empty() && text.back() == '\\';
}

// Joins a continued line to what came before, in place of the backslash.
void AppendContinuation(std::string& joined, std::string_view line) {
    // Precondition: `joined` ends, after blanks, with a backslash, which is cut off together with
    // the blanks. For example, "hex:01,\" joined with "  02" gives "hex:01,02".
    joined.resize(TrimRight(joined).size() - 1);
    joined += Trim(line);
}

// Where the line starting at `begin` ends: at its '\n' or at the end of the text.
std::size_t LineEnd(std::string_view text, std::size_t begin) {
    const std::size_t end = text.find('\n', begin);
    return end == std::string_view::npos ? text.size() : end;
}

// A line without its line end.
std::string_view LineText(std::string_view text, std::size_t begin, std::size_t end) {
    // Only one carriage return is dropped, so CRLF and LF files yield the same line text.
    std::string_view line = text.substr(begin, end - begin);
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    return line;
}

// Entries hold offsets into document.text, not copies. Each entry's text is read back through this
// range.
std::string_view EntryText(const RegistryDocument& document, const RegistryEntry& entry) {
    return std::string_view(document.text).substr(entry.begin, entry.end - entry.begin);
}

template <typename Visit>
void ForEachLine(std::string_view range, Visit visit) {
    // An empty range still yields one empty line, which is how the "" blank entries are written
    // out as a blank line.
    std::size_t begin = 0;
    for (;;) {
        const std::size_t end = LineEnd(range, begin);
        visit(LineText(range, begin, end));
        if (end == range.size()) {
            return;
        }
        begin = end + 1;
    }
}

std::string_view FirstLine(std::string_view range) { return LineText(range, 0, LineEnd(range, 0)); }

// Used to see whether an entry, which may span several merged lines, ends in a blank line.
std::string_view LastLine(std::string_view range) {
    const std::size_t newline = range.rfind('\n');
    const std::size_t begin = newline == std::string_view::npos ? 0 : newline + 1;
    return LineText(range, begin, range.size());
}

// Precondition: the entry is a Key, whose trimmed line starts with '[' and, by IsKeyLine, ends
// with ']' and has at least 3 characters. The result is the text between the brackets.
std::string_view KeyPathOf(const RegistryDocument& document, const RegistryEntry& entry) {
    const std::string_view line = Trim(FirstLine(EntryText(document, entry)));
    return line.substr(1, line.size() - 2);
}

std::string ValueNameOf(const RegistryDocument& document, const RegistryEntry& entry) {
    std::string_view line = Trim(FirstLine(EntryText(document, entry)));
    // A Value entry's first line, once trimmed, is never empty, because ParseRegistryText only
    // makes Value entries from lines starting with '"' or '@'.
    if (line.front() == '@') {
        return std::string();
    }
    return ParseQuoted(line).value_or(std::string());
}

// Rejoins the lines the way ReadValueEntry did, so decoding gives the value that parsing already
// accepted.
std::optional<RegistryValue> DecodeValue(const RegistryDocument& document, const RegistryEntry& entry) {
    std::string joined;
    bool first = true;
    ForEachLine(EntryText(document, entry), [&](std::string_view line) {
        if (first) {
            joined = Trim(line);
            first = false;
        } else {
            AppendContinuation(joined, line);
        }
    });
    return ParseValueLine(joined);
}

// The last value entry of that key and name.
std::optional<std::size_t> FindValueEntry(const RegistryDocument& document, std::string_view keyPath,
                                          std::string_view name) {
    // inKey resets at every section line, so values of the key are searched in each of its
    // sections. The last match wins, and names and paths compare without regard to case.
    std::optional<std::size_t> found;
    bool inKey = false;
    for (std::size_t i = 0; i < document.entries.size(); ++i) {
        const RegistryEntry& entry = document.entries[i];
        if (entry.kind == RegistryEntryKind::Key) {
            inKey = SameRegistryName(KeyPathOf(document, entry), keyPath);
        } else if (entry.kind == RegistryEntryKind::Value && inKey &&
                   SameRegistryName(ValueNameOf(document, entry), name)) {
            found = i;
        }
    }
    return found;
}

// Unlike RegistryKeyExists, this counts only a section of exactly that path, not one implied by a
// subkey.
bool HasSectionWithPath(const RegistryDocument& document, std::string_view keyPath) {
    return std::any_of(document.entries.begin(), document.entries.end(), [&](const RegistryEntry& entry) {
        return entry.kind == RegistryEntryKind::Key && SameRegistryName(KeyPathOf(document, entry), keyPath);
    });
}

// An entry for a line added to the document.
RegistryEntry AppendLine(RegistryDocument& document, RegistryEntryKind kind, std::string_view line) {
    // Edits only ever append to document.text and point an entry at the new bytes. Text no entry
    // points at is left in place but never written by FormatRegistryText.
    RegistryEntry entry;
    entry.kind = kind;
    entry.begin = document.text.size();
    document.text += line;
    entry.end = document.text.size();
    return entry;
}

// The next line of the text, with its place; false at the end.
struct LineCursor {
    std::string_view text;
    std::size_t next = 0;
    std::size_t begin = 0;
    std::size_t end = 0;

    // After the last line, `next` passes the end, so later calls return false. For example,
    // "A\nB\n" yields only A and B, with no empty third line.
    bool Advance() {
        if (next >= text.size()) {
            return false;
        }
        begin = next;
        end = LineEnd(text, begin);
        next = end + 1;
        return true;
    }
    std::string_view Line() const { return LineText(text, begin, end); }
};

// A value's lines from the cursor's line on; false when they are malformed.
bool ReadValueEntry(LineCursor& cursor, RegistryEntry& entry) {
    // Running out of lines while a hex value still ends in a backslash makes the text malformed.
    // The entry then spans from the value's first line to its last continued line.
    entry.kind = RegistryEntryKind::Value;
    entry.begin = cursor.begin;
    std::string joined(Trim(cursor.Line()));
    if (IsHexValue(joined)) {
        while (EndsWithBackslash(joined)) {
            if (!cursor.Advance()) {
                return false;
            }
            AppendContinuation(joined, cursor.Line());
        }
    }
    entry.end = cursor.end;
    return ParseValueLine(joined).has_value();
}

// `line` is already trimmed and starts with '['. "[-...]" deletion lines are refused, and "[]" is
// too short, so "[a]" is the shortest key line.
bool IsKeyLine(std::string_view line) { return line.size() >= 3 && line.back() == ']' && line[1] != '-'; }

}  // namespace

// Both names must have equal length and match character by character, with only ASCII case folded.
bool SameRegistryName(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

// Holds the header followed by one blank line, which is the text written when a registry is first
// created.
RegistryDocument EmptyRegistryDocument() {
    RegistryDocument document;
    document.entries.push_back(AppendLine(document, RegistryEntryKind::Header, kRegedit4Header));
    document.entries.push_back(AppendLine(document, RegistryEntryKind::Ignorable, ""));
    return document;
}

bool ParseRegistryText(std::string text, RegistryDocument& document) {
    // The document is reset first, so on a false return it may hold a partly filled result.
    document = RegistryDocument();
    if (std::string_view(text).substr(0, kUtf8ByteOrderMark.size()) == kUtf8ByteOrderMark) {
        document.byteOrderMark = true;
        text.erase(0, kUtf8ByteOrderMark.size());
    }
    // Also refuses UTF-16 files, whose every other byte is zero.
    if (text.find('\0') != std::string::npos) {
        return false;
    }
    const auto firstEnd = text.find('\n');
    // The line-end style is taken from the first line alone, and every line is written back with
    // it.
    if (firstEnd != std::string::npos && firstEnd > 0 && text[firstEnd - 1] == '\r') {
        document.lineEnd = "\r\n";
    }
    // Text of blanks and line ends alone reads as an empty registry, keeping the byte-order mark
    // and line-end style it had.
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
        RegistryDocument empty = EmptyRegistryDocument();
        empty.byteOrderMark = document.byteOrderMark;
        empty.lineEnd = document.lineEnd;
        document = std::move(empty);
        return true;
    }
    document.text = std::move(text);
    LineCursor cursor{document.text};
    cursor.Advance();
    // The header must be the very first line, with no blank line or comment before it.
    if (!IsHeader(cursor.Line())) {
        return false;
    }
    document.entries.push_back({RegistryEntryKind::Header, cursor.begin, cursor.end});

    bool inKey = false;
    while (cursor.Advance()) {
        const std::string_view line = Trim(cursor.Line());
        RegistryEntry entry{RegistryEntryKind::Ignorable, cursor.begin, cursor.end};
        if (IsIgnorable(line)) {
            // Consecutive blank and comment lines merge into one entry spanning them. A value or
            // section added later therefore goes before or after the whole run, never inside it.
            RegistryEntry& previous = document.entries.back();
            if (previous.kind == RegistryEntryKind::Ignorable) {
                previous.end = cursor.end;
                continue;
            }
        } else if (line.front() == '[') {
            if (!IsKeyLine(line)) {
                return false;
            }
            entry.kind = RegistryEntryKind::Key;
            inKey = true;
        } else if ((line.front() == '"' || line.front() == '@') && inKey) {
            if (!ReadValueEntry(cursor, entry)) {
                return false;
            }
        } else {
            return false;
        }
        document.entries.push_back(entry);
    }
    return true;
}

std::string FormatRegistryText(const RegistryDocument& document) {
    std::string text;
    // A size estimate only: merged entries hold several lines, so the string may still grow.
    text.reserve(document.text.size() + document.entries.size() * document.lineEnd.size() + 8);
    if (document.byteOrderMark) {
        text += kUtf8ByteOrderMark;
    }
    for (const RegistryEntry& entry : document.entries) {
        // Every line, including the last, is followed by document.lineEnd, so the written file
        // always ends with a line end.
        ForEachLine(EntryText(document, entry), [&](std::string_view line) {
            text += line;
            text += document.lineEnd;
        });
    }
    return text;
}

// Example: a section "A\B\C" makes "A\B" and "A" exist. "A\Bc" does not imply "A\B", because the
// character after the prefix must be a backslash.
bool RegistryKeyExists(const RegistryDocument& document, std::string_view keyPath) {
    return std::any_of(document.entries.begin(), document.entries.end(), [&](const RegistryEntry& entry) {
        if (entry.kind != RegistryEntryKind::Key) {
            return false;
        }
        const std::string_view path = KeyPathOf(document, entry);
        if (SameRegistryName(path, keyPath)) {
            return true;
        }
        // A subkey's section implies its parents.
        return path.size() > keyPath.size() && path[keyPath.size()] == '\\' &&
               SameRegistryName(path.substr(0, keyPath.size()), keyPath);
    });
}

std::optional<RegistryValue> FindRegistryValue(const RegistryDocument& document, std::string_view keyPath,
                                               std::string_view name) {
    const auto found = FindValueEntry(document, keyPath, name);
    if (!found) {
        return std::nullopt;
    }
    return DecodeValue(document, document.entries[*found]);
}

void AddRegistryKey(RegistryDocument& document, std::string_view keyPath) {
    // A key that exists only through a subkey's section still gets its own section here.
    if (HasSectionWithPath(document, keyPath)) {
        return;
    }
    auto& entries = document.entries;
    // Keeps a blank line between the last entry and the new section. One blank line also follows
    // the section, so values inserted after its key line come before it.
    if (!entries.empty() && !Trim(LastLine(EntryText(document, entries.back()))).empty()) {
        entries.push_back(AppendLine(document, RegistryEntryKind::Ignorable, ""));
    }
    entries.push_back(AppendLine(document, RegistryEntryKind::Key, "[" + std::string(keyPath) + "]"));
    entries.push_back(AppendLine(document, RegistryEntryKind::Ignorable, ""));
}

void SetRegistryValue(RegistryDocument& document, std::string_view keyPath, const RegistryValue& value) {
    auto& entries = document.entries;
    // The matched entry is repointed at a new single line in the same place, so the value keeps
    // its position, and a value that spanned continued lines becomes one line.
    if (const auto found = FindValueEntry(document, keyPath, value.name)) {
        // The name keeps the spelling the file already gives it.
        RegistryValue renamed = value;
        renamed.name = ValueNameOf(document, entries[*found]);
        entries[*found] = AppendLine(document, RegistryEntryKind::Value, FormatValueLine(renamed));
        return;
    }
    AddRegistryKey(document, keyPath);
    // Into the last section of the key, after its last value.
    std::size_t section = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].kind == RegistryEntryKind::Key && SameRegistryName(KeyPathOf(document, entries[i]), keyPath)) {
            section = i;
        }
    }
    std::size_t insertAt = section + 1;
    // The value goes after the section's last value, before any trailing blank or comment lines.
    // With no values yet, it goes right after the section line.
    for (std::size_t i = section + 1; i < entries.size() && entries[i].kind != RegistryEntryKind::Key; ++i) {
        if (entries[i].kind == RegistryEntryKind::Value) {
            insertAt = i + 1;
        }
    }
    const RegistryEntry line = AppendLine(document, RegistryEntryKind::Value, FormatValueLine(value));
    entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(insertAt), line);
}
