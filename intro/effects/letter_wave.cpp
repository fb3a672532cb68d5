// Fact lines of outline-font text whose letters swell in one after another
// from left to right, hold trembling in size and shrink away in the same
// order; each line is drawn as five faint texture-tinted copies running
// slightly ahead of each other in the wave.
#include <windows.h>
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>

#include "intro/effects/cameras.h"
#include "intro/effects/effects.h"
#include "intro/effects/glyph_text.h"
#include "intro/intro_resources.h"
#include "intro/random.h"
#include "intro/texture_store.h"
#include "intro/viewport.h"

namespace {

constexpr int kLineBytes = 240;  // with the terminator
constexpr float kLeadSeconds = 0.5f;  // a line is processed this long before T0

constexpr int kInfoCopies = 5;
constexpr float kInfoStretchY = 1.0f;
constexpr float kInfoSpacing = 0.4f;  // of a glyph's advance, between letters
constexpr float kInfoAngle = 0.0f;    // degrees
constexpr float kInfoColour[4] = {0.2f, 0.2f, 0.5f, 0.1f};

// Single precision on purpose: pi/2 is 1.5707963705062866 once widened.
constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;
// The copies share 100 phase units; one unit leads by 0.005 rad, so the
// last of n copies leads the first by 0.5 (n - 1) / n rad.
constexpr float kPhaseUnits = 100.0f;
constexpr double kRadiansPerPhaseUnit = 0.005;
constexpr double kLeastSwell = 0.01;  // smaller letters are not drawn
constexpr double kSwellFloor = 0.2;
constexpr double kSwellScale = 0.8;
constexpr double kRandUnit = 1.0 / 32768.0;

// The line's times relative to T0, and how the wave runs along it.
struct WaveTiming {
    float t;
    float rise, hold, fall;
    float halfRise, halfFall;
    float stepRise, stepFall;  // delay of each letter after the one before
    float phaseStep;           // phase units per copy
};

bool LineProcessed(float t, float t0, float t3) { return t0 - kLeadSeconds <= t && t <= t3; }

WaveTiming MakeWaveTiming(int copies, float t, float t0, float t1, float t2, float t3, int length) {
    WaveTiming w = {};
    w.t = t - t0;
    w.rise = t1 - t0;
    w.hold = t2 - t0;
    const float end = t3 - t0;
    w.halfRise = w.rise * 0.5f;
    w.fall = end - w.hold;
    w.halfFall = w.fall * 0.5f;
    if (length > 0) {
        w.stepRise = w.halfRise / float(length);
        w.stepFall = w.halfFall / float(length);
    }
    if (copies > 0) w.phaseStep = kPhaseUnits / float(copies);
    return w;
}

float CopyPhase(const WaveTiming& w, int copy) { return float(float(copy) * w.phaseStep * kRadiansPerPhaseUnit); }

// Radians: below 0 before the letter starts, pi/2 while it is held, pi once
// it has shrunk away.
float WaveAngle(const WaveTiming& w, int letter) {
    const float u = w.t - float(letter) * w.stepRise;
    const float v = w.t - w.hold - float(letter) * w.stepFall;
    if (u < w.halfRise) return u * kPi / w.rise;
    if (v <= 0.0f) return kHalfPi;
    if (v < w.halfFall) return v * kPi / w.fall + kHalfPi;
    return kPi;
}

// The one decision whether a letter of a copy is drawn; its swell (sin^2 of
// the wave angle) goes to `swell`.
bool LetterDrawn(const WaveTiming& w, float phase, int letter, double* swell) {
    const float g = WaveAngle(w, letter) + phase;
    *swell = (1.0 - std::cos(2.0 * double(g))) * 0.5;
    return !(g < 0.0f || g > kPi || *swell < kLeastSwell);
}

int ClampLength(int length) { return std::clamp(length, 0, kLineBytes - 1); }

float Advance(const OutlineFont* font, char character, float spacing) {
    return (spacing + 1.0f) * font->metrics[character - kFirstGlyph].gmfCellIncX;
}

// Eye planes s = scale x, t = scale y, given under an identity modelview.
void SetWindowPixelPlanes(float scale) {
    const GLfloat sPlane[4] = {scale, 0.0f, 0.0f, 0.0f};
    const GLfloat tPlane[4] = {0.0f, scale, 0.0f, 0.0f};
    glPushMatrix();
    glLoadIdentity();
    glTexGenfv(GL_S, GL_EYE_PLANE, sPlane);
    glTexGenfv(GL_T, GL_EYE_PLANE, tPlane);
    glPopMatrix();
}

}  // namespace

