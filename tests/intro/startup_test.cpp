#include "gl_fixture.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include "intro/beat_clock.h"
#include "intro/effects/glow_sphere.h"
#include "intro/intro.h"
#include "intro/intro_resources.h"
#include "intro/mesh.h"
#include "intro/noise.h"
#include "intro/random.h"
#include "intro/texture_store.h"
#include "audio/intro_clock.h"
#include "music/mixer/output_ring.h"
#include "shell/saver_window.h"
#include "shell/settings.h"
#include "texel_hash.h"

namespace {

constexpr WORD kNoSuchSong = 4321;  // no resource of the program has this id
constexpr auto kCounterTicks = std::chrono::milliseconds(5);

// Start-up and shutdown on the fixture's window, as the saver window runs them.
class StartupTest : public GlTest {
protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        GlTest::SetUp();
        saverWindow = window;
        introHost = {window, false, PresentFrame};
        saverSettings = &settings;
        musicPlaying = true;
    }
    void TearDown() override {
        saverWindow = nullptr;
        introHost = {};
        saverSettings = nullptr;
        musicPlaying = true;
        GlTest::TearDown();
    }

    void ExpectResourcesBuilt() {
        const IntroResources& r = introResources;
        EXPECT_EQ(r.deviceContext, GetDC(window));
        ASSERT_NE(r.font, nullptr);
        for (int code = kFirstGlyph; code < kFirstGlyph + kGlyphCount; ++code) {
            EXPECT_TRUE(glIsList(r.font->listBase + code - kFirstGlyph)) << code;
        }
        EXPECT_GT(r.font->metrics['W' - kFirstGlyph].gmfCellIncX, 0.0f);
        EXPECT_NE(r.sphereQuadric, nullptr);
        struct Slot {
            int slot;
            int size;
        };
        for (Slot s : {Slot{r.domeTexture, 128}, Slot{r.environmentTexture, 128}, Slot{r.captureTexture, 256}}) {
            const StoredTexture* texture = GetTexture(&textureStore, s.slot);
            ASSERT_NE(texture, nullptr);
            EXPECT_EQ(texture->size, s.size);
            EXPECT_TRUE(texture->hasGlName);
            EXPECT_TRUE(glIsTexture(texture->glName));
        }
        const StoredTexture* work = GetTexture(&textureStore, r.workTexture);
        ASSERT_NE(work, nullptr);
        EXPECT_FALSE(work->hasGlName) << "the work slot is never drawn";
        EXPECT_TRUE(glIsTexture(r.imageTexture));
        EXPECT_NE(morphMesh.positions, nullptr);
        EXPECT_NE(flareTable.quadric, nullptr);
        EXPECT_GT(timerFrequency, 0);
        EXPECT_EQ(glGetError(), GL_NO_ERROR);
    }

    void ExpectReleased() {
        EXPECT_EQ(introResources.sphereQuadric, nullptr);
        EXPECT_EQ(introResources.font, nullptr);
        EXPECT_EQ(morphMesh.positions, nullptr);
        EXPECT_EQ(flareTable.quadric, nullptr);
        EXPECT_EQ(textureStore.count, 0u);
        EXPECT_EQ(audioOut.device, nullptr);
    }

    // Two frames on the real performance counter, the music off: the second
    // shows the counter time the first left, and that time grows.
    static void ExpectFramesFollowTheCounter() {
        beatClock = BeatClock{};
        clockOffset = 0.0f;
        counterTime = 0.0f;
        IntroFrame();
        EXPECT_EQ(frameTime, 0.0f);
        const float left = counterTime;
        EXPECT_GT(left, 0.0f);
        std::this_thread::sleep_for(kCounterTicks);
        IntroFrame();
        EXPECT_EQ(frameTime, left) << "one frame late, as the sequencer writes it after the read";
        EXPECT_GT(counterTime, left);
    }

    SaverSettings settings;
};

