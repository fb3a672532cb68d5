// Where the song is: patterns by order position, row cells, and the step to
// the following row. Positions the effects send outside the song or pattern
// are folded back in here.
#pragma once

#include <cstdint>

#include "music/loader/xm_module.h"

// Rows of an order position that names no pattern (an empty song).
constexpr std::uint32_t kMissingPatternRows = 64;

// The song's channels, at most kMaxChannels.
int SongChannelCount(const XmPlayer& player);
// Null when the position is outside the song or names no pattern.
const XmPattern* PatternAt(const XmPlayer& player, std::int32_t orderPosition);
std::int32_t RowCountAt(const XmPlayer& player, std::int32_t orderPosition);
// SongChannelCount cells; empty cells where the pattern has none.
const XmCell* RowCells(const XmPlayer& player, std::int32_t orderPosition, std::int32_t row);
// The order position played after the last one.
std::int32_t SafeRestartPosition(const XmPlayer& player);

// Takes nextOrderPosition and nextRow, folded into the song and the pattern.
void TakeNextPosition(XmPlayer* player);
// nextRow and nextOrderPosition for a row that did not set them; a new
// pattern starts at patternStartRow.
void ScheduleFollowingRow(XmPlayer* player);
