// Wave-out over SDL2 audio. The SDL device is opened at the first write after
// an open or a reset and closed by the reset, so what it plays starts with the
// first byte written; waveOutOpen only checks that such a device can be had.
//
// Every SDL audio call goes through the audio worker: none of these functions
// waits longer than its deadline for a sound system that does not answer.
// An open or a write that runs out of time fails; a reset or a close that does
// is finished by the worker later, and until then the device record and the
// SDL device's callback stay valid but no longer touch the caller's buffers.
#include <mmsystem.h>

#include <SDL.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>

#include "audio/audio_worker.h"
#include "audio/sound_library_errors.h"
#include "audio/wave_out_position.h"

namespace {

constexpr DWORD kMinSampleRate = 1000;
constexpr DWORD kMaxSampleRate = 384000;
// SDL buffer of about 20 ms (1024 frames at 44100 Hz): the position is
// interpolated in between, so only the refill latency depends on it.
constexpr DWORD kBufferMilliseconds = 20;
constexpr Uint16 kMinBufferFrames = 64;
constexpr Uint16 kMaxBufferFrames = 8192;

struct QueuedHeader {
    WAVEHDR* header;
    const BYTE* data;
    DWORD length;             // whole frames only
    std::uint64_t playsLeft;  // this pass included
};

struct WaveOutDevice;

enum class OpeningState { Pending, Live, Ended };

// One opening of the SDL device: the callback's user data. It plays the
// queue only while live, so an opening that was given up on, or one whose
// close is still pending, never reads the caller's buffers. The worker makes
// it live just before the device starts, so the first buffer already carries
// the sound queued for it however late the caller hears back; it is ended
// only under device->stateLock, which the callback holds while it reads.
struct SdlOpening {
    WaveOutDevice* device;
    std::atomic<OpeningState> state{OpeningState::Pending};
};

struct WaveOutDevice {
    WAVEFORMATEX format;
    SDL_AudioSpec spec;
    // Serialises opening and closing the SDL device; taken before stateLock.
    std::mutex controlLock;
    SDL_AudioDeviceID sdlDevice = 0;
    std::shared_ptr<SdlOpening> opening;
    // Everything below is shared with SDL's audio thread.
    std::mutex stateLock;
    std::deque<QueuedHeader> queue;
    DWORD readOffset = 0;  // bytes into the front header
    WaveOutPosition position{};
};

constexpr std::size_t kMaxOpenDevices = 8;
std::mutex deviceListLock;
// Handles are checked against this list, so a stale or made-up one fails
// cleanly instead of being followed.
std::array<WaveOutDevice*, kMaxOpenDevices> openDevices{};

std::int64_t MonotonicNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

WaveOutDevice* FindDevice(HWAVEOUT handle) {
    std::lock_guard<std::mutex> lock(deviceListLock);
    auto* device = reinterpret_cast<WaveOutDevice*>(handle);
    if (device == nullptr) {
        return nullptr;
    }
    auto found = std::find(openDevices.begin(), openDevices.end(), device);
    return found != openDevices.end() ? device : nullptr;
}

bool IsSupportedFormat(const WAVEFORMATEX& format) {
    return format.wFormatTag == WAVE_FORMAT_PCM && (format.nChannels == 1 || format.nChannels == 2) &&
           (format.wBitsPerSample == 8 || format.wBitsPerSample == 16) &&
           format.nBlockAlign == format.nChannels * format.wBitsPerSample / 8 &&
           format.nSamplesPerSec >= kMinSampleRate && format.nSamplesPerSec <= kMaxSampleRate &&
           format.nAvgBytesPerSec == format.nSamplesPerSec * format.nBlockAlign;
}

Uint16 BufferFrames(DWORD rate) {
    Uint16 frames = kMinBufferFrames;
    while (frames < rate * kBufferMilliseconds / 1000 && frames < kMaxBufferFrames) {
        frames *= 2;
    }
    return frames;
}

SDL_AudioSpec SpecFor(const WAVEFORMATEX& format) {
    SDL_AudioSpec spec{};
    spec.freq = static_cast<int>(format.nSamplesPerSec);
    spec.format = format.wBitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    spec.channels = static_cast<Uint8>(format.nChannels);
    spec.samples = BufferFrames(format.nSamplesPerSec);
    return spec;
}

bool IsQueued(const WaveOutDevice& device, const WAVEHDR* header) {
    return std::any_of(device.queue.begin(), device.queue.end(),
                       [header](const QueuedHeader& queued) { return queued.header == header; });
}

void MarkDone(WAVEHDR* header) {
    header->dwFlags = (header->dwFlags & ~static_cast<DWORD>(WHDR_INQUEUE)) | WHDR_DONE;
}

// Copies queued sound into the buffer; returns the bytes copied.
std::size_t CopyQueuedSound(WaveOutDevice* device, Uint8* buffer, std::size_t size) {
    std::size_t copied = 0;
    while (copied < size && !device->queue.empty()) {
        QueuedHeader& front = device->queue.front();
        const std::size_t count = std::min<std::size_t>(size - copied, front.length - device->readOffset);
        std::memcpy(buffer + copied, front.data + device->readOffset, count);
        copied += count;
        device->readOffset += static_cast<DWORD>(count);
        if (device->readOffset == front.length) {
            device->readOffset = 0;
            if (--front.playsLeft == 0) {
                MarkDone(front.header);
                device->queue.pop_front();
            }
        }
    }
    return copied;
}

void SDLCALL WaveOutAudioCallback(void* userdata, Uint8* stream, int length) {
    auto* opening = static_cast<SdlOpening*>(userdata);
    WaveOutDevice* device = opening->device;
    const std::size_t size = static_cast<std::size_t>(std::max(length, 0));
    std::lock_guard<std::mutex> lock(device->stateLock);
    const bool live = opening->state.load() == OpeningState::Live;
    const std::size_t copied = live ? CopyQueuedSound(device, stream, size) : 0;
    std::memset(stream + copied, device->spec.silence, size - copied);
    if (live) {
        WaveOutBufferTaken(&device->position, copied, MonotonicNanoseconds());
    }
}

// Called with controlLock held.
bool StartSdlDevice(WaveOutDevice* device) {
    if (device->sdlDevice != 0) {
        return true;
    }
    auto opening = std::make_shared<SdlOpening>();
    opening->device = device;
    auto opened = std::make_shared<SDL_AudioDeviceID>(0);
    SDL_AudioSpec desired = device->spec;
    desired.callback = WaveOutAudioCallback;
    desired.userdata = opening.get();
    const bool answered = CallAudio(
        [opened, opening, desired]() mutable {
            // No obtained spec: SDL converts to whatever the hardware takes.
            *opened = SDL_OpenAudioDevice(nullptr, 0, &desired, nullptr, 0);
            if (*opened != 0) {
                // Not if the caller has given up on this opening already.
                OpeningState pending = OpeningState::Pending;
                opening->state.compare_exchange_strong(pending, OpeningState::Live);
                SDL_PauseAudioDevice(*opened, 0);
            }
        },
        [opened, opening] {
            if (*opened != 0) {
                SDL_CloseAudioDevice(*opened);
            }
        });
    std::lock_guard<std::mutex> state(device->stateLock);
    if (!answered || *opened == 0) {
        opening->state = OpeningState::Ended;
        return false;
    }
    device->opening = opening;
    device->sdlDevice = *opened;
    return true;
}

// Called with controlLock held. Once this returns no callback touches the
// queue or the position: the SDL device is closed, or, if its close is still
// waiting, it plays silence until then.
void StopSdlDevice(WaveOutDevice* device) {
    if (device->sdlDevice == 0) {
        return;
    }
    if (!CallAudioToEnd([id = device->sdlDevice, opening = device->opening] { SDL_CloseAudioDevice(id); })) {
        std::lock_guard<std::mutex> state(device->stateLock);
        device->opening->state = OpeningState::Ended;
    }
    device->sdlDevice = 0;
    device->opening.reset();
}

// Called on the audio worker.
MMRESULT ProbeDevice(const SDL_AudioSpec& spec) {
    SDL_AudioSpec desired = spec;
    SDL_AudioDeviceID probe = SDL_OpenAudioDevice(nullptr, 0, &desired, nullptr, 0);
    if (probe == 0) {
        return MMSYSERR_ALLOCATED;
    }
    SDL_CloseAudioDevice(probe);
    return MMSYSERR_NOERROR;
}

bool IsValidHeader(const WAVEHDR* header, UINT size) {
    return header != nullptr && size >= sizeof(WAVEHDR) &&
           (header->lpData != nullptr || header->dwBufferLength == 0);
}

}  // namespace

