#include "command_line.h"

#include <climits>
#include <cstring>
#include <vector>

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

CommandLineChoice Choice(RunMode mode, HWND parent) {
    CommandLineChoice choice;
    choice.mode = mode;
    choice.parent = parent;
    return choice;
}

// The arguments after the program name, split at blanks and tabs; double
// quotes group and are dropped (the joined line quotes arguments that hold
// blanks).
std::vector<std::string> SplitArguments(const char* p) {
    std::vector<std::string> arguments;
    for (;;) {
        while (*p == ' ' || *p == '\t') {
            ++p;
        }
        if (*p == '\0') {
            return arguments;
        }
        std::string argument;
        bool quoted = false;
        for (; *p != '\0' && (quoted || (*p != ' ' && *p != '\t')); ++p) {
            if (*p == '"') {
                quoted = !quoted;
            } else {
                argument += *p;
            }
        }
        arguments.push_back(argument);
    }
}

// Long options lead with two dashes; XScreenSaver's own hacks also take these
// two with one, and no screen-saver switch reads them otherwise.
bool IsGnuStyle(const std::string& argument) {
    return argument.rfind("--", 0) == 0 || argument == "-root" || argument == "-window-id" ||
           argument.rfind("-window-id=", 0) == 0;
}

CommandLineChoice BadOption(const std::string& complaint) {
    CommandLineChoice choice = Choice(RunMode::None, nullptr);
    choice.request = CommandLineRequest::BadOption;
    choice.badOption = complaint;
    return choice;
}

// A screen-saver switch as the system writes it, from its prefix on: the
// letter names the mode, and what follows the letter is read only by the
// modes that take a window number.
CommandLineChoice ParseSwitch(const char* p) {
    if (*p == '-' || *p == '/') {
        ++p;
    }
    switch (*p) {
    case 'S':
    case 's':
        return Choice(RunMode::Saver, nullptr);
    case 'P':
    case 'p':
    case 'L':
    case 'l':
        return Choice(RunMode::Preview, WindowFromNumber(SkipBlanksAndColons(p + 1)));
    case 'C':
    case 'c': {
        const char* rest = SkipBlanksAndColons(p + 1);
        return Choice(RunMode::Configure, *rest == '\0' ? GetForegroundWindow() : WindowFromNumber(rest));
    }
    case 'A':
    case 'a':
        return Choice(RunMode::ChangePassword, WindowFromNumber(SkipBlanksAndColons(p + 1)));
    case 'W':
    case 'w':
        return Choice(RunMode::Window, nullptr);
    default:
        return Choice(RunMode::None, nullptr);
    }
}

std::string Joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) {
        text += (text.empty() ? "" : " ") + word;
    }
    return text;
}

// The switch, when one was given among the options, names the mode; the
// options keep their overrides (the sound, help). A switch and a mode option
// together are refused, as two mode options are not: the last of those wins.
CommandLineChoice CombineWithSwitch(CommandLineChoice options, const std::string& modeOption,
                                    const std::vector<std::string>& switchWords) {
    const CommandLineChoice chosen = ParseSwitch(Joined(switchWords).c_str());
    if (!modeOption.empty()) {
        if (chosen.mode == RunMode::None) {
            return BadOption("unrecognized option '" + switchWords.front() + "'");
        }
        return BadOption("'" + modeOption + "' and '" + switchWords.front() + "' ask for two modes at once");
    }
    options.mode = chosen.mode;
    options.parent = chosen.parent;
    options.hostFromEnvironment = false;
    options.rootWhenNoHost = false;
    return options;
}

bool ParseResolution(const std::string& text, ResolutionChoice* resolution) {
    if (text == "auto") {
        *resolution = ResolutionChoice::Auto;
    } else if (text == "original") {
        *resolution = ResolutionChoice::Original;
    } else if (text == "native") {
        *resolution = ResolutionChoice::Native;
    } else {
        return false;
    }
    return true;
}

