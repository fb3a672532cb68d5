#include <windows.h>

#include "entry.h"

// The argument holds only the switches; the entry wants the whole line,
// program name included.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
    return RunSaverEntry(instance, GetCommandLineA(), showCommand);
}
