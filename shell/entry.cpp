#include "entry.h"

#include <new>

#include "command_line.h"
#include "config_dialog.h"
#include "intro/process_start.h"
#include "password.h"
#include "saver_window.h"
#include "settings.h"

namespace {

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
    PrepareIntroProcess();
    moduleInstance = instance;
    const CommandLineChoice choice = ParseCommandLine(commandLine);
    runMode = choice.mode;

    saverSettings = CreateSaverSettings();
    LoadSystemSaverSettings(saverSettings);
    LoadOwnSettings(saverSettings);

    if (runMode == RunMode::ChangePassword) {
        ChangeSaverPassword(choice.parent);
    }
    if (runMode == RunMode::Configure) {
        DialogBoxParamA(instance, MAKEINTRESOURCEA(kConfigDialogId), choice.parent, ConfigDialogProc, 0);
    }
    if (runMode == RunMode::Saver || runMode == RunMode::Preview) {
        RunSaverWindow(choice.parent, showCommand);
    }

    SaverSettings* settings = saverSettings;
    saverSettings = nullptr;
    DestroySaverSettings(settings);
    RestoreDesktop();
    return 0;
}
