// The audio thread: follows the device's play position and refills every
// ring block the position has left.
#include <windows.h>
#include <mmsystem.h>

#include "audio/audio_device.h"
#include "music/mixer/output_ring.h"
#include "music/mixer/mixer.h"

namespace {

constexpr DWORD kPollMilliseconds = 5;
constexpr std::uint64_t kFrameBytes = kOutputChannels * sizeof(std::int16_t);

// Every block from fillIndex up to, not including, the one playing. Bounded
// by the ring, so a block that cannot be mixed never spins the thread.
void RefillUpTo(int playBlock) {
    for (int n = 0; n < audioOut.blockCount && audioOut.fillIndex != playBlock; ++n) {
        audioOut.mixingBlock.store(true, std::memory_order_release);
        MixBlock();
        audioOut.mixingBlock.store(false, std::memory_order_release);
    }
}

}  // namespace

std::uint64_t AdvancePlayedBytes(PlayedBytes* played, DWORD reading) {
    played->total += DWORD(reading - played->lastReading);
    played->lastReading = reading;
    return played->total;
}

int PlayBlockAt(std::uint64_t bytes) {
    if (audioOut.ringFrames <= 0 || audioOut.blockLength <= 0) return 0;
    const std::uint64_t frameInRing = bytes / kFrameBytes % std::uint64_t(audioOut.ringFrames);
    return int(frameInRing / std::uint64_t(audioOut.blockLength));
}

DWORD WINAPI AudioThreadProc(LPVOID) {
    PlayedBytes played = {};
    while (!audioOut.stopRequested.load(std::memory_order_acquire)) {
        MMTIME time = {};
        time.wType = TIME_BYTES;
        if (waveOutGetPosition(audioOut.device, &time, sizeof time) == MMSYSERR_NOERROR && time.wType == TIME_BYTES) {
            RefillUpTo(PlayBlockAt(AdvancePlayedBytes(&played, time.u.cb)));
        }
        Sleep(kPollMilliseconds);
    }
    audioOut.threadFinished.store(true, std::memory_order_release);
    return 0;
}
