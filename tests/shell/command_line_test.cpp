/*
 * Drives ParseCommandLine through tables of whole command lines. Each row gives the expected
 * RunMode and parent window, and later tables add the sound, resolution, request and whether the
 * host comes from the environment. The rows cover single-letter switches, double-dash options,
 * mixtures of both, and refused lines together with the wording of their refusal.
 * ParseWindowNumber is checked on its own at the end. Each table is walked by one loop under
 * SCOPED_TRACE, so a failing row is named by its input text.
 */
#include "shell/command_line.h"

#include <gtest/gtest.h>

#include <climits>
#include <utility>
#include <vector>

namespace {

// A parent value that the table cannot hold directly, because the foreground window is only known
// when the check runs. The loop replaces it with GetForegroundWindow().
constexpr LONG_PTR kForeground = -999;  // stands for "the foreground window" in the table

// One row of the first table. The parent is kept as a number and cast to HWND only when it is
// compared, so 1234 means the handle whose value is 1234.
struct Case {
    const char* commandLine;
    RunMode mode;
    LONG_PTR parent;
};

// The program name ends at the first space, unless it is quoted, and trailing spaces do not
// matter. An unclosed quote swallows the rest of the line, and a tab does not end the name, so
// both of those rows come out as plain Configure. A word that begins with a tab is not a switch at
// all, which is why "saver \t/s" gives None.
TEST(ParseCommandLine, TurnsTheCommandLineIntoModeAndParent) {
    // A switch is a letter after / or -, or the bare letter, in either case; /screensaver counts
    // as /s. A number may follow after blanks, colons, a tab or nothing. Digits stop at the first
    // non-digit ("12ab" gives 12), a sign is allowed, and a missing number or one beyond int gives
    // 0. /s and /w ignore any number. /c followed only by blanks and colons means the foreground
    // window, but "/c\t" gives 0. A doubled or lone prefix, an unknown letter, or a digit with no
    // prefix gives None.
    const std::vector<Case> cases = {
        // Nothing after the program name: configure without owner.
        {nullptr, RunMode::Configure, 0},
        {"", RunMode::Configure, 0},
        {"saver.scr", RunMode::Configure, 0},
        {"saver.scr    ", RunMode::Configure, 0},
        {"\"C:\\My Savers\\saver.scr\"", RunMode::Configure, 0},
        {"\"C:\\My Savers\\saver.scr\"   ", RunMode::Configure, 0},
        {"\"no closing quote /s", RunMode::Configure, 0},
        {"saver.scr\t/s", RunMode::Configure, 0},  // a tab is not a blank: all one name
        // Saver.
        {"\"C:\\My Savers\\saver.scr\" /s", RunMode::Saver, 0},
        {"saver /s", RunMode::Saver, 0},
        {"saver -S", RunMode::Saver, 0},
        {"saver s", RunMode::Saver, 0},
        {"saver /screensaver", RunMode::Saver, 0},
        {"saver    /s 1234", RunMode::Saver, 0},
        // Preview.
        {"saver /p 1234", RunMode::Preview, 1234},
        {"saver /p:1234", RunMode::Preview, 1234},
        {"saver /l1234", RunMode::Preview, 1234},
        {"saver /P 1234", RunMode::Preview, 1234},
        {"saver /L 1234", RunMode::Preview, 1234},
        {"\"C:\\My Savers\\saver.scr\" /p 1234", RunMode::Preview, 1234},
        {"saver /p : :77", RunMode::Preview, 77},
        {"saver /p\t1234", RunMode::Preview, 1234},  // the number reader skips the tab
        {"saver /p 12ab", RunMode::Preview, 12},
        {"saver /p", RunMode::Preview, 0},
        {"saver /p window", RunMode::Preview, 0},
        {"saver /p +8", RunMode::Preview, 8},
        {"saver /p -5", RunMode::Preview, -5},
        {"saver /p 2147483647", RunMode::Preview, INT_MAX},
        {"saver /p -2147483648", RunMode::Preview, INT_MIN},
        {"saver /p 2147483648", RunMode::Preview, 0},  // beyond int: no window
        {"saver /p 99999999999999999999999", RunMode::Preview, 0},
        // Configure.
        {"saver /c", RunMode::Configure, kForeground},
        {"saver -c  ::", RunMode::Configure, kForeground},
        {"saver /c:5678", RunMode::Configure, 5678},
        {"saver /C 5678", RunMode::Configure, 5678},
        {"saver /c\t", RunMode::Configure, 0},
        // Change password.
        {"saver /a 4321", RunMode::ChangePassword, 4321},
        {"saver -A:4321", RunMode::ChangePassword, 4321},
        {"saver /a", RunMode::ChangePassword, 0},
        // Nothing known.
        {"saver /x", RunMode::None, 0},
        {"saver //s", RunMode::None, 0},
        {"saver /", RunMode::None, 0},
        {"saver -", RunMode::None, 0},
        {"saver /-s", RunMode::None, 0},
        {"saver 1234", RunMode::None, 0},
        {"saver \t/s", RunMode::None, 0},
        // An ordinary window.
        {"saver /w", RunMode::Window, 0},
        {"saver -W 1234", RunMode::Window, 0},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE cannot take a null pointer, so the null row is labelled with a fixed word
        // instead.
        SCOPED_TRACE(c.commandLine != nullptr ? c.commandLine : "(null)");
        const CommandLineChoice choice = ParseCommandLine(c.commandLine);
        EXPECT_EQ(choice.mode, c.mode);
        // Rows marked kForeground, such as "saver /c", compare against whatever window is in front
        // at this moment. Every other row casts its number to a handle.
        const HWND expected =
            c.parent == kForeground ? GetForegroundWindow() : reinterpret_cast<HWND>(c.parent);
        EXPECT_EQ(choice.parent, expected);
    }
}

struct GnuCase {
    const char* commandLine;
    RunMode mode;
    LONG_PTR parent;
    SoundChoice sound;
    CommandLineRequest request;
    // True in the rows that name no window and no switch, such as --root, --no-sound or --version,
    // and false once a switch or --window-id is given.
    bool hostFromEnvironment;
};

TEST(ParseCommandLine, ReadsGnuStyleOptions) {
    using enum CommandLineRequest;
    // --root or -root, and --window-id followed by a space or '=' and a decimal or 0x number, give
    // Embedded. --window gives Window. The last of --sound and --no-sound wins. --help and
    // --version set the request but parsing goes on, so the mode is still read. A switch may come
    // before or after options and decides the mode. Two modes at once, an unknown word, a stray
    // argument, or a window id that is zero, negative, beyond 32 bits or missing refuses the line.
    const std::vector<GnuCase> cases = {
        {"saver --root", RunMode::Embedded, 0, SoundChoice::Stored, Run, true},
        {"saver -root", RunMode::Embedded, 0, SoundChoice::Stored, Run, true},
        {"saver --window-id 1234", RunMode::Embedded, 1234, SoundChoice::Stored, Run, false},
        {"saver --window-id=0x4A00007", RunMode::Embedded, 0x4A00007, SoundChoice::Stored, Run, false},
        {"saver -window-id 0X1f --no-sound", RunMode::Embedded, 0x1F, SoundChoice::Off, Run, false},
        {"saver --window --sound", RunMode::Window, 0, SoundChoice::On, Run, false},
        {"saver --sound --no-sound --window", RunMode::Window, 0, SoundChoice::Off, Run, false},
        {"\"/opt/my savers/saver\" \"--window\"", RunMode::Window, 0, SoundChoice::Stored, Run, false},
        // No window named: XScreenSaver's variable may name one, else the dialog.
        {"saver --no-sound", RunMode::Configure, 0, SoundChoice::Off, Run, true},
        {"saver --help --window", RunMode::Window, 0, SoundChoice::Stored, Help, false},
        {"saver --version", RunMode::Configure, 0, SoundChoice::Stored, Version, true},
        // A switch and options, in any order: the mode from the switch.
        {"saver --no-sound /s", RunMode::Saver, 0, SoundChoice::Off, Run, false},
        {"saver /s --no-sound", RunMode::Saver, 0, SoundChoice::Off, Run, false},
        {"saver -S --sound", RunMode::Saver, 0, SoundChoice::On, Run, false},
        {"saver /p 1234 --no-sound", RunMode::Preview, 1234, SoundChoice::Off, Run, false},
        {"saver --sound /p:77", RunMode::Preview, 77, SoundChoice::On, Run, false},
        {"saver --no-sound /c 5678", RunMode::Configure, 5678, SoundChoice::Off, Run, false},
        {"saver /w --no-sound", RunMode::Window, 0, SoundChoice::Off, Run, false},
        {"saver /x --no-sound", RunMode::None, 0, SoundChoice::Off, Run, false},
        {"saver /s --help", RunMode::Saver, 0, SoundChoice::Stored, Help, false},
        // Refused with exit code 2.
        {"saver --frobnicate", RunMode::None, 0, SoundChoice::Stored, BadOption, false},
        {"saver --", RunMode::None, 0, SoundChoice::Stored, BadOption, false},
        {"saver --root /s", RunMode::None, 0, SoundChoice::Stored, BadOption, false},
        {"saver /s --root", RunMode::None, 0, SoundChoice::Stored, BadOption, false},
        {"saver /s -root", RunMode::None, 0, SoundChoice::Stored, BadOption, false},
        {"saver /p 5 --window-id 5", RunMode::None, 0, SoundChoice::Stored, BadOption, false},
        {"saver /w --window", RunMode::None, 0, SoundChoice::Stored, BadOption, false},
        {"saver --root extra", RunMode::None, 0, SoundChoice::Stored, BadOption, false},
        {"saver /s --frobnicate", RunMode::None, 0, SoundChoice::Stored, BadOption, false},
        {"saver --help=yes", RunMode::None, 0, SoundChoice::Stored, BadOption, false},
        {"saver --window-id", RunMode::None, 0, SoundChoice::Stored, BadOption, false},
        {"saver --window-id 0", RunMode::None, 0, SoundChoice::Stored, BadOption, false},
        {"saver --window-id 0x", RunMode::None, 0, SoundChoice::Stored, BadOption, false},
        {"saver --window-id -5", RunMode::None, 0, SoundChoice::Stored, BadOption, false},
        {"saver --window-id 4294967296", RunMode::None, 0, SoundChoice::Stored, BadOption, false},
        {"saver --window-id 99999999999999999999999", RunMode::None, 0, SoundChoice::Stored, BadOption, false},
    };
    for (const GnuCase& c : cases) {
        SCOPED_TRACE(c.commandLine);
        const CommandLineChoice choice = ParseCommandLine(c.commandLine);
        EXPECT_EQ(choice.request, c.request);
        // A complaint is present exactly when the request is BadOption, so lines with Run, Help or
        // Version carry an empty badOption.
        EXPECT_EQ(choice.badOption.empty(), c.request != BadOption);
        // For refused rows the mode, parent, sound and host columns are not compared; only the
        // request and the complaint count.
        if (c.request == BadOption) {
            continue;
        }
        EXPECT_EQ(choice.mode, c.mode);
        EXPECT_EQ(choice.parent, reinterpret_cast<HWND>(c.parent));
        EXPECT_EQ(choice.sound, c.sound);
        EXPECT_EQ(choice.hostFromEnvironment, c.hostFromEnvironment);
    }
}

TEST(ParseCommandLine, SaysWhichWordsItRefuses) {
    // The two-mode complaint names the double-dash option first even when the switch came first,
    // as in the first row where /s precedes --root. An unknown word is quoted exactly as typed,
    // including a bare 'extra' after --window.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"saver --no-sound /s --root", "'--root' and '/s' ask for two modes at once"},
        {"saver -root /p 7", "'-root' and '/p' ask for two modes at once"},
        {"saver --window extra", "unrecognized option 'extra'"},
        {"saver /s --no-sund", "unrecognized option '--no-sund'"},
    };
    for (const auto& [line, complaint] : cases) {
        SCOPED_TRACE(line);
        EXPECT_EQ(ParseCommandLine(line).badOption, complaint);
    }
}

