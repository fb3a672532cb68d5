/*
 * Splits the comment-free script lines into names, numbers, strings and one-character symbols,
 * each tagged with its line's location, and always ends the list with one End token. TokenizeLines
 * walks each line, skipping white space, and hands strings and numbers to ReadString and
 * ReadNumber. Both advance the shared position past what they read, or return a problem that
 * becomes a located error. The first error stops tokenizing and leaves the tokens read so far in
 * the list.
 */
#include "script_tokens.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

bool IsNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// A string literal from its opening quote; "" stands for one quote.
bool ReadString(const std::string& text, std::size_t* position, std::string* value, std::string* problem) {
    // Starts on the opening quote and, on success, leaves the position just past the closing one.
    // Only this line's text is read, so a string cannot continue onto the next line. Example:
    // "a""b" gives a"b.
    std::size_t i = *position + 1;
    value->clear();
    while (i < text.size()) {
        const char c = text[i];
        if (static_cast<unsigned char>(c) >= 0x80) {
            *problem = "only ASCII characters may stand in a string; use an escape";
            return false;
        }
        if (c == '"') {
            if (i + 1 < text.size() && text[i + 1] == '"') {
                *value += '"';
                i += 2;
                continue;
            }
            *position = i + 1;
            return true;
        }
        if (c == '\\' && i + 1 < text.size()) {
            const char escaped = text[i + 1];
            static constexpr const char* kFrom = "ntr\\\"a0";
            static constexpr const char* kTo = "\n\t\r\\\"\a";
            const char* found = std::strchr(kFrom, escaped);
            if (found == nullptr) {
                *problem = std::string("unknown escape \\") + escaped;
                return false;
            }
            *value += escaped == '0' ? '\0' : kTo[found - kFrom];
            i += 2;
            continue;
        }
        *value += c;
        ++i;
    }
    *problem = "string without its closing quote";
    return false;
}

// Reads decimal, or hex after 0x, up to 0xFFFFFFFF, then skips any run of u, U, l and L suffixes.
// A name character right after, as in 12ab, is an error. Example: 0x1Fl, gives 31 and leaves the
// position on the comma.
bool ReadNumber(const std::string& text, std::size_t* position, std::uint32_t* value, std::string* problem) {
    const char* start = text.c_str() + *position;
    char* end = nullptr;
    const bool hex = start[0] == '0' && (start[1] == 'x' || start[1] == 'X');
    const unsigned long long parsed = std::strtoull(hex ? start + 2 : start, &end, hex ? 16 : 10);
    if (end == (hex ? start + 2 : start) || parsed > 0xFFFFFFFFull) {
        *problem = "bad number";
        return false;
    }
    while (*end != '\0' && std::strchr("uUlL", *end) != nullptr) {
        ++end;
    }
    if (IsNameChar(*end)) {
        *problem = "bad number";
        return false;
    }
    *value = static_cast<std::uint32_t>(parsed);
    *position = static_cast<std::size_t>(end - text.c_str());
    return true;
}

}  // namespace

bool TokenizeLines(const std::vector<ScriptLine>& lines, std::vector<Token>* tokens, std::string* error) {
    tokens->clear();
    for (const ScriptLine& line : lines) {
        const std::string& text = line.text;
        std::size_t i = 0;
        while (i < text.size()) {
            const char c = text[i];
            if (std::isspace(static_cast<unsigned char>(c))) {
                ++i;
                continue;
            }
            Token token;
            token.location = line.location;
            std::string problem;
            // Only the prefix letter is skipped here; the quote is read as an ordinary string on
            // the next turn of the loop.
            if ((c == 'L' || c == 'l') && i + 1 < text.size() && text[i + 1] == '"') {
                ++i;  // wide strings are stored as every string is
                continue;
            }
            if (c == '"') {
                token.kind = TokenKind::String;
                if (!ReadString(text, &i, &token.text, &problem)) {
                    *error = LocatedError(line.location, problem);
                    return false;
                }
            } else if (std::isdigit(static_cast<unsigned char>(c))) {
                token.kind = TokenKind::Number;
                // Only the number's first digit is kept as its text; its value goes into number.
                token.text = text.substr(i, 1);
                if (!ReadNumber(text, &i, &token.number, &problem)) {
                    *error = LocatedError(line.location, problem);
                    return false;
                }
            } else if (IsNameStart(c)) {
                token.kind = TokenKind::Name;
                const std::size_t start = i;
                while (i < text.size() && IsNameChar(text[i])) {
                    ++i;
                }
                token.text = text.substr(start, i - start);
            } else if (std::strchr(",|&+-~(){}", c) != nullptr) {
                token.kind = TokenKind::Symbol;
                token.text = std::string(1, c);
                ++i;
            } else {
                *error = LocatedError(line.location, std::string("unexpected character '") + c + "'");
                return false;
            }
            tokens->push_back(token);
        }
    }
    Token end;
    // The End token takes the last line's location, or an empty location when there are no lines;
    // it is appended even then.
    end.location = lines.empty() ? SourceLocation{} : lines.back().location;
    tokens->push_back(end);
    return true;
}
