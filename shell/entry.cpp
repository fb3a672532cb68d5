#include "entry.h"

#include <cstdio>
#include <new>
#include <string>

#include "command_line.h"
#include "config_dialog.h"
#include "intro/process_start.h"
#include "password.h"
#include "platform/include/platform_services.h"
#include "saver_window.h"
#include "settings.h"

#ifndef SPARSE_SAVER_VERSION
#define SPARSE_SAVER_VERSION "unknown"
#endif

namespace {

constexpr const char* kProgramName = "sparse-saver";
constexpr int kBadOptionExitCode = 2;
constexpr DWORD kWindowNumberLength = 64;  // characters, more than any window number needs
// A saver ending on SIGTERM closes its sound device and lets go of the music
// within a few hundred milliseconds even on a loaded machine.
constexpr DWORD kMusicHandOverMilliseconds = 1500;

void PrintHelp() {
    const std::string settings = SettingsFileLocation();
    std::printf(
        "Usage: %s [OPTION]...\n"
        "Plays the Sparse intro as a screen saver, in a window or in XScreenSaver.\n"
        "\n"
        "  --window            play it in an ordinary window (also /w); Escape or closing\n"
        "                      the window ends it, F toggles full screen\n"
        "  --root              draw into the window XScreenSaver gives (XSCREENSAVER_WINDOW),\n"
        "                      else onto the whole screen\n"
        "  --window-id ID      draw into the window ID (decimal or 0x-hex)\n"
        "  --sound, --no-sound play the music or not for this run, whatever the setting\n"
        "  --resolution WHICH  how large to draw, for this run, whatever the setting:\n"
        "                      original  at 640 x 480, scaled up to the screen\n"
        "                      native    at the screen's (or window's) own resolution\n"
        "                      auto      native on a hardware OpenGL renderer, original\n"
        "                                on a software one (the default)\n"
        "  --help              show this help and end\n"
        "  --version           show the version and end\n"
        "\n"
        "Screen-saver switches (they combine with the options above: /s --no-sound):\n"
        "  /s                  full screen; a key, a click or a move ends it\n"
        "  /p ID               preview inside window ID\n"
        "  /c, no switch       the settings dialog\n"
        "  /a                  change the screen-saver password\n"
        "\n"
        "Settings file: %s\n",
        kProgramName, settings.empty() ? "(no home folder)" : settings.c_str());
}

// XScreenSaver names its window in the environment; anything else there is
// ignored with one line.
HWND HostWindowFromEnvironment() {
    char text[kWindowNumberLength] = {};
    const DWORD length = GetEnvironmentVariableA("XSCREENSAVER_WINDOW", text, kWindowNumberLength);
    if (length == 0) {
        return nullptr;
    }
    HWND window = nullptr;
    if (length >= kWindowNumberLength || !ParseWindowNumber(text, &window)) {
        std::fprintf(stderr, "%s: XSCREENSAVER_WINDOW is not a window number; ignored\n", kProgramName);
        return nullptr;
    }
    return window;
}

void ChooseHostWindow(CommandLineChoice* choice) {
    if (!choice->hostFromEnvironment) {
        return;
    }
    if (HWND host = HostWindowFromEnvironment()) {
        choice->mode = RunMode::Embedded;
        choice->parent = host;
    } else if (choice->rootWhenNoHost) {
        choice->parent = GetDesktopWindow();
    }
}

bool DrawsTheIntro(RunMode mode) {
    return mode == RunMode::Saver || mode == RunMode::Preview || mode == RunMode::Window ||
           mode == RunMode::Embedded;
}

// The command line's choice for this run, then the one music player among
// several savers (XScreenSaver starts one per monitor): the others stay silent.
// A saver started while the one it replaces is still ending (XScreenSaver's
// cycle, its preview handing over to full screen) waits for that one to let
// go before its picture starts, so that it plays, in step with its picture.
void ChooseSound(SaverSettings* settings, SoundChoice choice) {
    if (choice != SoundChoice::Stored) {
        settings->sound = choice == SoundChoice::On ? 1 : 0;
    }
    if (settings->sound != 0 && DrawsTheIntro(runMode) && !TakeMusicLock(kMusicHandOverMilliseconds)) {
        settings->sound = 0;
    }
}

void ChooseResolution(SaverSettings* settings, ResolutionChoice choice) {
    switch (choice) {
        case ResolutionChoice::Stored:
            return;
        case ResolutionChoice::Auto:
            settings->resolution = Resolution::Auto;
            return;
        case ResolutionChoice::Original:
            settings->resolution = Resolution::Original;
            return;
        case ResolutionChoice::Native:
            settings->resolution = Resolution::Native;
            return;
    }
}

// Used when the heap cannot give the settings record, so that every mode
// still runs with the registry's values (or the defaults).
SaverSettings fallbackSettings;

SaverSettings* CreateSaverSettings() {
    if (auto* settings = new (std::nothrow) SaverSettings) {
        return settings;
    }
    fallbackSettings = SaverSettings{};
    return &fallbackSettings;
}

void DestroySaverSettings(SaverSettings* settings) {
    if (settings != &fallbackSettings) {
        delete settings;
    }
}

// Puts back the desktop mode saved before the display was switched (all
// zeros when it never was) and shows the cursor again.
void RestoreDesktop() {
    DEVMODEA mode = {};
    mode.dmSize = sizeof mode;
    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
    mode.dmPelsWidth = SavedDisplayMode.width;
    mode.dmPelsHeight = SavedDisplayMode.height;
    mode.dmBitsPerPel = SavedDisplayMode.bitsPerPixel;
    mode.dmDisplayFrequency = SavedDisplayMode.refreshRate;
    ChangeDisplaySettingsA(&mode, 0);
    ShowCursor(TRUE);
}

}  // namespace

int RunSaverEntry(HINSTANCE instance, const char* commandLine, int showCommand) {
    CommandLineChoice choice = ParseCommandLine(commandLine);
    switch (choice.request) {
        case CommandLineRequest::Help:
            PrintHelp();
            return 0;
        case CommandLineRequest::Version:
            std::printf("%s %s\n", kProgramName, SPARSE_SAVER_VERSION);
            return 0;
        case CommandLineRequest::BadOption:
            std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", kProgramName,
                         choice.badOption.c_str(), kProgramName);
            return kBadOptionExitCode;
        case CommandLineRequest::Run:
            break;
    }
    PrepareIntroProcess();
    moduleInstance = instance;
    ChooseHostWindow(&choice);
    runMode = choice.mode;

    saverSettings = CreateSaverSettings();
    LoadSystemSaverSettings(saverSettings);
    LoadOwnSettings(saverSettings);
    ChooseSound(saverSettings, choice.sound);
    ChooseResolution(saverSettings, choice.resolution);

    if (runMode == RunMode::ChangePassword) {
        ChangeSaverPassword(choice.parent);
    }
    if (runMode == RunMode::Configure) {
        DialogBoxParamA(instance, MAKEINTRESOURCEA(kConfigDialogId), choice.parent, ConfigDialogProc, 0);
    }
    if (DrawsTheIntro(runMode)) {
        RunSaverWindow(choice.parent, showCommand);
    }
    ReleaseMusicLock();

    SaverSettings* settings = saverSettings;
    saverSettings = nullptr;
    DestroySaverSettings(settings);
    RestoreDesktop();
    return 0;
}
