#include "command_line.h"

#include <climits>

namespace {

// Tabs are deliberately not blanks here; only the number reader skips them.
bool IsBlank(char c) { return c == ' '; }

bool IsBlankOrColon(char c) { return c == ' ' || c == ':'; }

bool IsNumberSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

const char* SkipBlanksAndColons(const char* p) {
    while (IsBlankOrColon(*p)) {
        ++p;
    }
    return p;
}

// The window number as atoi reads it (leading white space, a sign, digits up
// to the first non-digit, 0 without digits). A number beyond the range of
// int, where atoi's result is undefined, gives no window.
HWND WindowFromNumber(const char* p) {
    while (IsNumberSpace(*p)) {
        ++p;
    }
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > static_cast<long long>(INT_MAX) + 1) {
            return nullptr;
        }
    }
    if (negative) {
        value = -value;
    }
    if (value > INT_MAX || value < INT_MIN) {
        return nullptr;
    }
    return reinterpret_cast<HWND>(static_cast<LONG_PTR>(value));
}

}  // namespace

CommandLineChoice ParseCommandLine(const char* commandLine) {
    const char* p = commandLine != nullptr ? commandLine : "";

    // The program name, quoted or up to the first blank.
    if (*p == '"') {
        ++p;
        while (*p != '\0' && *p != '"') {
            ++p;
        }
    } else {
        while (*p != '\0' && !IsBlank(*p)) {
            ++p;
        }
    }
    if (*p != '\0') {
        ++p;
    }
    while (IsBlank(*p)) {
        ++p;
    }
    if (*p == '\0') {
        return {RunMode::Configure, nullptr};
    }

    if (*p == '-' || *p == '/') {
        ++p;
    }
    switch (*p) {
    case 'S':
    case 's':
        return {RunMode::Saver, nullptr};
    case 'P':
    case 'p':
    case 'L':
    case 'l':
        return {RunMode::Preview, WindowFromNumber(SkipBlanksAndColons(p + 1))};
    case 'C':
    case 'c': {
        const char* rest = SkipBlanksAndColons(p + 1);
        return {RunMode::Configure, *rest == '\0' ? GetForegroundWindow() : WindowFromNumber(rest)};
    }
    case 'A':
    case 'a':
        return {RunMode::ChangePassword, WindowFromNumber(SkipBlanksAndColons(p + 1))};
    default:
        return {RunMode::None, nullptr};
    }
}
