#include "beat_clock.h"

#include <windows.h>
#include <mmsystem.h>

#include "audio/intro_clock.h"

BeatClock beatClock;
float frameTime = 0.0f;

void UpdateBeatClock() {
    const float t = frameTime;
    // The beat lands on this frame's time, not on lastBeatTime + 0.47: every
    // beat is up to a frame late and the lateness accumulates, by design.
    if (t - beatClock.lastBeatTime <= kBeatSeconds) return;
    beatClock.lastBeatTime = t;
    ++beatClock.beatCount;
    const int scene = beatClock.beatCount / kBeatsPerScene;
    beatClock.sceneNumber = scene;
    beatClock.sceneStart[scene] = float(scene) * kSceneSeconds;
    if (scene == kSceneCount) {
        clockOffset += t;
        beatClock.beatCount = 0;
        beatClock.lastBeatTime = kRestartBeatTime;
        beatClock.sceneNumber = 0;
    }
}

float TimeSinceBeat() { return frameTime - beatClock.lastBeatTime; }

float TwoBeatPhase() {
    const float sinceBeat = TimeSinceBeat();
    return beatClock.beatCount % 2 == 0 ? sinceBeat + kBeatSeconds : sinceBeat;
}
