#include "gl_fixture.h"

#include <cstdlib>

#include "intro/effects/glow_sphere.h"
#include "intro/intro.h"
#include "intro/intro_resources.h"
#include "intro/mesh.h"
#include "intro/texture_store.h"
#include "audio/intro_clock.h"
#include "music/mixer/output_ring.h"
#include "shell/saver_window.h"
#include "shell/settings.h"

namespace {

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
    ExpectResourcesBuilt();
    IntroShutdown();
    ExpectReleased();
    setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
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
