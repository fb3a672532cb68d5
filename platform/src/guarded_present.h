// Presenting into our child of another program's window, which that program
// may destroy at any moment (a screen-saver daemon does so as it stops us).
#pragma once

#include <SDL.h>

// Holds the X server for the present and says whether the window is still
// there. After true the caller presents and then calls EndGuardedPresent;
// after false nothing is held and nothing may touch the window.
bool BeginGuardedPresent(SDL_Window* sdlWindow);
void EndGuardedPresent(SDL_Window* sdlWindow);
