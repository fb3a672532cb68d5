// The program's single pass: parse, load settings, run one operation, restore.
#pragma once

#include <windows.h>

// Everything WinMain does, with the command line passed in so tests can
// drive it. Always returns 0.
int RunSaverEntry(HINSTANCE instance, const char* commandLine, int showCommand);
