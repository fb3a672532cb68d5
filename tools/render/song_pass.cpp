#include "tools/render/song_pass.h"

#include "music/engine/channel.h"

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
    // The first row, and every row tick that takes a new order position.
    const bool entry = player->tick == 0 && (pass->tickStartFrame == 0 || player->nextOrderPosition >= 0);
    const std::string countsBefore = entry ? LoopCounts(*player) : std::string();
    pass->engineTick(player);
    if (entry && pass->endFrame < 0) {
        // The row entered is known only afterwards: the engine folds jump
        // targets into range while taking the next position.
        const std::string key = EntryState(player->orderPosition, player->playedRow, countsBefore);
        if (!pass->seenEntries.insert(key).second) pass->endFrame = pass->tickStartFrame;
    }
    // The mixer gives every tick at least one frame.
    pass->tickStartFrame += player->samplesPerTick < 1 ? 1 : player->samplesPerTick;
}

}  // namespace

std::string LoopCounts(const XmPlayer& player) {
    std::string counts;
    for (int i = 0; i < WatchedChannels(player); ++i) AppendInt(&counts, Channels[i].loopCount);
    return counts;
}

std::string EntryState(std::int32_t orderPosition, std::int32_t row, const std::string& loopCounts) {
    std::string key;
    AppendInt(&key, orderPosition);
    AppendInt(&key, row);
    key += loopCounts;
    return key;
}

void WatchSongPass(SongPass* pass, XmPlayer* player) {
    pass->seenEntries.clear();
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
