// The wave-out device behind playback: opening and closing it, handing it
// the ring, and starting and ending the audio thread.
#include <windows.h>
#include <mmsystem.h>

#include "audio/audio_device.h"
#include "music/mixer/output_ring.h"
#include "music/loader/stream.h"

namespace {

constexpr WORD kBitsPerSample = 16;
constexpr WORD kFrameBytes = kOutputChannels * kBitsPerSample / 8;
constexpr DWORD kLoopForever = 0xFFFFFFFF;
constexpr DWORD kStopPollMilliseconds = 50;

WAVEFORMATEX OutputFormat(int rate) {
    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = kOutputChannels;
    format.nSamplesPerSec = DWORD(rate);
    format.nAvgBytesPerSec = DWORD(rate) * kFrameBytes;
    format.nBlockAlign = kFrameBytes;
    format.wBitsPerSample = kBitsPerSample;
    format.cbSize = 0;
    return format;
}

void UnprepareRing() {
    waveOutUnprepareHeader(audioOut.device, &audioOut.ringHeader, sizeof(WAVEHDR));
    audioOut.ringHeader.dwFlags &= ~DWORD(WHDR_PREPARED);
}

// After the reset the device reads neither the ring nor its header.
void LetGoOfRing() {
    waveOutReset(audioOut.device);
    UnprepareRing();
}

bool StartAudioThread() {
    audioOut.stopRequested.store(false, std::memory_order_release);
    // Cleared here rather than by the thread itself, so that a stop coming
    // before the new thread has run still waits for it.
    audioOut.threadFinished.store(false, std::memory_order_release);
    audioOut.thread = CreateThread(nullptr, 0, AudioThreadProc, nullptr, 0, nullptr);
    if (!audioOut.thread) {
        audioOut.threadFinished.store(true, std::memory_order_release);
        return false;
    }
    SetThreadPriority(audioOut.thread, THREAD_PRIORITY_TIME_CRITICAL);
    return true;
}

bool StartDevice() {
    WAVEHDR& header = audioOut.ringHeader;
    header = {};
    header.lpData = reinterpret_cast<LPSTR>(audioOut.pcmRing);
    header.dwBufferLength = DWORD(audioOut.ringFrames) * kFrameBytes;
    header.dwFlags = WHDR_BEGINLOOP | WHDR_ENDLOOP;
    header.dwLoops = kLoopForever;
    if (waveOutPrepareHeader(audioOut.device, &header, sizeof header) != MMSYSERR_NOERROR) return false;
    if (waveOutWrite(audioOut.device, &header, sizeof header) != MMSYSERR_NOERROR) {
        UnprepareRing();
        return false;
    }
    if (!StartAudioThread()) {
        // Without the thread the device would loop the first two seconds.
        LetGoOfRing();
        return false;
    }
    return true;
}

void EndThread() {
    while (!audioOut.threadFinished.load(std::memory_order_acquire)) Sleep(kStopPollMilliseconds);
    WaitForSingleObject(audioOut.thread, INFINITE);
    CloseHandle(audioOut.thread);
    audioOut.thread = nullptr;
}

}  // namespace

bool OpenAudioDevice(int rate) {
    if (!StreamCallbacksRegistered()) return false;
    CloseAudioDevice();
    if (rate <= 0) return false;
    const WAVEFORMATEX format = OutputFormat(rate);
    HWAVEOUT device = nullptr;
    if (waveOutOpen(&device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) return false;
    ConfigureOutput(rate);
    audioOut.device = device;
    playbackDeviceSteps = {LetGoOfRing, StartDevice, EndThread, UnprepareRing};
    return true;
}

void CloseAudioDevice() {
    // The audio thread polls the device and writes the ring: it ends first.
    if (audioOut.currentPlayer) StopPlayback(audioOut.currentPlayer);
    if (!audioOut.device) return;
    LetGoOfRing();
    waveOutClose(audioOut.device);
    audioOut.device = nullptr;
    audioOut.ringHeader = {};
    playbackDeviceSteps = {};
    FreeRing();
}