int CountWaveLetters(int copies, float t, float t0, float t1, float t2, float t3, int length) {
    if (!LineProcessed(t, t0, t3) || copies < 1) return 0;
    length = ClampLength(length);
    const WaveTiming w = MakeWaveTiming(copies, t, t0, t1, t2, t3, length);
    int drawn = 0;
    for (int copy = 0; copy < copies; ++copy) {
        const float phase = CopyPhase(w, copy);
        for (int letter = 0; letter < length; ++letter) {
            double swell = 0.0;
            if (LetterDrawn(w, phase, letter, &swell)) ++drawn;
        }
    }
    return drawn;
}

void DrawWaveLetter(const OutlineFont* font, char character, float scaleX, float scaleY, float angle, float spacing) {
    if (font == nullptr || !HasGlyph(character)) return;
    const auto glyph = static_cast<signed char>(character - kFirstGlyph);
    const GLYPHMETRICSFLOAT& metrics = font->metrics[glyph];
    const float halfAdvance = metrics.gmfCellIncX * 0.5f;
    const float halfHeight = metrics.gmfBlackBoxY * 0.5f;
    glPushMatrix();
    glTranslatef(halfAdvance, halfHeight, 0.0f);
    glRotatef(angle, 0.0f, 0.0f, 1.0f);
    glScalef(scaleX, scaleY, 1.0f);
    glTranslatef(-halfAdvance, -halfHeight, 0.0f);
    glCallList(font->listBase + GLuint(glyph));
    glPopMatrix();
    // The letter's own scale never moves the next one.
    glTranslatef((spacing + 1.0f) * metrics.gmfCellIncX, 0.0f, 0.0f);
}

void DrawLetterWave(const OutlineFont* font, int copies, float t, float t0, float t1, float t2, float t3, float x,
                    float y, float size, float stretchY, float spacing, float angle, const char* format, ...) {
    if (!LineProcessed(t, t0, t3) || format == nullptr) return;
    char line[kLineBytes];
    va_list arguments;
    va_start(arguments, format);
    const int length = FormatGlyphText(line, kLineBytes, format, arguments);
    va_end(arguments);
    if (font == nullptr) {
        // Nothing to show, but the generator moves on as if the letters were drawn.
        for (int n = CountWaveLetters(copies, t, t0, t1, t2, t3, length); n > 0; --n) {
            Rand();
            Rand();
        }
        return;
    }
    const WaveTiming w = MakeWaveTiming(copies, t, t0, t1, t2, t3, length);

    float width = 0.0f;
    float top = 0.0f;  // font units above the baseline
    for (int i = 0; i < length; ++i) {
        width += Advance(font, line[i], spacing);
        top = std::max(top, font->metrics[line[i] - kFirstGlyph].gmfBlackBoxY);
    }
    const float x0 = x - width * size * 0.5f;
    const float y0 = y + top * size * 0.5f;

    if (copies < 1) return;
    for (int copy = 0; copy < copies; ++copy) {
        const float phase = CopyPhase(w, copy);
        glPushMatrix();
        glLoadIdentity();
        glTranslatef(x0, y0, 0.0f);
        glScalef(size, -size, 1.0f);  // font y up, window y down
        for (int letter = 0; letter < length; ++letter) {
            double swell = 0.0;
            if (!LetterDrawn(w, phase, letter, &swell)) {
                glTranslatef(Advance(font, line[letter], spacing), 0.0f, 0.0f);
                continue;
            }
            const int r1 = Rand();
            const int r2 = Rand();
            const double trembleY = double(r1) * kRandUnit + 1.0;
            const double trembleX = double(r2) * kRandUnit + 1.0;
            const auto scaleY = float(trembleY * stretchY * (swell + kSwellFloor) * kSwellScale);
            const auto scaleX = float(trembleX * (swell + kSwellFloor) * kSwellScale);
            DrawWaveLetter(font, line[letter], scaleX, scaleY, angle, spacing);
        }
        glPopMatrix();
    }
}

void DrawInfoLine(float t, float t0, float t1, float t2, float t3, float x, float y, float size, const char* text) {
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
    SetPixelProjection();
    BindTexture(GetTexture(&textureStore, introResources.environmentTexture));
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    // s and t follow the window pixels, as the default eye planes make them at
    // 640 x 480: the repeating texture is then sampled at the same place in
    // every pixel, whatever the resolution, and shows no finer pattern.
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
    SetWindowPixelPlanes(PictureScale(ViewportSize));
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glDisable(GL_LIGHTING);
    glColor4f(kInfoColour[0], kInfoColour[1], kInfoColour[2], kInfoColour[3]);
    // The text is printed, never read as a format.
    DrawLetterWave(introResources.font, kInfoCopies, t, t0, t1, t2, t3, x, y, size, kInfoStretchY, kInfoSpacing,
                   kInfoAngle, text == nullptr ? nullptr : "%s", text);
    SetWindowPixelPlanes(1.0f);  // the defaults again
    // Texture-coordinate generation stays on: what follows switches it as it needs.
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
}
