// Black windows over every monitor but the saver's while a full-screen saver
// runs, so that no desktop content stays visible; input on them is handed to
// the saver as if it had come to its own window.
#pragma once

#include <windows.h>

// Covers every display but `saverDisplay` (an SDL display index); X11 only.
void CoverOtherMonitors(HWND saver, int saverDisplay);
// Removes the covers if `window` is the saver they were made for.
void RemoveMonitorCovers(HWND window);
// Posts the keys, buttons and moves that reached the covers to the saver.
void ForwardCoverInput();
