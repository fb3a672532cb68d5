// What the intro needs before the program's entry runs, in a fixed order.
#pragma once

// The texture store's release at exit and the noise tables (seed 665);
// ViewportSize is a constant until the window exists. Runs once; later calls do nothing.
void PrepareIntroProcess();
