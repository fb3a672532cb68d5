// Chooses and draws what every frame shows: the scene of the beat clock and
// the overlays over it.
#include "intro.h"
#include "sequencer.h"

#include <windows.h>
#include <mmsystem.h>
#include <GL/gl.h>

#include <cmath>
#include <cstring>

#include "audio/intro_clock.h"
#include "beat_clock.h"
#include "call_counts.h"
#include "effects/cameras.h"
#include "effects/effects.h"
#include "effects/glow_sphere.h"
#include "intro_resources.h"
#include "random.h"
#include "texture_store.h"
#include "viewport.h"

// While set, AdvanceCounterTime leaves counterTime as the caller wrote it.
bool counterTimeFromCaller = false;

namespace {

constexpr int kCaptureSize = 512;     // virtual pixels per side of the mesh's render-to-texture
constexpr float kInfoTextSize = 50.0f;
constexpr int kInfoCopies = 5;        // what DrawInfoLine draws of each line
// One mirror image per wall of the box scene's room. The flares are advanced once more for the
// real sphere.
constexpr int kMirrorCount = 6;
// Scenes 0 to 10 get DrawOverlays' environment ripple. From 11 on, the box scene is drawn without
// it.
constexpr int kLastRippledScene = 10;

struct InfoLine {
    const char* text;
    float delay;  // seconds after the scene's start
    float x, y;   // window pixels
};

// The lines' times count from the scene's start. DrawInfoLine gets four times one second apart,
// e.g. scene start 20 and delay 2 give 22, 23, 24, 25.
constexpr InfoLine kFirstFacts[] = {
    {"T O R E S A", 0.0f, 290.0f, 100.0f},   {"4/5/6 JULY", 1.0f, 350.0f, 400.0f},
    {"15000 VISITORS", 2.0f, 330.0f, 210.0f}, {"WIN LINUX", 3.0f, 330.0f, 100.0f},
    {"MAC AMIGA", 4.0f, 280.0f, 400.0f},
};
// The delays start at one second, so no line begins in the scene's first second.
constexpr InfoLine kSecondFacts[] = {
    {"WORKSHOPS", 1.0f, 290.0f, 100.0f},     {"COMPETITIONS", 2.0f, 350.0f, 400.0f},
    {"FREE FOOD", 3.0f, 330.0f, 210.0f},     {"SWIMMING POOL", 4.0f, 330.0f, 100.0f},
    {"HUGE SLEEPING ROOM", 5.0f, 280.0f, 400.0f},
};

struct FrameTimes {
    float t;          // the frame's intro time
    float local;      // since the scene's nominal start
    float sinceBeat;
    float phase;      // two-beat phase
};

const StoredTexture* Texture(int slot) { return GetTexture(&textureStore, slot); }

// Without music the intro runs on the performance counter; the value is
// first seen by the next clock read, so that time lags one frame.
void AdvanceCounterTime() {
    if (musicPlaying || counterTimeFromCaller) return;
    LARGE_INTEGER now = {};
    QueryPerformanceCounter(&now);
    // Gives seconds since timerBase, e.g. 3,000,000 counts past the base at 10,000,000 per second
    // gives 0.3. Until IntroStartup sets a positive frequency, the time stays 0.
    counterTime = timerFrequency > 0 ? float(double(now.QuadPart - timerBase) / double(timerFrequency)) : 0.0f;
}

void DrawDome(float alpha, float x, float y, float z) {
    const float rotation[3] = {x, y, z};
    const float colour[4] = {1.0f, 1.0f, 1.0f, alpha};
    DrawWireDome(rotation, colour);
}

// Three domes move alike, each fainter and lagging in phase. The factors on local (a fifth, an
// eighth, a third) slow them.
void DrawSlowDomes(float local) {
    const float u = 0.2f * local;
    const float v = 0.125f * local;
    const float w = local * 0.33333334f;
    DrawDome(0.4f, 45.0f * std::sin(u), 30.0f * std::sin(v), 90.0f * std::cos(w));
    DrawDome(0.2f, 45.0f * std::sin(u - 0.5f), 30.0f * std::sin((v - 0.05f) * 0.5f),
             90.0f * std::cos((w - 0.09f) * 2.0f));
    DrawDome(0.1f, 45.0f * std::sin(u - 0.1f), 30.0f * std::sin((v - 0.2f) * 0.5f),
             90.0f * std::cos((w - 1.1f) * 2.0f));
}

// The faster domes of scenes 1 and 2; `dim` is taken off every opacity.
void DrawFastDomes(float local, float dim) {
    // Scene 2 passes dim = 0.94 - phase. For phase 0.8 that gives dim 0.14 and opacities 0.26,
    // 0.06 and -0.04.
    DrawDome(0.4f - dim, 45.0f * std::sin(local), 30.0f * std::sin(0.5f * local), 90.0f * std::cos(2.0f * local));
    DrawDome(0.2f - dim, 45.0f * std::sin(local - 0.5f), 30.0f * std::sin((local - 0.05f) * 0.5f),
             90.0f * std::cos((local - 0.09f) * 2.0f));
    DrawDome(0.1f - dim, 45.0f * std::sin(local - 0.1f), 30.0f * std::sin((local - 0.2f) * 0.5f),
             90.0f * std::cos((local - 1.1f) * 2.0f));
}

// Only these arguments differ between the grids drawn here; the remaining fields are the same for
// all of them.
RippleGridParams Ripple(const StoredTexture* texture, int rebuild, float frequency, float damping, float r,
                        float g, float b, float a, float offsetX) {
    return RippleGridParams{texture, 1.0f, 1.0f, rebuild, frequency, damping, r, g, b, a, offsetX, 0.0f, 0.0f};
}

// The image texture rippled over the window, flashing on every beat.
void DrawBeatFlash(float t, float damping, float alpha) {
    // The image texture is not in the store, so it is bound by its GL name and the grid is given
    // no stored texture.
    glBindTexture(GL_TEXTURE_2D, introResources.imageTexture);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    // Scenes pass alpha = 0.47 - sinceBeat, which falls to 0 once sinceBeat reaches 0.47.
    DrawRippleGrid(Ripple(nullptr, 1, t, damping, 0.3f, 0.3f, 0.3f, alpha, 0.0f));
}

void DrawFacts(const InfoLine (&lines)[5], const FrameTimes& f) {
    // This is the same scene start that IntroFrame subtracts to get f.local.
    const float start = beatClock.sceneStart[beatClock.sceneNumber];
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    BindTexture(Texture(introResources.domeTexture));
    SetPerspective45();
    // Text opacity falls 0.1 per second of local time, from 0.2 at the scene's start to 0 two
    // seconds in.
    glColor4f(1.0f, 1.0f, 1.0f, 0.2f - 0.1f * f.local);
    for (const InfoLine& line : lines) {
        const float t0 = start + line.delay;
        DrawInfoLine(f.t, t0, t0 + 1.0f, t0 + 2.0f, t0 + 3.0f, line.x, line.y, kInfoTextSize, line.text);
    }
}

// The mesh rendered into the capture texture, shown as a rippling sheet with
// two ghosts that swing out on every beat.
void DrawMeshScene(const FrameTimes& f) {
    SetPerspective45();
    glEnable(GL_LIGHTING);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    glEnable(GL_TEXTURE_2D);
    SetPerspective45();
    glTranslatef(0.0f, 0.0f, 2.0f);
    // The capture side is scaled from 512 to what the context's limits allow. One size serves both
    // the render and the copy, so the copy covers the rendered square.
    const int captureSize = ScaledCaptureSize(kCaptureSize, introResources.captureLimits);
    BeginSquareCapture(45.0f, captureSize);
    BindTexture(Texture(introResources.environmentTexture));
    DrawDeformedMesh(f.t, beatClock.sceneNumber, 1.0f, 10);
    const StoredTexture* capture = Texture(introResources.captureTexture);
    // The square just drawn goes into the capture texture, which the three grids below then show.
    CopyToTexture(captureSize, capture, ViewportSize.width, ViewportSize.height, 0);
    SetPerspective45();
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The ghost offset grows with time since the beat, e.g. 0.25 gives ghosts at +10 and -10.
    const float swing = 40.0f * f.sinceBeat;
    // Only this grid passes rebuild 1. The two ghosts pass 0 and reuse the same frequency and
    // damping.
    DrawRippleGrid(Ripple(capture, 1, 2.0f * f.t, 50.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f));
    DrawRippleGrid(Ripple(capture, 0, 2.0f * f.t, 50.0f, 1.0f, 1.0f, 1.0f, 0.5f, swing));
    DrawRippleGrid(Ripple(capture, 0, 2.0f * f.t, 50.0f, 1.0f, 1.0f, 1.0f, 0.5f, -swing));
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

void DrawKnotScene(const FrameTimes& f) {
    SetPerspective45();
    glEnable(GL_TEXTURE_2D);
    BindTexture(Texture(introResources.environmentTexture));
    glTranslatef(0.0f, 0.0f, -20.0f);
    glRotatef(180.0f * std::sin(0.2f * f.t), 1.0f, 0.0f, 0.0f);
    glRotatef(360.0f * std::cos(0.1f * f.t), 0.0f, 1.0f, 0.0f);
    DrawKnot(1.5f, 5.0f);
    // Leaves the current colour black for what this frame draws next.
    glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
}

// Every sphere here is white. Only position, time, opacity and shell count vary between calls.
GlowSphereParams Ball(float x, float y, float z, float t, float alpha, int shells) {
    return GlowSphereParams{x, y, z, t, 1.0f, 1.0f, 1.0f, alpha, 1.0f, 2.0f, shells};
}

// A glow sphere circling inside a mirrored room, with its six reflections.
void DrawBoxScene(const FrameTimes& f) {
    // The field of view swings around 100 degrees, by up to 45 for each term: one follows the
    // two-beat phase, the other is a slow wave of about 94 s.
    SetPerspective(100.0f + 45.0f * std::sin(0.2f * f.phase) + 45.0f * std::sin(f.t * 0.0666667f));
    glTranslatef(0.0f, 0.0f, -5.0f);
    glRotatef(360.0f * std::sin(f.t * 0.16666667f), 1.0f, 0.0f, 0.0f);
    glRotatef(180.0f * std::cos(0.1f * f.t), 0.0f, 1.0f, 0.0f);

    BindTexture(Texture(introResources.environmentTexture));
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glDisable(GL_LIGHTING);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    DrawInsideBox(10.0f);

    BindTexture(Texture(introResources.domeTexture));
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glDisable(GL_LIGHTING);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glColor4f(1.0f, 1.0f, 1.0f, 0.6f);
    // This box sits just inside the 10-unit one, so its blended, sphere-mapped layer lies over the
    // environment walls.
    DrawInsideBox(9.9f);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);

    // The real sphere circles at radius 3 in the plane z = 0, about once every 31 s.
    const float px = 3.0f * std::sin(0.2f * f.t);
    const float py = 3.0f * std::cos(0.2f * f.t);
    const float pz = 0.0f;
    BindTexture(Texture(introResources.domeTexture));
    DrawGlowSphere(Ball(px, py, pz, f.t, 1.0f, 12));
    // Each entry reflects one coordinate about 5 or -5, e.g. py = 2 gives 10 - 2 = 8 and -10 - 2 =
    // -12.
    const float mirrors[kMirrorCount][3] = {
        {px, 10.0f - py, pz}, {px, -10.0f - py, pz}, {10.0f - px, py, pz},
        {-10.0f - px, py, pz}, {px, py, -10.0f - pz}, {px, py, 10.0f - pz},
    };
    // Reflections are fainter (0.3) and have 2 shells, against the real sphere's 12.
    for (const auto& m : mirrors) DrawGlowSphere(Ball(m[0], m[1], m[2], f.t, 0.3f, 2));
}

// Every scene number above 10 falls to the box scene.
void DrawScene(int scene, const FrameTimes& f) {
    switch (scene) {
        case 0:
            DrawSlowDomes(f.local);
            break;
        case 1:
            DrawFastDomes(f.local, 0.0f);
            DrawBeatFlash(f.t, 80.0f, 0.47f - f.sinceBeat);
            break;
        case 2:
            // The domes light up only late in each two-beat period.
            DrawFastDomes(f.local, 0.94f - f.phase);
            DrawBeatFlash(f.t, 80.0f, 0.47f - f.sinceBeat);
            break;
        case 3: {
            // Fades out beat by beat; the distortion is strongest right at the beat.
            const float fade = 1.0f - float(beatClock.beatCount - 48) * 0.0625f;
            DrawBeatFlash(f.t, 80.0f * f.sinceBeat, (0.47f - f.sinceBeat) * fade);
            break;
        }
        case 4:
            DrawFacts(kFirstFacts, f);
            break;
        case 5:
        case 6:
            SetPerspective45();
            DrawSphereChains(f.t, 0.125f * f.phase);
            // The second chain runs one second behind the first, with the same phase-scaled
            // argument.
            DrawSphereChains(f.t - 1.0f, 0.125f * f.phase);
            break;
        case 7:
        case 8:
            DrawMeshScene(f);
            break;
        case 9:
            DrawFacts(kSecondFacts, f);
            break;
        case 10:
            DrawKnotScene(f);
            break;
        default:
            DrawBoxScene(f);
            break;
    }
}

void DrawOverlays(int scene, float t) {
    BindTexture(Texture(introResources.environmentTexture));
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    if (scene <= kLastRippledScene) DrawRippleGrid(Ripple(nullptr, 1, t, 80.0f, 0.5f, 0.5f, 0.7f, 0.5f, 0.0f));
    DrawFrameLines();
    DrawTitles(scene);
}

// What DrawFacts takes from the generator: two draws per letter drawn.
void SkipFactDraws(const InfoLine (&lines)[5], float t) {
    // Uses the same start and line times as DrawFacts, so the counts match what a drawn frame
    // shows.
    const float start = beatClock.sceneStart[beatClock.sceneNumber];
    for (const InfoLine& line : lines) {
        const float t0 = start + line.delay;
        // Given the five copies DrawInfoLine draws and the line's length, this returns how many
        // letters the frame shows at t.
        const int letters =
            CountWaveLetters(kInfoCopies, t, t0, t0 + 1.0f, t0 + 2.0f, t0 + 3.0f, int(std::strlen(line.text)));
        // Two Rand calls per letter leave the generator where a drawn frame would, so later
        // letters and pictures match.
        for (int draw = 0; draw < 2 * letters; ++draw) Rand();
    }
}

// Scenes 4 and 9 take generator draws, 7 and 8 glide the mesh, and 11 and 12 advance the flares.
// The rest change no state here.
void AdvanceSceneState(int scene, float t) {
    switch (scene) {
        case 4:
            SkipFactDraws(kFirstFacts, t);
            break;
        case 9:
            SkipFactDraws(kSecondFacts, t);
            break;
        case 7:
        case 8:
            UpdateDeformedMesh(scene);
            break;
        case 11:
        case 12:
            // Makes kMirrorCount + 1 calls, one per glow sphere drawn: the real sphere and its six
            // reflections.
            for (int ball = 0; ball <= kMirrorCount; ++ball) AdvanceFlares(2.0f);
            break;
        default:
            break;
    }
}

}  // namespace

