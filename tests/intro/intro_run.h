// Runs the real intro headless on a clock the test sets: frame n shows intro
// time n / fps, as the capture tool drives it.
#pragma once

#include "gl_fixture.h"

#include "png_file.h"

class IntroRunTest : public GlTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the intro afresh (textures, mesh, flares, beat clock at zero).
    void StartIntro();
    void StopIntro();
    // Frame n: drawn, or only stepped.
    void DrawFrame(int n, int fps);
    void StepFrame(int n, int fps);
    RgbImage ReadImage() const;

    bool started = false;
};
