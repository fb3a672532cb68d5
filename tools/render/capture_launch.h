// The capture runs as its own program, sparse-capture, beside sparse-render:
// a song render then starts without the encoders, SDL and GL it would
// otherwise load.
#pragma once

// Replaces this process with sparse-capture given the same arguments; returns
// only when that fails, with a one-line message printed and exit status 1.
int RunCaptureProgram(char** argv);
