#include "tools/render/song_pass.h"

#include "music/channel.h"

namespace {

SongPass* watchedPass = nullptr;

void AppendInt(std::string* key, std::int32_t value) {
    key->append(reinterpret_cast<const char*>(&value), sizeof value);
}

int WatchedChannels(const XmPlayer& player) {
    if (player.channelCount < 0) return 0;
    return player.channelCount > kMaxChannels ? kMaxChannels : player.channelCount;
}

void WatchedTick(XmPlayer* player) {
    SongPass* pass = watchedPass;
    if (!pass || !pass->engineTick) return;
    const bool rowTick = player->tick == 0;
    const std::string loopsBefore = rowTick ? LoopState(*player) : std::string();
    pass->engineTick(player);
    if (rowTick && pass->endFrame < 0) {
        // The row the tick played is known only afterwards: the engine folds
        // jump targets into range while taking the next position.
        const std::string key = RowState(player->orderPosition, player->playedRow, loopsBefore);
        if (!pass->seenRows.insert(key).second) pass->endFrame = pass->tickStartFrame;
    }
    // The mixer gives every tick at least one frame.
    pass->tickStartFrame += player->samplesPerTick < 1 ? 1 : player->samplesPerTick;
}

}  // namespace

std::string LoopState(const XmPlayer& player) {
    std::string state;
    for (int i = 0; i < WatchedChannels(player); ++i) {
        AppendInt(&state, Channels[i].loopRow);
        AppendInt(&state, Channels[i].loopCount);
    }
    return state;
}

std::string RowState(std::int32_t orderPosition, std::int32_t row, const std::string& loopState) {
    std::string key;
    AppendInt(&key, orderPosition);
    AppendInt(&key, row);
    key += loopState;
    return key;
}

void WatchSongPass(SongPass* pass, XmPlayer* player) {
    pass->seenRows.clear();
    pass->tickStartFrame = 0;
    pass->endFrame = -1;
    pass->engineTick = player->tickHandler;
    player->tickHandler = WatchedTick;
    watchedPass = pass;
}

void StopWatchingSongPass(SongPass* pass, XmPlayer* player) {
    if (player->tickHandler == WatchedTick) player->tickHandler = pass->engineTick;
    if (watchedPass == pass) watchedPass = nullptr;
}