TEST_F(StartupTest, BuildsEverythingAndReleasesIt) {
    for (DWORD sound : {0u, 1u}) {
        SCOPED_TRACE(sound);
        settings.sound = sound;
        introHost.sound = sound != 0;
        musicPlaying = true;
        IntroStartup();
        ExpectResourcesBuilt();
        EXPECT_EQ(musicPlaying, sound != 0) << "the dummy audio driver opens";
        EXPECT_EQ(introMusic, sound != 0 ? IntroMusic::Playing : IntroMusic::Off);
        EXPECT_EQ(audioOut.device != nullptr, sound != 0);

        // The fixed state the scenes rely on.
        EXPECT_TRUE(Enabled(GL_DEPTH_TEST));
        EXPECT_TRUE(Enabled(GL_COLOR_MATERIAL));
        EXPECT_FALSE(Enabled(GL_CULL_FACE));
        GLint depthFunction = 0;
        glGetIntegerv(GL_DEPTH_FUNC, &depthFunction);
        EXPECT_EQ(depthFunction, GL_LEQUAL);

        IntroShutdown();
        ExpectReleased();
    }
}

TEST_F(StartupTest, AudioDeviceThatCannotOpenLeavesTheIntroSilent) {
    const char* driver = getenv("SDL_AUDIODRIVER");
    const std::string saved = driver != nullptr ? driver : "";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    settings.sound = 1;
    introHost.sound = true;
    IntroStartup();
    EXPECT_FALSE(musicPlaying);
    EXPECT_EQ(introMusic, IntroMusic::NoDevice);
    ExpectResourcesBuilt();
    IntroShutdown();
    ExpectReleased();
    setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
}

// The device opens, the song does not load: silent, on the counter clock,
// and the device opened is closed again at shutdown.
TEST_F(StartupTest, ASongThatDoesNotLoadLeavesTheIntroSilentAndTheDeviceIsClosed) {
    settings.sound = 1;
    introHost.sound = true;
    introHost.songResource = kNoSuchSong;
    IntroStartup();
    EXPECT_FALSE(musicPlaying);
    EXPECT_EQ(introMusic, IntroMusic::NoSong);
    EXPECT_NE(audioOut.device, nullptr);
    counterTime = 1.25f;
    clockOffset = 0.25f;
    EXPECT_EQ(IntroClock(), 1.0f);
    ExpectFramesFollowTheCounter();
    IntroShutdown();
    ExpectReleased();
}

// With "Sound" off nothing but the performance counter moves the intro: if
// its reading stopped, the saver would stand still on its first frame.
TEST_F(StartupTest, WithoutMusicTheFramesFollowThePerformanceCounter) {
    introHost.sound = false;
    IntroStartup();
    ExpectFramesFollowTheCounter();
    IntroShutdown();
}

// The start-up's own draws from the random generator, in its order: the cell
// textures continue the noise tables' sequence, then the flare table reseeds
// with 1975 and takes its 320 draws, and nothing draws after it. A draw moved
// or added anywhere in the start-up changes one of these.
TEST_F(StartupTest, RandomDrawsFollowTheStartUpOrder) {
    Srand(1975);
    for (int i = 0; i < 320; ++i) Rand();
    const int afterFlares = Rand();
    introHost.sound = false;
    BuildNoiseTables();
    IntroStartup();
    EXPECT_EQ(Rand(), afterFlares);
    EXPECT_EQ(TexelHash(GetTexture(&textureStore, introResources.domeTexture)), kDomeTexelHash);
    EXPECT_EQ(TexelHash(GetTexture(&textureStore, introResources.environmentTexture)), kEnvironmentTexelHash);
    IntroShutdown();
}

// The window is black from the start-up's own swap on, before any frame.
TEST_F(StartupTest, FirstPictureIsBlack) {
    introHost.sound = false;
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    IntroStartup();
    glReadBuffer(GL_FRONT);
    const RgbaPixel pixel = PixelAt(kTestWidth / 2, kTestHeight / 2);
    glReadBuffer(GL_BACK);
    EXPECT_EQ(pixel.r + pixel.g + pixel.b, 0);
    IntroShutdown();
}

}  // namespace