void SceneFrame(float sceneTime) {
    FrameTimes f = {};
    // The clock is read before AdvanceCounterTime. The beat clock updates after the clear and
    // before sinceBeat and phase are read from it.
    f.t = IntroClock();
    frameTime = f.t;
    f.local = sceneTime;
    AdvanceCounterTime();
    glClearColor(0.7f, 0.7f, 0.7f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    UpdateBeatClock();
    f.sinceBeat = TimeSinceBeat();
    f.phase = TwoBeatPhase();
    DrawScene(beatClock.sceneNumber, f);
    DrawOverlays(beatClock.sceneNumber, f.t);
    // Depth writes are turned back on so the next frame's clear also clears depth, whatever the
    // scene left.
    glDepthMask(GL_TRUE);
}

void IntroFrame() {
    // Counted for the tests that watch how the saver window drives the intro.
    ++introCallCounts.frames;
    const float clock = IntroClock();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Every scene starts from this GL state: light 0 and lighting on, culling and blending off,
    // identity modelview and pixel projection.
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    SetPixelProjection();
    // Local time is the clock minus the scene's start, e.g. clock 47.5 with a start at 45 gives
    // 2.5. sceneNumber is still the one from the previous UpdateBeatClock, since SceneFrame
    // updates it later.
    SceneFrame(clock - beatClock.sceneStart[beatClock.sceneNumber]);
}

// Takes the same clock steps as a drawn frame (frame time, counter time, beat clock), then the
// state changes that drawing would make, with no GL calls.
void IntroFrameWithoutDrawing() {
    frameTime = IntroClock();
    AdvanceCounterTime();
    UpdateBeatClock();
    // Passes the frame time where DrawFacts reads f.t, so the letter counts match a drawn frame.
    AdvanceSceneState(beatClock.sceneNumber, frameTime);
}
