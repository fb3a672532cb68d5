// sparse-render's capture: the intro drawn frame by frame with no display,
// its clock following the frame count, into a video file and/or PNG frames
// with the music rendered offline for the same span; or its textures.
#pragma once

// The process's exit status: 0 done, 1 failed, 2 bad arguments, 130 interrupted.
int RunCaptureCommand(int argc, const char* const* argv);
