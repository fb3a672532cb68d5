// Frames per second of the scene effects alone, each drawn as its scene
// draws it on a light grey frame and presented, on a real (headless)
// 640 x 480 GL context with the intro started silently; the overlays of the
// full frame are left out.
#include <benchmark/benchmark.h>

#include <windows.h>
#include <GL/gl.h>

#include <cmath>

#include "headless_gl.h"
#include "intro/effects/cameras.h"
#include "intro/effects/effects.h"
#include "intro/intro.h"
#include "intro/intro_resources.h"
#include "intro/texture_store.h"
#include "shell/saver_window.h"
#include "shell/settings.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
// Each timed frame moves the scene clock on by one 60 fps frame, so the 300 iterations starting
// from 60 s cover scene times 60 to 65 s.
constexpr float kFrameSeconds = 1.0f / 60.0f;

// A hidden window with a current context and the intro started on it.
struct StartedIntro {
    HeadlessGl gl;
    SaverSettings settings{};
    bool started = false;

    // Returns false, without starting the intro, only when the context cannot be opened. Sound is
    // set to 0 before IntroStartup so start-up runs without audio. The globals point at this
    // object's members, so the object must outlive the intro.
    bool Open() {
        if (!gl.Open(kWidth, kHeight)) return false;
        settings.sound = 0;
        saverSettings = &settings;
        saverWindow = gl.window;
        introHost = {gl.window, false, PresentFrame};
        IntroStartup();
        started = true;
        return true;
    }

    // Only an intro that was started is shut down; the globals are then cleared so nothing points
    // into the destroyed object.
    ~StartedIntro() {
        if (started) IntroShutdown();
        saverWindow = nullptr;
        introHost = {};
        saverSettings = nullptr;
    }
};

const StoredTexture* Stored(int slot) { return GetTexture(&textureStore, slot); }

// What every frame does before its scene.
void BeginFrame() {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    SetPixelProjection();
    glClearColor(0.7f, 0.7f, 0.7f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void EndFrame() {
    // glClear leaves the depth buffer alone while depth writes are masked off. Turning them back
    // on here lets the next BeginFrame clear depth even if a scene left the mask off.
    glDepthMask(GL_TRUE);
    PresentFrame();
}

// The baseline: only BeginFrame's state set-up and clear, then the present.
void NoScene(float) {}

void KnotScene(float t) {
    SetPerspective45();
    glEnable(GL_TEXTURE_2D);
    BindTexture(Stored(introResources.environmentTexture));
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glTranslatef(0.0f, 0.0f, -20.0f);
    // Tumbles up to ±180 degrees about x, with a period of about 31.4 s, and up to ±360 degrees
    // about y, with a period of about 62.8 s.
    glRotatef(180.0f * std::sin(0.2f * t), 1.0f, 0.0f, 0.0f);
    glRotatef(360.0f * std::cos(0.1f * t), 0.0f, 1.0f, 0.0f);
    DrawKnot(1.5f, 5.0f);
    glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
}

void ImageRipple(float t) {
    glBindTexture(GL_TEXTURE_2D, introResources.imageTexture);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    // The null texture keeps the image texture bound above. Rebuild is 1, frequency t and damping
    // 80, drawn in 0.3 grey at alpha 0.3 with no offset.
    DrawRippleGrid({nullptr, 1.0f, 1.0f, 1, t, 80.0f, 0.3f, 0.3f, 0.3f, 0.3f, 0.0f, 0.0f, 0.0f});
}

void SphereChainsScene(float t) {
    SetPerspective45();
    DrawSphereChains(t, 0.1f);
    // A second set of chains, one second behind the first.
    DrawSphereChains(t - 1.0f, 0.1f);
}

void DeformedMeshScene(float t) {
    SetPerspective45();
    glEnable(GL_LIGHTING);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    glEnable(GL_TEXTURE_2D);
    SetPerspective45();
    glTranslatef(0.0f, 0.0f, 2.0f);
    // The mesh is drawn into a 512-pixel square at the lower left. At 640 x 480, CopyToTexture's
    // clear of what lies outside the window gives 512 - 480 = 32 rows and 0 columns of transparent
    // black.
    BeginSquareCapture(45.0f, 512);
    BindTexture(Stored(introResources.environmentTexture));
    DrawDeformedMesh(t, 7, 1.0f, 10);
    const StoredTexture* capture = Stored(introResources.captureTexture);
    CopyToTexture(512, capture, kWidth, kHeight, 0);
    SetPerspective45();
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const float shift = 40.0f * 0.2f;
    // One opaque pass that rebuilds the grid (rebuild 1). It is followed by two half-transparent
    // copies, with rebuild 0, shifted by +8 and -8 along x and blended over it.
    DrawRippleGrid({capture, 1.0f, 1.0f, 1, 2.0f * t, 50.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f});
    DrawRippleGrid({capture, 1.0f, 1.0f, 0, 2.0f * t, 50.0f, 1.0f, 1.0f, 1.0f, 0.5f, shift, 0.0f, 0.0f});
    DrawRippleGrid({capture, 1.0f, 1.0f, 0, 2.0f * t, 50.0f, 1.0f, 1.0f, 1.0f, 0.5f, -shift, 0.0f, 0.0f});
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

template <void (*Scene)(float)>
void SceneFrames(benchmark::State& state) {
    StartedIntro intro;
    if (!intro.Open()) {
        state.SkipWithError("no GL context");
        return;
    }
    // Every run starts at 60 s of scene time.
    float t = 60.0f;
    for (auto _ : state) {
        BeginFrame();
        Scene(t);
        EndFrame();
        t += kFrameSeconds;
    }
    // kIsRate divides the iteration count by the elapsed time, which is wall time because of
    // UseRealTime. The counter is therefore frames presented per second.
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
}

// A fixed 300 frames per scene, timed on the wall clock so that GL and presentation work outside
// this thread's CPU time still counts.
BENCHMARK_TEMPLATE(SceneFrames, NoScene)->Name("ClearAndPresent")->Unit(benchmark::kMillisecond)->Iterations(300)->UseRealTime();
BENCHMARK_TEMPLATE(SceneFrames, KnotScene)->Name("Knot")->Unit(benchmark::kMillisecond)->Iterations(300)->UseRealTime();
BENCHMARK_TEMPLATE(SceneFrames, SphereChainsScene)->Name("SphereChains")->Unit(benchmark::kMillisecond)->Iterations(300)->UseRealTime();
BENCHMARK_TEMPLATE(SceneFrames, DeformedMeshScene)->Name("DeformedMesh")->Unit(benchmark::kMillisecond)->Iterations(300)->UseRealTime();
BENCHMARK_TEMPLATE(SceneFrames, ImageRipple)->Name("Ripple")->Unit(benchmark::kMillisecond)->Iterations(300)->UseRealTime();

}  // namespace
