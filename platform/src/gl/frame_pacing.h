// Keeps a visible window's frame loop at the display's refresh rate where
// the swap itself does not wait for the vertical blank.
#pragma once

#include <SDL.h>

// Asks for vertical sync on the current context; harmless where unsupported.
void RequestVerticalSync();
// Called right before a swap of a window on a real display: waits until one
// refresh period (less a little slack for the swap) has passed since the
// previous swap.
void PaceBeforeSwap(SDL_Window* window);
void NoteSwapDone();
