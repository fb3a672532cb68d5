// Test seams of the display layer.
#pragma once

// false makes every full-screen display change fail, as on a machine where no
// full-screen window can be had.
void SetFullScreenAvailableForTesting(bool available);
