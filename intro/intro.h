// What the saver window asks of the intro: start once the GL context is
// current, draw one frame per idle loop pass, shut down after the loop.
#pragma once

#include <windows.h>

#include <cstdint>

// The song: the "RC_RTDATA" resource of the program with this id.
constexpr WORD kIntroSongResource = 109;

// What whoever runs the intro hands it before IntroStartup: the window whose
// GL context is current, whether the music plays ("Sound"), how a drawn
// frame reaches the screen (finish, flush and swap) and which song resource
// it plays. The intro calls no code of its runner's.
struct IntroHost {
    HWND window = nullptr;
    bool sound = false;
    void (*presentFrame)() = nullptr;
    WORD songResource = kIntroSongResource;
};
extern IntroHost introHost;

// How the music's start went, for the runner to tell the user: either
// failure leaves the intro silent, on the performance-counter clock.
enum class IntroMusic { Off, Playing, NoDevice, NoSong };
extern IntroMusic introMusic;

void IntroStartup();
void IntroFrame();
void IntroShutdown();

// Performance-counter readings taken at the end of IntroStartup: the count
// the intro's counter time starts from, and counts per second.
extern std::int64_t timerBase;
extern std::int64_t timerFrequency;

// Capture: while set, frames take counterTime as the caller sets it, and the
// performance counter is not read.
extern bool counterTimeFromCaller;
// Everything a frame advances (the clock, the beats, the effects' own state
// such as flare phases, the mesh's glide and the random draws of the letters)
// without drawing, so that a capture can start at any time and still show
// what a capture from the start shows.
void IntroFrameWithoutDrawing();
