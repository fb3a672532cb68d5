// The saver's process-wide run state: the mode chosen from the command line,
// the settings record read from the registry, and the desktop display mode
// that is put back on the way out.
#pragma once

#include <windows.h>

// Window plays the intro in an ordinary window; Embedded draws into a window
// another program gives (XScreenSaver's), following its size.
enum class RunMode { None = 0, Configure = 1, ChangePassword = 2, Preview = 3, Saver = 4, Window = 5, Embedded = 6 };

// How large the picture is drawn: Original at 640 x 480, scaled up; Native
// at the screen's or window's own resolution; Auto native on a hardware
// renderer, original on a software one. The numbers are the registry's.
enum class Resolution : DWORD { Auto = 0, Original = 1, Native = 2 };

struct SaverSettings {
    HWND window = nullptr;
    LONG passwordDelay = 0;   // seconds
    LONG mouseThreshold = 0;  // pixels, per axis
    POINT startCursor = {0, 0};
    DWORD startTicks = 0;     // GetTickCount() at WM_CREATE
    BOOL inPasswordCheck = FALSE;
    BOOL closeRequested = FALSE;
    DWORD sound = 0;          // 0 silent, anything else plays the music
    Resolution resolution = Resolution::Auto;
};

struct DisplayMode {
    DWORD width;
    DWORD height;
    DWORD bitsPerPixel;
    DWORD refreshRate;
};

// Set once by the entry; read by the window set-up and the window procedure.
extern RunMode runMode;
extern HINSTANCE moduleInstance;
// Null only when the record could not be allocated.
extern SaverSettings* saverSettings;
// Zero until the window set-up reads the desktop; written back at exit.
extern DisplayMode SavedDisplayMode;

// The saver's own registry key (under HKEY_CURRENT_USER) and its values.
inline constexpr const char* kOwnSettingsKey = "Software\\Qe\\Sparse Saver";
inline constexpr const char* kSoundValueName = "Sound";
inline constexpr const char* kResolutionValueName = "Resolution";

// The stored number as a choice: anything but 1 or 2 is Auto.
Resolution ResolutionFromNumber(DWORD number);

void LoadSystemSaverSettings(SaverSettings* settings);
void LoadOwnSettings(SaverSettings* settings);
