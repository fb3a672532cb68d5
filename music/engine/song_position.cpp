#include "music/engine/song_position.h"

namespace {

// Cells read for rows that have none: a missing pattern, or a pattern whose
// cells were not loaded.
const XmCell kEmptyRow[kMaxChannels] = {};

}  // namespace

int SongChannelCount(const XmPlayer& player) {
    if (player.channelCount < 0) return 0;
    return player.channelCount > kMaxChannels ? kMaxChannels : player.channelCount;
}

const XmPattern* PatternAt(const XmPlayer& player, std::int32_t orderPosition) {
    if (orderPosition < 0 || orderPosition >= player.songLength || orderPosition >= kOrderTableSize) return nullptr;
    const std::uint32_t number = player.orderTable[orderPosition];
    if (!player.patterns || number >= player.patternCount) return nullptr;
    return &player.patterns[number];
}

std::int32_t RowCountAt(const XmPlayer& player, std::int32_t orderPosition) {
    const XmPattern* pattern = PatternAt(player, orderPosition);
    if (!pattern) return kMissingPatternRows;
    if (pattern->rowCount == 0) return 1;
    return pattern->rowCount > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(pattern->rowCount);
}

const XmCell* RowCells(const XmPlayer& player, std::int32_t orderPosition, std::int32_t row) {
    const XmPattern* pattern = PatternAt(player, orderPosition);
    const bool rowInPattern = pattern && row >= 0 && static_cast<std::uint32_t>(row) < pattern->rowCount;
    if (!rowInPattern || !pattern->cells || player.channelCount <= 0) {
        return kEmptyRow;
    }
    // Rows are as wide as the song's channels, even past the ones played.
    return pattern->cells + static_cast<std::size_t>(row) * static_cast<std::size_t>(player.channelCount);
}

std::int32_t SafeRestartPosition(const XmPlayer& player) {
    if (player.restartPosition < 0 || player.restartPosition >= player.songLength) return 0;
    return player.restartPosition;
}

// A destination outside the song goes to order 0, a row outside the pattern
// to its first row; valid songs never produce either.
void TakeNextPosition(XmPlayer* player) {
    if (player->nextOrderPosition >= 0) {
        player->orderPosition = player->nextOrderPosition;
        player->patternStartRow = 0;
    }
    if (player->nextRow >= 0) player->row = player->nextRow;
    if (player->orderPosition < 0 || player->orderPosition >= player->songLength) player->orderPosition = 0;
    if (player->row < 0 || player->row >= RowCountAt(*player, player->orderPosition)) player->row = 0;
}

void ScheduleFollowingRow(XmPlayer* player) {
    player->nextRow = player->row + 1;
    if (player->nextRow < RowCountAt(*player, player->orderPosition)) return;
    player->nextOrderPosition = player->orderPosition + 1;
    if (player->nextOrderPosition >= player->songLength) player->nextOrderPosition = SafeRestartPosition(*player);
    player->nextRow = player->patternStartRow;
}
