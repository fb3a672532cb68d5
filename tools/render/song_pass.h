// Finds where a song starts over: the first row tick whose order position,
// row and pattern-loop state were all seen before. The engine itself never
// ends a song; only this observer decides where one pass stops.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "music/xm_module.h"

struct SongPass {
    std::set<std::string> seenRows;
    std::int64_t tickStartFrame;  // output frame at which the running tick began
    std::int64_t endFrame;        // first frame of the repeat; -1 until found
    TickHandler engineTick;
};

// Wraps the player's tick handler so that every tick is observed; one pass
// is watched at a time.
void WatchSongPass(SongPass* pass, XmPlayer* player);
void StopWatchingSongPass(SongPass* pass, XmPlayer* player);

// The identity of a row about to be played: order position, row, and every
// channel's loop row and loop count.
std::string RowState(std::int32_t orderPosition, std::int32_t row, const std::string& loopState);
std::string LoopState(const XmPlayer& player);
