// The program's single pass: parse, load settings, run one operation, restore.
#pragma once

#include <windows.h>

// Everything WinMain does, with the command line passed in so tests can
// drive it. Returns 0, or 2 for a GNU-style option it does not know.
int RunSaverEntry(HINSTANCE instance, const char* commandLine, int showCommand);
