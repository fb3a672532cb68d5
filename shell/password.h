// The operating system's screen-saver password services, loaded on demand.
#pragma once

#include <windows.h>

// True when the saver may close.
bool VerifySaverPassword(HWND window);
void ChangeSaverPassword(HWND parent);
