// Reads an XM file from a module stream into the module part of a player: the
// layout of version 1.04 and the older one of 1.02 and 1.03, samples stored as
// 8-bit or 16-bit deltas or as 4-bit ADPCM, each converted to decoded 16-bit
// frames with loop bounds in frames, a loop guard frame and zeroed slack.
#pragma once

#include "music/loader/stream.h"
#include "music/loader/xm_module.h"

// Rows given to a stored pattern whose header says 0 rows, and the most rows
// a pattern keeps (longer patterns are cut).
constexpr std::uint32_t kEmptyPatternRows = 64;
constexpr std::uint32_t kMaxPatternRows = 256;
// Cells name instruments 1..128, so instruments past these are never loaded.
constexpr int kMaxInstruments = 128;
constexpr int kMaxSongLength = 256;

// False when the file cannot be played, with a one-line reason; what was
// allocated so far stays in the player for DestroyPlayer.
bool LoadXm(XmPlayer* player, ModuleStream* stream, const char** reason = nullptr);