TEST(ParseCommandLine, ReadsTheResolution) {
    struct ResolutionCase {
        const char* commandLine;
        bool accepted;
        ResolutionChoice resolution;
        RunMode mode;
    };
    // --resolution takes auto, original or native after a space or '=', in lower case only, and a
    // later one replaces an earlier one. A missing or empty value, another spelling or an option
    // sitting in the value's place refuses the whole line.
    const std::vector<ResolutionCase> cases = {
        {"saver --window", true, ResolutionChoice::Stored, RunMode::Window},
        {"saver --window --resolution native", true, ResolutionChoice::Native, RunMode::Window},
        {"saver --resolution=original --root", true, ResolutionChoice::Original, RunMode::Embedded},
        {"saver --resolution auto --window", true, ResolutionChoice::Auto, RunMode::Window},
        {"saver --resolution native /s", true, ResolutionChoice::Native, RunMode::Saver},
        {"saver /s --resolution=original", true, ResolutionChoice::Original, RunMode::Saver},
        {"saver --resolution native --resolution original --window", true, ResolutionChoice::Original,
         RunMode::Window},
        {"saver --resolution", false, ResolutionChoice::Stored, RunMode::None},
        {"saver --resolution=", false, ResolutionChoice::Stored, RunMode::None},
        {"saver --resolution Native --window", false, ResolutionChoice::Stored, RunMode::None},
        {"saver --resolution 1920x1080", false, ResolutionChoice::Stored, RunMode::None},
        {"saver --resolution --window", false, ResolutionChoice::Stored, RunMode::None},
    };
    for (const ResolutionCase& c : cases) {
        SCOPED_TRACE(c.commandLine);
        const CommandLineChoice choice = ParseCommandLine(c.commandLine);
        // Only a Run request counts as accepted. Each refused row must list the allowed values in
        // its complaint.
        EXPECT_EQ(choice.request == CommandLineRequest::Run, c.accepted);
        if (!c.accepted) {
            EXPECT_NE(choice.badOption.find("auto, original or native"), std::string::npos) << choice.badOption;
            continue;
        }
        EXPECT_EQ(choice.resolution, c.resolution);
        EXPECT_EQ(choice.mode, c.mode);
    }
}

