// GL work on our child of another program's window, which that program may
// destroy at any moment (a screen-saver daemon does so as it stops us, a
// settings program as it closes its preview).
#pragma once

#include <SDL.h>

// Holds the X server and says whether the window is still there. After true
// the caller does its GL work on the window and then calls
// ReleaseSurfaceHold; after false nothing is held and nothing may touch the
// window.
bool HoldSurface(SDL_Window* sdlWindow);
void ReleaseSurfaceHold(SDL_Window* sdlWindow);
