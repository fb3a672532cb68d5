// The fixture's window with the intro started on it, silently, as the saver
// window starts it: the real font, quadric and textures for the effects.
#pragma once

#include "gl_fixture.h"

#include <cstdlib>

#include "intro/intro.h"
#include "intro/intro_resources.h"
#include "audio/intro_clock.h"
#include "shell/saver_window.h"
#include "shell/settings.h"

class StartedIntroTest : public GlTest {
protected:
    // setenv's last argument 0 keeps any driver already chosen. If the base set-up fails fatally,
    // the method returns before IntroStartup, and `started` stays false, so TearDown skips
    // IntroShutdown.
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        GlTest::SetUp();
        if (HasFatalFailure()) return;
        saverWindow = window;
        introHost = {window, false, PresentFrame};
        // saverSettings points at this fixture's own member, which lives until TearDown clears the
        // pointer.
        settings.sound = 0;
        saverSettings = &settings;
        IntroStartup();
        started = true;
        ASSERT_NE(introResources.font, nullptr);
    }
    void TearDown() override {
        if (started) IntroShutdown();
        saverWindow = nullptr;
        introHost = {};
        saverSettings = nullptr;
        // TearDown clears the globals that SetUp wrote and sets musicPlaying back to true,
        // whatever the start-up left in it.
        musicPlaying = true;
        GlTest::TearDown();
    }

    // A black window with nothing in the way of flat overlays.
    static void ClearToBlack() {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    static void ExpectBlendFunction(GLenum source, GLenum destination) {
        GLint s = 0, d = 0;
        glGetIntegerv(GL_BLEND_SRC, &s);
        glGetIntegerv(GL_BLEND_DST, &d);
        EXPECT_EQ(s, GLint(source));
        EXPECT_EQ(d, GLint(destination));
    }

    static void ExpectColour(float r, float g, float b, float a) {
        GLfloat colour[4] = {};
        glGetFloatv(GL_CURRENT_COLOR, colour);
        EXPECT_FLOAT_EQ(colour[0], r);
        EXPECT_FLOAT_EQ(colour[1], g);
        EXPECT_FLOAT_EQ(colour[2], b);
        EXPECT_FLOAT_EQ(colour[3], a);
    }

    static void ExpectModelviewIdentity() {
        GLint mode = 0;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        EXPECT_EQ(mode, GL_MODELVIEW);
        GLfloat m[16] = {};
        glGetFloatv(GL_MODELVIEW_MATRIX, m);
        // In the column-major 4 x 4 matrix, indices 0, 5, 10 and 15 form the diagonal, and i % 5
        // == 0 picks exactly those.
        for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(m[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
    }

    static GLint BoundTexture() {
        GLint name = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
        return name;
    }

    SaverSettings settings{};
    // This flag is set only after IntroStartup returns, so a failed set-up is never shut down.
    bool started = false;
};
