// Runs the real intro headless on a clock the test sets: frame n shows intro
// time n / fps, as the capture tool drives it.
#pragma once

#include "gl_fixture.h"

#include "png_file.h"

// Each pixel the mean of a factor x factor block.
RgbImage Shrink(const RgbImage& full, int factor);

// Two pictures of one size: the mean difference per channel (0..255) and
// the share of pixels with a channel more than pixelTolerance off.
struct ImageDifference {
    double mean;
    double differingShare;
};
ImageDifference CompareImages(const RgbImage& a, const RgbImage& b, int pixelTolerance);

class IntroRunTest : public GlTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The intro stopped and the window made again at another size.
    void ReopenAt(WindowSize windowSize);
    // Starts the intro afresh (textures, mesh, flares, beat clock at zero).
    void StartIntro();
    void StopIntro();
    // Frame n: drawn, or only stepped.
    void DrawFrame(int n, int fps);
    void StepFrame(int n, int fps);
    RgbImage ReadImage() const;
    // The intro started afresh and drawn up to the moment kept for each
    // scene (4.2 s in, a fifth of a beat after a beat; 1.2 s in for the
    // fact scenes), at 10 frames per second; the window's picture.
    RgbImage DrawSceneMoment(int scene);

    bool started = false;
};
