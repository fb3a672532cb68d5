/*
 * Starts and stops an XmPlayer through the shared audioOut state: a start stops and resets the
 * player, calls AllocateRing, then mixes every block from index 0.
 */
#include "music/audio_out.h"
#include "music/engine.h"
#include "music/mixer.h"

namespace {

void FillWholeRing() {
    audioOut.fillIndex = 0;
    for (int i = 0; i < audioOut.blockCount; ++i) MixBlock();
}

}  // namespace

bool StartPlayback(XmPlayer* player) {
    if (!player || audioOut.ringFrames <= 0) return false;
    StopPlayback(player);
    ResetPlaybackState(player);
    audioOut.currentPlayer = player;
    // Cleared on failure, so no player stays current without a ring.
    if (!AllocateRing()) {
        audioOut.currentPlayer = nullptr;
        return false;
    }
    FillWholeRing();
    return true;
}

bool StopPlayback(XmPlayer* player) {
    if (!player) return false;
    FreeAccumulator();
    audioOut.currentPlayer = nullptr;
    return true;
}
