// The intro's clock: what is heard, not what has been mixed.
#include <windows.h>
#include <mmsystem.h>

#include "audio/intro_clock.h"
#include "music/mixer/output_ring.h"

bool musicPlaying = true;
float clockOffset = 0.0f;
float counterTime = 0.0f;

namespace {

// 1/44100 in single precision on purpose: 44100 samples read as 0.99999998 s,
// and the pictures are timed against exactly this clock.
constexpr float kSecondsPerSample = 2.2675737e-05f;
constexpr DWORD kFrameBytes = kOutputChannels * sizeof(std::int16_t);

// The last position the device gave; held if a reading fails, so the clock
// never jumps back to the start.
DWORD lastSamples = 0;

}  // namespace

float IntroClock() {
    if (!musicPlaying) return counterTime - clockOffset;
    MMTIME time = {};
    time.wType = TIME_SAMPLES;
    if (waveOutGetPosition(audioOut.device, &time, sizeof time) == MMSYSERR_NOERROR) {
        if (time.wType == TIME_SAMPLES) {
            lastSamples = time.u.sample;
        } else if (time.wType == TIME_BYTES) {
            lastSamples = time.u.cb / kFrameBytes;
        }
    }
    return float(lastSamples) * kSecondsPerSample - clockOffset;
}
