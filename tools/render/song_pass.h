// Finds where a song starts over: the first time it enters an order position
// at a row, with every channel's pattern-loop count, as it entered it before.
// Moves inside a pattern (pattern loops) are no entries, and the loop rows a
// pass leaves behind do not hide the repeat. The engine itself never ends a
// song; only this observer decides where one pass stops.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "music/loader/xm_module.h"

struct SongPass {
    std::set<std::string> seenEntries;
    std::int64_t tickStartFrame;  // output frame at which the running tick began
    std::int64_t endFrame;        // first frame of the repeat; -1 until found
    TickHandler engineTick;
};

// Wraps the player's tick handler so that every tick is observed; one pass
// is watched at a time.
void WatchSongPass(SongPass* pass, XmPlayer* player);
void StopWatchingSongPass(SongPass* pass, XmPlayer* player);

// The identity of an entry into an order position: the position, the row
// entered, and every channel's loop count.
std::string EntryState(std::int32_t orderPosition, std::int32_t row, const std::string& loopCounts);
std::string LoopCounts(const XmPlayer& player);
