// Chooses and draws what every frame shows: the scene of the beat clock and
// the overlays over it.
#include "intro.h"
#include "sequencer.h"

#include <windows.h>
#include <mmsystem.h>
#include <GL/gl.h>

#include "beat_clock.h"
#include "call_counts.h"
#include "effects/cameras.h"
#include "music/audio_out.h"

bool counterTimeFromCaller = false;

namespace {

// Without music the intro runs on the performance counter; the value is
// first seen by the next clock read, so that time lags one frame.
void AdvanceCounterTime() {
    if (musicPlaying || counterTimeFromCaller) return;
    LARGE_INTEGER now = {};
    QueryPerformanceCounter(&now);
    counterTime = timerFrequency > 0 ? float(double(now.QuadPart - timerBase) / double(timerFrequency)) : 0.0f;
}

}  // namespace

void SceneFrame(float sceneTime) {
    (void)sceneTime;
    frameTime = IntroClock();
    AdvanceCounterTime();
    glClearColor(0.7f, 0.7f, 0.7f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    UpdateBeatClock();
    glDepthMask(GL_TRUE);
}

void IntroFrame() {
    ++introCallCounts.frames;
    const float clock = IntroClock();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    SetPixelProjection();
    SceneFrame(clock - beatClock.sceneStart[beatClock.sceneNumber]);
}

void IntroFrameWithoutDrawing() {
    frameTime = IntroClock();
    AdvanceCounterTime();
    UpdateBeatClock();
}