// Accepts plain decimal digits, or 0x or 0X followed by hex digits, with no sign or blanks and a
// value no greater than 0xFFFFFFFF. So 4294967295 passes while 0x100000000 and "+12" fail.
TEST(ParseWindowNumber, TakesDecimalAndHexOnly) {
    struct NumberCase {
        const char* text;
        bool valid;
        ULONG_PTR value;
    };
    for (const NumberCase& c : {NumberCase{"1", true, 1}, NumberCase{"4294967295", true, 0xFFFFFFFF},
                                NumberCase{"0xffffffff", true, 0xFFFFFFFF}, NumberCase{"0x00A", true, 10},
                                NumberCase{"", false, 0}, NumberCase{"0x", false, 0}, NumberCase{" 12", false, 0},
                                NumberCase{"12 ", false, 0}, NumberCase{"+12", false, 0},
                                NumberCase{"0x1g", false, 0}, NumberCase{"0x100000000", false, 0}}) {
        SCOPED_TRACE(c.text);
        // The window starts at 77 so the check can see that a refused text leaves the output
        // untouched.
        HWND window = reinterpret_cast<HWND>(ULONG_PTR{77});
        EXPECT_EQ(ParseWindowNumber(c.text, &window), c.valid);
        EXPECT_EQ(reinterpret_cast<ULONG_PTR>(window), c.valid ? c.value : 77);
    }
    // A null text with a null output must still return false.
    EXPECT_FALSE(ParseWindowNumber(nullptr, nullptr));
}

}  // namespace
