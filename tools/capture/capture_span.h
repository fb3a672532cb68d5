// Which frames and which music a capture takes. Frame n shows intro time
// n / fps; the music starts with the intro and never restarts, so music time
// is intro time counted from frame 0.
#pragma once

#include <cstdint>

struct CaptureSpan {
    int fps;
    std::int64_t firstFrame;  // the first frame drawn; those before are stepped without drawing
    std::int64_t endFrame;    // one past the last frame drawn
};

// The intro's clock reading for frame n, seconds.
float CaptureFrameTime(std::int64_t frame, int fps);
// Frames of the intro's first loop: the frame in which the beat clock starts
// again from scene 0 begins the next loop. Leaves the beat clock and the
// intro clock as it found them; -1 if no restart comes within `limitFrames`.
std::int64_t LoopFrameCount(int fps, std::int64_t limitFrames);
// The music frame (44100 per second) at which video frame n begins.
std::int64_t MusicFrameAt(std::int64_t frame, int fps);
