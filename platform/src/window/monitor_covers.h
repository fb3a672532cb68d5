// Black windows over every monitor but the intro's while a full-screen saver
// runs, so that no desktop content stays visible; input on them is handed to
// the saver as if it had come to its own window. The monitors are followed
// while the saver runs (XRandR's change events): a monitor that appears is
// covered, one that goes loses its cover, and the saver moves onto the
// primary monitor whenever that one changes.
#pragma once

#include <windows.h>

#include <SDL.h>

// The primary monitor of the X screen, else its first; false without X11.
bool PrimaryMonitorBounds(SDL_Rect* bounds);
// Places `saver` (drawn into `sdlWindow`) on the primary monitor, covers the
// others and follows their changes from then on; X11 only.
void CoverOtherMonitors(HWND saver, SDL_Window* sdlWindow);
// Removes the covers and stops following if `window` is the saver they were made for.
void RemoveMonitorCovers(HWND window);
// Takes in what happened since the last call: a change of the monitors
// first (the layout is applied, then the saver gets WM_DISPLAYCHANGE), then
// the keys, buttons and moves that reached the covers. Called after SDL has
// read its own events and before they become messages: when a monitor goes
// or shrinks, the server moves the pointer onto what is left, and the saver
// must know of the change before it sees that move.
void FollowMonitors();
