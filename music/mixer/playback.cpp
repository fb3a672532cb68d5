#include <thread>

#include "music/mixer/output_ring.h"
#include "music/engine/engine.h"
#include "music/mixer/mixer.h"

PlaybackDeviceSteps playbackDeviceSteps = {};

namespace {

void FillWholeRing() {
    audioOut.fillIndex = 0;
    for (int i = 0; i < audioOut.blockCount; ++i) MixBlock();
}

// The audio thread leaves a block in well under a millisecond.
void WaitUntilNoBlockIsMixed() {
    while (audioOut.mixingBlock.load(std::memory_order_acquire)) std::this_thread::yield();
}

bool DeviceOpen() { return audioOut.device != nullptr && playbackDeviceSteps.startDevice != nullptr; }

}  // namespace

bool StartPlayback(XmPlayer* player) {
    if (!player || audioOut.ringFrames <= 0) return false;
    StopPlayback(audioOut.currentPlayer ? audioOut.currentPlayer : player);
    // The ring and its header are about to be rewritten.
    if (DeviceOpen()) playbackDeviceSteps.letGoOfRing();
    // Voices of an earlier run would otherwise ring on into the new start.
    ClearVoicePool();
    ResetPlaybackState(player);
    audioOut.currentPlayer = player;
    if (!AllocateRing()) {
        audioOut.currentPlayer = nullptr;
        return false;
    }
    FillWholeRing();
    if (DeviceOpen() && !playbackDeviceSteps.startDevice()) {
        StopPlayback(player);
        return false;
    }
    return true;
}

bool StopPlayback(XmPlayer* player) {
    if (!player) return false;
    if (audioOut.currentPlayer && audioOut.currentPlayer != player) return true;
    audioOut.stopRequested.store(true, std::memory_order_release);
    WaitUntilNoBlockIsMixed();
    if (audioOut.thread && playbackDeviceSteps.endThread) playbackDeviceSteps.endThread();
    FreeAccumulator();
    if (audioOut.ringHeader.lpData && playbackDeviceSteps.unprepareRing) playbackDeviceSteps.unprepareRing();
    audioOut.currentPlayer = nullptr;
    return true;
}
