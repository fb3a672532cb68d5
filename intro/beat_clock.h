// Beats of 0.47 s counted on the intro clock, and the scene they select.
#pragma once

#include <cstdint>

constexpr float kBeatSeconds = 0.47f;
constexpr int kBeatsPerScene = 16;
constexpr float kSceneSeconds = 7.52f;  // nominal: 16 beats
constexpr int kSceneCount = 13;
// After a restart the first beat waits for 0.941 s, not 0.47 s.
constexpr float kRestartBeatTime = 0.471f;

struct BeatClock {
    std::int32_t beatCount = 0;
    float lastBeatTime = 0.0f;
    std::int32_t sceneNumber = 0;
    float sceneStart[kSceneCount + 1] = {};
};

extern BeatClock beatClock;
// The intro time of the frame being drawn, seconds.
extern float frameTime;

// Counts at most one beat for frameTime; moves scenes and restarts after the
// last, taking the restart's time off the intro clock (clockOffset).
void UpdateBeatClock();
float TimeSinceBeat();
// TimeSinceBeat, plus one beat on even beats: 0 to about 0.94 over two beats.
float TwoBeatPhase();
