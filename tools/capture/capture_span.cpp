/*
 * Maps frame numbers to intro time and music time, and finds the length of the intro's first loop
 * by stepping the clocks without drawing. LoopFrameCount saves every global it touches, resets the
 * beat clock and the offset, steps frame by frame until the scene number falls, then restores what
 * it saved.
 */
#include "tools/capture/capture_span.h"

#include <windows.h>
#include <mmsystem.h>

#include "intro/beat_clock.h"
#include "audio/intro_clock.h"
#include "music/mixer/output_ring.h"

// The division is done in double before narrowing to float: frame 90 at 30 fps gives 3.0 s.
float CaptureFrameTime(std::int64_t frame, int fps) { return float(double(frame) / double(fps)); }

std::int64_t LoopFrameCount(int fps, std::int64_t limitFrames) {
    const BeatClock savedClock = beatClock;
    const float savedOffset = clockOffset;
    const float savedCounter = counterTime;
    const float savedFrameTime = frameTime;
    const bool savedPlaying = musicPlaying;
    beatClock = BeatClock{};
    clockOffset = 0.0f;
    musicPlaying = false;
    std::int64_t loopFrames = -1;
    int previousScene = 0;
    for (std::int64_t frame = 0; frame < limitFrames; ++frame) {
        // The clock steps of a frame, as the sequencer takes them.
        counterTime = CaptureFrameTime(frame, fps);
        frameTime = IntroClock();
        UpdateBeatClock();
        // A scene number lower than the previous frame's marks a restart. If scene 0 returns at
        // frame 1800, the first loop is 1800 frames long.
        if (beatClock.sceneNumber < previousScene) {
            loopFrames = frame;
            break;
        }
        previousScene = beatClock.sceneNumber;
    }
    beatClock = savedClock;
    clockOffset = savedOffset;
    counterTime = savedCounter;
    frameTime = savedFrameTime;
    musicPlaying = savedPlaying;
    return loopFrames;
}

// The product is formed before the division, which truncates. Frame 1 gives 1470 at 30 fps, and
// 1837 at 24 fps, where the exact value is 1837.5.
std::int64_t MusicFrameAt(std::int64_t frame, int fps) { return frame * kOutputRate / fps; }
