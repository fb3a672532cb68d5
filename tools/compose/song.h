// The program's own song: a 125 BPM electronic track in A minor. Pattern 0 is
// the intro (4 bars), 1 and 2 the main parts (8 bars each), 3 the break; the
// kick falls on every fourth row throughout.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/xm_writer/xm_writer.h"

namespace compose {

constexpr int kSongChannels = 16;
constexpr int kRowsPerBeat = 4;
constexpr int kRowsPerBar = 16;

// The whole module: instruments and patterns.
xmw::Module ComposeSong();
// The module as the file stores it.
std::vector<std::uint8_t> ComposeModuleBytes();

}  // namespace compose
