// Turns the screen-saver command line into a run mode and a parent window.
#pragma once

#include "settings.h"

struct CommandLineChoice {
    RunMode mode;
    HWND parent;
};

CommandLineChoice ParseCommandLine(const char* commandLine);
