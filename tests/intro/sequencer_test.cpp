#include "intro_run.h"

#include <cmath>

#include "intro/beat_clock.h"
#include "intro/effects/glow_sphere.h"
#include "intro/mesh.h"
#include "intro/random.h"
#include "audio/intro_clock.h"

namespace {

// At 10 frames per second a beat takes 5 frames (0.5 s > 0.47 s), so scene k
// starts at frame 80 k and the restart (beat 208) comes at frame 1040.
constexpr int kFps = 10;
constexpr int kFramesPerBeat = 5;
constexpr int kRestartFrame = 208 * kFramesPerBeat;

struct CrossFrameState {
    int nextRand;
    float phase0;
    float phase63;
    float coefficients[kMeshCoefficients];
    bool coefficientsSet;
    float clockOffset;
    int beatCount;
};

CrossFrameState ReadState() {
    CrossFrameState s = {};
    s.nextRand = Rand();
    s.phase0 = flareTable.phase[0];
    s.phase63 = flareTable.phase[kFlareCount - 1];
    std::copy(std::begin(morphMesh.coefficients), std::end(morphMesh.coefficients), s.coefficients);
    s.coefficientsSet = morphMesh.coefficientsSet;
    s.clockOffset = clockOffset;
    s.beatCount = beatClock.beatCount;
    return s;
}

using SequencerTest = IntroRunTest;

// The whole loop, every frame drawn: the scenes follow the beats, every scene
// draws without a GL error, and the loop starts again at beat 208.
TEST_F(SequencerTest, ScenesFollowTheBeatsAndTheLoopRestarts) {
    ViewportSize = {160, 120};  // small frames: the loop is about a thousand of them
    StartIntro();
    for (int n = 0; n < kRestartFrame; ++n) {
        DrawFrame(n, kFps);
        const int expectedScene = n / (16 * kFramesPerBeat);
        ASSERT_EQ(beatClock.sceneNumber, expectedScene) << "frame " << n;
        ASSERT_EQ(glGetError(), GL_NO_ERROR) << "scene " << expectedScene << " frame " << n;
    }
    DrawFrame(kRestartFrame, kFps);
    EXPECT_EQ(beatClock.sceneNumber, 0);
    EXPECT_EQ(beatClock.beatCount, 0);
    EXPECT_FLOAT_EQ(clockOffset, float(kRestartFrame) / kFps) << "the frame of the restart keeps its own time";
    DrawFrame(kRestartFrame + 1, kFps);
    EXPECT_NEAR(frameTime, 1.0f / kFps, 1e-4) << "the next frame starts near 0";
}

// Stepping frames without drawing leaves the intro exactly where drawing them
// would: the capture relies on this to start anywhere.
TEST_F(SequencerTest, SteppingWithoutDrawingMatchesDrawing) {
    ViewportSize = {160, 120};
    constexpr int kFrames = 1100;  // past the restart, through every scene
    StartIntro();
    for (int n = 0; n < kFrames; ++n) DrawFrame(n, kFps);
    const CrossFrameState drawn = ReadState();

    StartIntro();
    for (int n = 0; n < kFrames; ++n) StepFrame(n, kFps);
    const CrossFrameState stepped = ReadState();

    EXPECT_EQ(stepped.nextRand, drawn.nextRand) << "the letters' random draws";
    EXPECT_EQ(stepped.phase0, drawn.phase0);
    EXPECT_EQ(stepped.phase63, drawn.phase63);
    for (int k = 0; k < kMeshCoefficients; ++k) EXPECT_EQ(stepped.coefficients[k], drawn.coefficients[k]) << k;
    EXPECT_EQ(stepped.coefficientsSet, drawn.coefficientsSet);
    EXPECT_EQ(stepped.clockOffset, drawn.clockOffset);
    EXPECT_EQ(stepped.beatCount, drawn.beatCount);
    EXPECT_TRUE(drawn.coefficientsSet) << "the mesh scenes ran";
    EXPECT_NE(drawn.phase0, flareTable.phase[0] - 1.0f);
}

// The faint blue ripple covers scenes 0 to 10; scenes 11 and 12 never show
// it. The ripple is the only vertex-array draw of these scenes, so the vertex
// pointer it leaves behind tells whether it ran.
TEST_F(SequencerTest, BlueRippleOnlyBeforeTheBoxScenes) {
    struct Case {
        int scene;
        bool ripple;
    };
    for (Case c : {Case{0, true}, Case{10, true}, Case{11, false}, Case{12, false}}) {
        StartIntro();
        const int first = c.scene * 16 * kFramesPerBeat;
        for (int n = 0; n < first + 2; ++n) StepFrame(n, kFps);
        ASSERT_EQ(beatClock.sceneNumber, c.scene);
        glVertexPointer(3, GL_FLOAT, 0, nullptr);
        DrawFrame(first + 2, kFps);
        GLvoid* pointer = nullptr;
        glGetPointerv(GL_VERTEX_ARRAY_POINTER, &pointer);
        EXPECT_EQ(pointer != nullptr, c.ripple) << "scene " << c.scene;
        GLboolean depthMask = GL_FALSE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
        EXPECT_TRUE(depthMask) << "every frame ends with the depth mask on";
    }
}

}  // namespace
