// The music under a capture: the built-in song rendered offline from its
// start, as the saver plays it with the intro, keeping only the span's part.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "tools/render/render_song.h"

// Renders music frames [firstFrame, endFrame) at 44100 Hz into `sink`.
// False with a one-line message, or when the sink refuses (its own message).
bool RenderCaptureMusic(std::int64_t firstFrame, std::int64_t endFrame, const PcmSink& sink, std::string* error);
