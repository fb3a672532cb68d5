#include "shell/command_line.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

constexpr LONG_PTR kForeground = -999;  // stands for "the foreground window" in the table

struct Case {
    const char* commandLine;
    RunMode mode;
    LONG_PTR parent;
};

TEST(ParseCommandLine, TurnsTheCommandLineIntoModeAndParent) {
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commandLine != nullptr ? c.commandLine : "(null)");
        const CommandLineChoice choice = ParseCommandLine(c.commandLine);
        EXPECT_EQ(choice.mode, c.mode);
        const HWND expected =
            c.parent == kForeground ? GetForegroundWindow() : reinterpret_cast<HWND>(c.parent);
        EXPECT_EQ(choice.parent, expected);
    }
}

}  // namespace
