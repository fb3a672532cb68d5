// The saver window: class, display switch, GL context and the frame loop.
#pragma once

#include <windows.h>

void RunSaverWindow(HWND parent, int showCommand);
// glFinish, glFlush, SwapBuffers on the intro's device context.
void PresentFrame();

// The saver window while it exists, null otherwise.
extern HWND saverWindow;
