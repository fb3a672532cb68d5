// Start-up and shutdown of the intro: for now the picture is only cleared;
// the music and the timer base are in place.
#include "intro.h"

#include <windows.h>

#include "music/audio_out.h"
#include "music/player.h"
#include "music/resource_stream.h"
#include "call_counts.h"
#include "shell/saver_window.h"
#include "shell/settings.h"

IntroCallCounts introCallCounts;
std::int64_t timerBase = 0;
std::int64_t timerFrequency = 0;

namespace {

constexpr int kMusicRate = 44100;  // frames per second
constexpr WORD kSongResource = 109;

XmPlayer* introPlayer = nullptr;

bool SoundOn() { return saverSettings != nullptr && saverSettings->sound != 0; }

// Any failure leaves the intro silent, on the performance-counter clock.
void StartMusic() {
    if (!SoundOn()) {
        musicPlaying = false;
        return;
    }
    RegisterResourceStream();
    if (!OpenAudioDevice(kMusicRate)) musicPlaying = false;
    if (musicPlaying) introPlayer = CreatePlayer(MAKEINTRESOURCEA(kSongResource), nullptr);
    if (introPlayer == nullptr) {
        musicPlaying = false;
    } else if (musicPlaying && !StartPlayback(introPlayer)) {
        musicPlaying = false;
    }
}

// Also after a start that failed half-way: a device that opened is closed.
void StopMusic() {
    if (!SoundOn()) return;
    DestroyPlayer(introPlayer);
    introPlayer = nullptr;
    CloseAudioDevice();
}

void TakeTimerBase() {
    LARGE_INTEGER counter = {};
    LARGE_INTEGER frequency = {};
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    timerBase = counter.QuadPart;
    timerFrequency = frequency.QuadPart;
}

}  // namespace

void IntroStartup() {
    ++introCallCounts.startups;
    ClearPlaceholderPicture();
    PresentFrame();
    StartMusic();
    TakeTimerBase();
}

void IntroShutdown() {
    ++introCallCounts.shutdowns;
    StopMusic();
}
