// Start-up and shutdown of the intro: the font, the fixed GL state, the
// shared quadric, the textures, the mesh, the flares, the music and the
// timer base, in this order (the order fixes the random pictures).
#include "intro.h"

#include <windows.h>
#include <GL/gl.h>
#include <GL/glu.h>

#include <new>

#include "audio/audio_device.h"
#include "audio/intro_clock.h"
#include "call_counts.h"
#include "effects/cameras.h"
#include "effects/glow_sphere.h"
#include "intro_resources.h"
#include "intro_textures.h"
#include "mesh.h"
#include "music/loader/player.h"
#include "music/loader/resource_stream.h"
#include "music/mixer/output_ring.h"
#include "process_start.h"
#include "texture_store.h"

IntroHost introHost;
IntroMusic introMusic = IntroMusic::Off;
IntroCallCounts introCallCounts;
IntroResources introResources;
std::int64_t timerBase = 0;
std::int64_t timerFrequency = 0;

namespace {

constexpr int kMusicRate = 44100;  // frames per second
constexpr int kFontHeight = 12;
constexpr float kFontDeviation = 0.015f;  // em units
constexpr float kFontExtrusion = 0.0f;    // flat glyphs

XmPlayer* introPlayer = nullptr;

bool SoundOn() { return introHost.sound; }

// Without the font record the text effects draw nothing.
OutlineFont* BuildOutlineFont(HDC dc) {
    auto* font = new (std::nothrow) OutlineFont{};
    if (font == nullptr) return nullptr;
    HFONT gdiFont = CreateFontA(kFontHeight, 0, 0, 0, FW_HEAVY, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_TT_PRECIS,
                                CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "Impact");
    SelectObject(dc, gdiFont);
    font->listBase = glGenLists(kGlyphCount);
    wglUseFontOutlinesA(dc, kFirstGlyph, kGlyphCount, font->listBase, kFontDeviation, kFontExtrusion,
                        WGL_FONT_POLYGONS, font->metrics);
    DeleteObject(gdiFont);
    return font;
}

void SetFixedGlState() {
    glClearColor(0.0f, 0.0f, 0.0f, 0.5f);
    glClearDepth(1.0);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_DEPTH_TEST);
    glShadeModel(GL_SMOOTH);
    glDisable(GL_CULL_FACE);
    glEnable(GL_COLOR_MATERIAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_FASTEST);
    if (glGetError() != GL_NO_ERROR) PostQuitMessage(-1);
}

GLUquadric* MakeSphereQuadric() {
    GLUquadric* quadric = gluNewQuadric();
    if (quadric != nullptr) {
        gluQuadricNormals(quadric, GLU_SMOOTH);
        gluQuadricTexture(quadric, GL_TRUE);
    }
    return quadric;
}

// Any failure leaves the intro silent, on the performance-counter clock.
IntroMusic StartMusic() {
    if (!SoundOn()) {
        musicPlaying = false;
        return IntroMusic::Off;
    }
    RegisterResourceStream();
    if (!OpenAudioDevice(kMusicRate)) {
        musicPlaying = false;
        return IntroMusic::NoDevice;
    }
    if (musicPlaying) introPlayer = CreatePlayer(MAKEINTRESOURCEA(introHost.songResource), nullptr);
    if (introPlayer == nullptr || (musicPlaying && !StartPlayback(introPlayer))) {
        musicPlaying = false;
        return IntroMusic::NoSong;
    }
    return musicPlaying ? IntroMusic::Playing : IntroMusic::Off;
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
    PrepareIntroProcess();
    introResources.deviceContext = GetDC(introHost.window);
    introResources.font = BuildOutlineFont(introResources.deviceContext);
    SetFixedGlState();
    introResources.captureLimits = ReadCaptureLimits();
    glClear(GL_COLOR_BUFFER_BIT);
    if (introHost.presentFrame != nullptr) introHost.presentFrame();
    introResources.sphereQuadric = MakeSphereQuadric();
    BuildIntroTextures(&introResources, true);
    CreateMorphMesh(&morphMesh);
    InitFlares();
    introResources.imageTexture = CreateImageTexture();
    introMusic = StartMusic();
    TakeTimerBase();
}

void IntroShutdown() {
    ++introCallCounts.shutdowns;
    if (introResources.sphereQuadric != nullptr) gluDeleteQuadric(introResources.sphereQuadric);
    introResources.sphereQuadric = nullptr;
    StopMusic();
    FreeMorphMesh(&morphMesh);
    FreeFlares();
    // The context is still current: its textures and glyph lists go now
    // rather than after it has gone, so a second saver window in the same
    // process starts from an empty store.
    ReleaseTextures(&textureStore);
    if (introResources.imageTexture != 0) glDeleteTextures(1, &introResources.imageTexture);
    if (introResources.font != nullptr) {
        glDeleteLists(introResources.font->listBase, kGlyphCount);
        delete introResources.font;
    }
    introResources = IntroResources{};
}
