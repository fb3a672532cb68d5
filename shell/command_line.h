// Turns the command line into a run mode and a parent window: the screen-saver
// switches (/s, /p, /c, /a, /w) and the GNU-style options that XScreenSaver
// and people at a terminal use (--root, --window-id, --window, --sound, ...).
// The two combine in any order: the switch names the mode, the options the
// run's overrides; a switch and a mode option together are refused.
#pragma once

#include "settings.h"

#include <string>

// What --sound and --no-sound make of the stored "Sound" for this run.
enum class SoundChoice { Stored, On, Off };

// What --resolution makes of the stored "Resolution" for this run.
enum class ResolutionChoice { Stored, Auto, Original, Native };

// Run the mode, or print the help, the version, or a bad option's complaint.
enum class CommandLineRequest { Run, Help, Version, BadOption };

struct CommandLineChoice {
    RunMode mode = RunMode::None;
    HWND parent = nullptr;
    SoundChoice sound = SoundChoice::Stored;
    ResolutionChoice resolution = ResolutionChoice::Stored;
    CommandLineRequest request = CommandLineRequest::Run;
    // --root, or GNU-style options naming no window: the window in
    // XSCREENSAVER_WINDOW, else (with --root) the whole screen.
    bool hostFromEnvironment = false;
    bool rootWhenNoHost = false;
    std::string badOption;  // the complaint's text, for BadOption
};

CommandLineChoice ParseCommandLine(const char* commandLine);

// A window number as XScreenSaver writes it: decimal or 0x-hex, nothing else
// around it, not 0 and below 2^32. false leaves window alone.
bool ParseWindowNumber(const char* text, HWND* window);
