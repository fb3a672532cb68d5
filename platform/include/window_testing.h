// Test seams of the window layer: not Win32, only what a test needs to see or
// arrange that the real system does not let it.
#pragma once

#include <vector>

// false makes every full-screen display change fail, as on a machine where no
// full-screen window can be had.
void SetFullScreenAvailableForTesting(bool available);

// While on, every SwapBuffers notes how many posted messages were waiting in
// the swapping thread's queue; turning it on clears the notes.
void RecordSwapsForTesting(bool on);
std::vector<int> QueuedMessagesAtSwapsForTesting();