MMRESULT WINAPI waveOutOpen(LPHWAVEOUT phwo, UINT uDeviceID, LPCWAVEFORMATEX pwfx, DWORD_PTR, DWORD_PTR,
                            DWORD fdwOpen) {
    const bool query = (fdwOpen & WAVE_FORMAT_QUERY) != 0;
    if (pwfx == nullptr || (phwo == nullptr && !query)) {
        return MMSYSERR_INVALPARAM;
    }
    if ((fdwOpen & ~static_cast<DWORD>(WAVE_FORMAT_QUERY | CALLBACK_TYPEMASK)) != 0) {
        return MMSYSERR_INVALFLAG;
    }
    if ((fdwOpen & CALLBACK_TYPEMASK) != CALLBACK_NULL) {
        return MMSYSERR_NOTSUPPORTED;
    }
    if (uDeviceID != WAVE_MAPPER && uDeviceID != 0) {
        return MMSYSERR_BADDEVICEID;
    }
    if (!IsSupportedFormat(*pwfx)) {
        return WAVERR_BADFORMAT;
    }
    const SDL_AudioSpec spec = SpecFor(*pwfx);
    // The audio subsystem stays started for as long as the device is open.
    auto probed = std::make_shared<MMRESULT>(MMSYSERR_NODRIVER);
    const bool answered = CallAudio(
        [probed, spec, query] {
            SilenceSoundLibraryErrors();
            if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
                return;
            }
            *probed = ProbeDevice(spec);
            if (*probed != MMSYSERR_NOERROR || query) {
                SDL_QuitSubSystem(SDL_INIT_AUDIO);
            }
        },
        [probed, query] {
            if (*probed == MMSYSERR_NOERROR && !query) {
                SDL_QuitSubSystem(SDL_INIT_AUDIO);
            }
        });
    if (!answered) {
        return MMSYSERR_NODRIVER;
    }
    if (*probed != MMSYSERR_NOERROR || query) {
        return *probed;
    }
    auto* device = new (std::nothrow) WaveOutDevice;
    if (device == nullptr) {
        CallAudioToEnd([] { SDL_QuitSubSystem(SDL_INIT_AUDIO); });
        return MMSYSERR_NOMEM;
    }
    device->format = *pwfx;
    device->format.cbSize = 0;
    device->spec = spec;
    device->spec.silence = pwfx->wBitsPerSample == 8 ? 0x80 : 0;
    {
        std::lock_guard<std::mutex> lock(deviceListLock);
        auto slot = std::find(openDevices.begin(), openDevices.end(), nullptr);
        if (slot == openDevices.end()) {
            delete device;
            CallAudioToEnd([] { SDL_QuitSubSystem(SDL_INIT_AUDIO); });
            return MMSYSERR_ALLOCATED;
        }
        *slot = device;
    }
    *phwo = reinterpret_cast<HWAVEOUT>(device);
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI waveOutClose(HWAVEOUT hwo) {
    WaveOutDevice* device = FindDevice(hwo);
    if (device == nullptr) {
        return MMSYSERR_INVALHANDLE;
    }
    {
        std::lock_guard<std::mutex> control(device->controlLock);
        {
            std::lock_guard<std::mutex> state(device->stateLock);
            if (!device->queue.empty()) {
                return WAVERR_STILLPLAYING;
            }
        }
        StopSdlDevice(device);
    }
    {
        std::lock_guard<std::mutex> lock(deviceListLock);
        *std::find(openDevices.begin(), openDevices.end(), device) = nullptr;
    }
    // After every close queued before it: no SDL device calls back into it then.
    CallAudioToEnd([device] {
        delete device;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    });
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI waveOutPrepareHeader(HWAVEOUT hwo, LPWAVEHDR pwh, UINT cbwh) {
    WaveOutDevice* device = FindDevice(hwo);
    if (device == nullptr) {
        return MMSYSERR_INVALHANDLE;
    }
    if (!IsValidHeader(pwh, cbwh)) {
        return MMSYSERR_INVALPARAM;
    }
    std::lock_guard<std::mutex> state(device->stateLock);
    if (!IsQueued(*device, pwh)) {
        pwh->dwFlags |= WHDR_PREPARED;
    }
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI waveOutUnprepareHeader(HWAVEOUT hwo, LPWAVEHDR pwh, UINT cbwh) {
    WaveOutDevice* device = FindDevice(hwo);
    if (device == nullptr) {
        return MMSYSERR_INVALHANDLE;
    }
    if (pwh == nullptr || cbwh < sizeof(WAVEHDR)) {
        return MMSYSERR_INVALPARAM;
    }
    std::lock_guard<std::mutex> state(device->stateLock);
    if (IsQueued(*device, pwh)) {
        return WAVERR_STILLPLAYING;
    }
    pwh->dwFlags &= ~static_cast<DWORD>(WHDR_PREPARED);
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI waveOutWrite(HWAVEOUT hwo, LPWAVEHDR pwh, UINT cbwh) {
    WaveOutDevice* device = FindDevice(hwo);
    if (device == nullptr) {
        return MMSYSERR_INVALHANDLE;
    }
    if (!IsValidHeader(pwh, cbwh)) {
        return MMSYSERR_INVALPARAM;
    }
    std::lock_guard<std::mutex> control(device->controlLock);
    {
        std::lock_guard<std::mutex> state(device->stateLock);
        if ((pwh->dwFlags & WHDR_PREPARED) == 0) {
            return WAVERR_UNPREPARED;
        }
        if (IsQueued(*device, pwh)) {
            return WAVERR_STILLPLAYING;
        }
        const DWORD loopFlags = pwh->dwFlags & (WHDR_BEGINLOOP | WHDR_ENDLOOP);
        if (loopFlags != 0 && loopFlags != (WHDR_BEGINLOOP | WHDR_ENDLOOP)) {
            return MMSYSERR_NOTSUPPORTED;
        }
        const DWORD length = pwh->dwBufferLength - pwh->dwBufferLength % device->format.nBlockAlign;
        if (length == 0) {
            MarkDone(pwh);
            return MMSYSERR_NOERROR;
        }
        const std::uint64_t plays = loopFlags != 0 ? std::max<DWORD>(pwh->dwLoops, 1) : 1;
        try {
            device->queue.push_back({pwh, reinterpret_cast<const BYTE*>(pwh->lpData), length, plays});
        } catch (const std::bad_alloc&) {
            return MMSYSERR_NOMEM;
        }
        pwh->dwFlags = (pwh->dwFlags | WHDR_INQUEUE) & ~static_cast<DWORD>(WHDR_DONE);
    }
    if (StartSdlDevice(device)) {
        return MMSYSERR_NOERROR;
    }
    // The opening may have played some of the block before it was given up on.
    std::lock_guard<std::mutex> state(device->stateLock);
    auto queued = std::find_if(device->queue.begin(), device->queue.end(),
                               [pwh](const QueuedHeader& entry) { return entry.header == pwh; });
    if (queued != device->queue.end()) {
        if (queued == device->queue.begin()) {
            device->readOffset = 0;
        }
        device->queue.erase(queued);
    }
    pwh->dwFlags &= ~static_cast<DWORD>(WHDR_INQUEUE | WHDR_DONE);
    return MMSYSERR_ERROR;
}

MMRESULT WINAPI waveOutReset(HWAVEOUT hwo) {
    WaveOutDevice* device = FindDevice(hwo);
    if (device == nullptr) {
        return MMSYSERR_INVALHANDLE;
    }
    std::lock_guard<std::mutex> control(device->controlLock);
    StopSdlDevice(device);
    std::lock_guard<std::mutex> state(device->stateLock);
    for (QueuedHeader& queued : device->queue) {
        MarkDone(queued.header);
    }
    device->queue.clear();
    device->readOffset = 0;
    device->position = WaveOutPosition{};
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI waveOutGetPosition(HWAVEOUT hwo, LPMMTIME pmmt, UINT cbmmt) {
    WaveOutDevice* device = FindDevice(hwo);
    if (device == nullptr) {
        return MMSYSERR_INVALHANDLE;
    }
    if (pmmt == nullptr || cbmmt < sizeof(MMTIME)) {
        return MMSYSERR_INVALPARAM;
    }
    std::uint64_t bytes = 0;
    {
        std::lock_guard<std::mutex> state(device->stateLock);
        bytes = WaveOutPlayedBytes(&device->position, MonotonicNanoseconds(), device->format.nAvgBytesPerSec,
                                   device->format.nBlockAlign);
    }
    switch (pmmt->wType) {
    case TIME_SAMPLES:
        pmmt->u.sample = static_cast<DWORD>(bytes / device->format.nBlockAlign);
        break;
    case TIME_MS:
        pmmt->u.ms = static_cast<DWORD>(bytes * 1000 / device->format.nAvgBytesPerSec);
        break;
    default:
        pmmt->wType = TIME_BYTES;
        pmmt->u.cb = static_cast<DWORD>(bytes);
        break;
    }
    return MMSYSERR_NOERROR;
}