CommandLineChoice ParseGnuOptions(const std::vector<std::string>& arguments) {
    CommandLineChoice choice = Choice(RunMode::Configure, nullptr);
    std::string modeOption;  // as typed, for a complaint
    std::vector<std::string> switchWords;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (!IsGnuStyle(arguments[i])) {
            switchWords.push_back(arguments[i]);
            continue;
        }
        std::string name = arguments[i];
        if (name.rfind("--", 0) != 0) {
            name = "-" + name;  // the one-dash forms
        }
        const std::size_t equals = name.find('=');
        const bool hasValue = equals != std::string::npos;
        const std::string value = hasValue ? name.substr(equals + 1) : std::string();
        if (hasValue) {
            name.resize(equals);
        }
        if (name == "--help" && !hasValue) {
            choice.request = CommandLineRequest::Help;
        } else if (name == "--version" && !hasValue) {
            choice.request = CommandLineRequest::Version;
        } else if (name == "--sound" && !hasValue) {
            choice.sound = SoundChoice::On;
        } else if (name == "--no-sound" && !hasValue) {
            choice.sound = SoundChoice::Off;
        } else if (name == "--resolution") {
            std::string text = value;
            if (!hasValue) {
                if (i + 1 >= arguments.size()) {
                    return BadOption("option '--resolution' needs auto, original or native");
                }
                text = arguments[++i];
            }
            if (!ParseResolution(text, &choice.resolution)) {
                return BadOption("'" + text + "' is not a resolution: auto, original or native");
            }
        } else if (name == "--window" && !hasValue) {
            choice.mode = RunMode::Window;
            choice.parent = nullptr;
            choice.hostFromEnvironment = false;
            modeOption = arguments[i];
        } else if (name == "--root" && !hasValue) {
            choice.mode = RunMode::Embedded;
            choice.parent = nullptr;
            choice.hostFromEnvironment = true;
            choice.rootWhenNoHost = true;
            modeOption = arguments[i];
        } else if (name == "--window-id") {
            std::string number = value;
            if (!hasValue) {
                if (i + 1 >= arguments.size()) {
                    return BadOption("option '--window-id' needs a window number");
                }
                number = arguments[++i];
            }
            HWND window = nullptr;
            if (!ParseWindowNumber(number.c_str(), &window)) {
                return BadOption("'" + number + "' is not a window number");
            }
            choice.mode = RunMode::Embedded;
            choice.parent = window;
            choice.hostFromEnvironment = false;
            modeOption = arguments[i];
        } else {
            return BadOption("unrecognized option '" + arguments[i] + "'");
        }
    }
    if (!switchWords.empty()) {
        return CombineWithSwitch(choice, modeOption, switchWords);
    }
    if (modeOption.empty()) {
        choice.hostFromEnvironment = true;  // started by XScreenSaver without --root
    }
    return choice;
}

}  // namespace

bool ParseWindowNumber(const char* text, HWND* window) {
    if (text == nullptr) {
        return false;
    }
    const bool hex = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* p = hex ? text + 2 : text;
    const unsigned base = hex ? 16 : 10;
    unsigned long long value = 0;
    int digits = 0;
    for (; *p != '\0'; ++p, ++digits) {
        unsigned digit;
        if (*p >= '0' && *p <= '9') {
            digit = static_cast<unsigned>(*p - '0');
        } else if (hex && ((*p | 0x20) >= 'a' && (*p | 0x20) <= 'f')) {
            digit = static_cast<unsigned>((*p | 0x20) - 'a' + 10);
        } else {
            return false;
        }
        value = value * base + digit;
        if (value > 0xFFFFFFFFull) {
            return false;
        }
    }
    if (digits == 0 || value == 0) {
        return false;
    }
    *window = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(value));
    return true;
}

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
        return Choice(RunMode::Configure, nullptr);
    }
    // A line of switches alone is read character by character, exactly as the
    // system's screen-saver machinery expects; with GNU-style options anywhere
    // in it, the switch and the options combine.
    const std::vector<std::string> arguments = SplitArguments(p);
    for (const std::string& argument : arguments) {
        if (IsGnuStyle(argument)) {
            return ParseGnuOptions(arguments);
        }
    }
    return ParseSwitch(p);
}
