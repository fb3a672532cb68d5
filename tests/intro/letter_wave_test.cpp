#include "started_intro.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "intro/effects/cameras.h"
#include "intro/effects/effects.h"
#include "intro/random.h"
#include "intro/texture_store.h"

namespace {

constexpr int kCopies = 5;
constexpr unsigned kSeed = 4242;

float Below(float t) { return std::nextafter(t, -1e9f); }
float Above(float t) { return std::nextafter(t, 1e9f); }

// How many Rand() draws `draw` takes, found by where the sequence resumes.
int DrawsTaken(const std::function<void()>& draw) {
    constexpr int kProbe = 4;
    constexpr int kLimit = 4000;
    Srand(kSeed);
    draw();
    int after[kProbe];
    for (int& value : after) value = Rand();
    Srand(kSeed);
    std::vector<int> sequence(kLimit + kProbe);
    for (int& value : sequence) value = Rand();
    for (int n = 0; n < kLimit; ++n) {
        if (std::equal(after, after + kProbe, sequence.begin() + n)) return n;
    }
    return -1;
}

class LetterWaveTest : public StartedIntroTest {
protected:
    void SetUp() override {
        StartedIntroTest::SetUp();
        if (HasFatalFailure()) return;
        ClearToBlack();
        SetPixelProjection();
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
        glColor4f(1, 1, 1, 1);
    }

    static float Advance(char c) { return introResources.font->metrics[c - kFirstGlyph].gmfCellIncX; }

    // Lit columns of the window, as runs [first, last] from left to right.
    static std::vector<std::pair<int, int>> LitColumnRuns() {
        const std::vector<RgbaPixel> frame = ReadFrame();
        std::vector<bool> lit(kTestWidth, false);
        for (int i = 0; i < kTestWidth * kTestHeight; ++i) {
            if (frame[i].r > 128) lit[i % kTestWidth] = true;
        }
        std::vector<std::pair<int, int>> runs;
        for (int x = 0; x < kTestWidth; ++x) {
            if (!lit[x]) continue;
            if (runs.empty() || runs.back().second != x - 1) runs.push_back({x, x});
            runs.back().second = x;
        }
        return runs;
    }
};

struct LineCase {
    const char* name;
    float t, t0, t1, t2, t3;
    std::string text;
    int length;   // after characters without a glyph are dropped
    int letters;  // drawn over all five copies
};

// The line is processed from T0 - 0.5 to T3. Where it opens, a slow swell
// (rise 8 s) lets the leading copies 3 and 4 show the first letter already;
// at its end a line still held (T2 after T3) shows everything, then nothing.
TEST_F(LetterWaveTest, LettersDrawnFollowTheWaveAndTheWindow) {
    const LineCase cases[] = {
        {"before the window", Below(9.5f), 10, 18, 30, 40, "ABCD", 4, 0},
        {"window opens", 9.5f, 10, 18, 30, 40, "ABCD", 4, 2},
        {"held at the end", 20.0f, 10, 12, 50, 20, "ABCD", 4, 20},
        {"after the end", Above(20.0f), 10, 12, 50, 20, "ABCD", 4, 0},
        {"mid-hold", 13.0f, 10, 12, 14, 16, "ABCD", 4, 20},
        {"swelling in, letter by letter", 10.4f, 10, 12, 14, 16, "ABCD", 4, 5 + 5 + 2},
        {"empty line", 13.0f, 10, 12, 14, 16, "", 0, 0},
        {"characters without a glyph take nothing", 13.0f, 10, 12, 14, 16, "\x01" "A\x80" "B\x7f\n", 3, 15},
        {"an over-long line is cut", 13.0f, 10, 12, 14, 16, std::string(300, 'A'), 239, 239 * kCopies},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CountWaveLetters(kCopies, c.t, c.t0, c.t1, c.t2, c.t3, c.length), c.letters);
        const auto draw = [&] {
            DrawLetterWave(introResources.font, kCopies, c.t, c.t0, c.t1, c.t2, c.t3, 320, 240, 20, 1.0f, 0.4f, 0.0f,
                           "%s", c.text.c_str());
        };
        EXPECT_EQ(DrawsTaken(draw), 2 * c.letters);
        // Without a font nothing is drawn, but the generator moves on alike.
        OutlineFont* font = introResources.font;
        introResources.font = nullptr;
        EXPECT_EQ(DrawsTaken([&] { DrawInfoLine(c.t, c.t0, c.t1, c.t2, c.t3, 320, 240, 20, c.text.c_str()); }),
                  2 * c.letters);
        introResources.font = font;
    }
}

// A one-letter line shrinking away (g of copy 0 = pi - d): copy j runs 0.1 j
// rad ahead, so copy 4 is gone 0.4 rad before copy 0. A copy goes once past
// pi, or within 0.1 rad of it (sin^2 below 0.01).
TEST_F(LetterWaveTest, LeadingCopiesShrinkAwayFirst) {
    struct Case {
        float d;  // radians before copy 0 reaches pi
        int copiesDrawn;
    };
    for (Case c : {Case{0.55f, 5}, Case{0.45f, 4}, Case{0.35f, 3}, Case{0.25f, 2}, Case{0.15f, 1}, Case{0.05f, 0}}) {
        const float t = 3.0f - 2.0f * c.d / 3.1415927f;  // hold 2 s, fall 2 s
        EXPECT_EQ(CountWaveLetters(kCopies, t, 0, 1, 2, 4, 1), c.copiesDrawn) << c.d;
        EXPECT_EQ(DrawsTaken([&] {
                      DrawLetterWave(introResources.font, kCopies, t, 0, 1, 2, 4, 320, 240, 20, 1, 0.4f, 0, "I");
                  }),
                  2 * c.copiesDrawn)
            << c.d;
    }
}

TEST_F(LetterWaveTest, LetterScaleNeverMovesTheNextLetter) {
    struct Case {
        char character;
        float scaleX, scaleY, angle, spacing;
        float advances;  // of the character, expected on the modelview
    };
    const Case cases[] = {
        {'W', 1.0f, 1.0f, 0.0f, 0.4f, 1.4f},
        {'W', 1.9f, 0.2f, 30.0f, 0.4f, 1.4f},
        {'i', 0.1f, 3.0f, -90.0f, 0.0f, 1.0f},
        {'\x05', 2.0f, 2.0f, 0.0f, 0.4f, 0.0f},  // no glyph: nothing at all
    };
    for (const Case& c : cases) {
        glLoadIdentity();
        DrawWaveLetter(introResources.font, c.character, c.scaleX, c.scaleY, c.angle, c.spacing);
        GLfloat m[16] = {};
        glGetFloatv(GL_MODELVIEW_MATRIX, m);
        const float expected = c.character == '\x05' ? 0.0f : c.advances * Advance(c.character);
        EXPECT_FLOAT_EQ(m[12], expected) << int(c.character);
        for (int i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(m[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
    }
}

// The right letter of "II" stands where it stood while both were held, once
// the left one has shrunk away and is skipped, and whatever the trembling.
TEST_F(LetterWaveTest, LettersStandAtTheirUnscaledPlaces) {
    const auto rightLetterCentre = [&](float t, unsigned seed) {
        ClearToBlack();
        Srand(seed);
        DrawLetterWave(introResources.font, 1, t, 0, 1, 2, 4, 320, 240, 100, 1, 0.4f, 0, "II");
        const auto runs = LitColumnRuns();
        return runs.empty() ? -1.0f : 0.5f * float(runs.back().first + runs.back().second);
    };
    ClearToBlack();
    DrawLetterWave(introResources.font, 1, 1.5f, 0, 1, 2, 4, 320, 240, 100, 1, 0.4f, 0, "II");
    ASSERT_EQ(LitColumnRuns().size(), 2u) << "both letters held";
    const float held = rightLetterCentre(1.5f, 1);
    EXPECT_NEAR(rightLetterCentre(1.5f, 99), held, 1.5f);
    ClearToBlack();
    DrawLetterWave(introResources.font, 1, 3.2f, 0, 1, 2, 4, 320, 240, 100, 1, 0.4f, 0, "II");
    ASSERT_EQ(LitColumnRuns().size(), 1u) << "the left letter has gone";
    EXPECT_NEAR(rightLetterCentre(3.2f, 1), held, 1.5f);
}

TEST_F(LetterWaveTest, EmptyOrAbsentLineDrawsNothingAndKeepsTheMatrix) {
    glLoadIdentity();
    glTranslatef(5.0f, 6.0f, 0.0f);
    GLfloat before[16] = {};
    glGetFloatv(GL_MODELVIEW_MATRIX, before);
    DrawLetterWave(introResources.font, kCopies, 13, 10, 12, 14, 16, 320, 240, 50, 1, 0.4f, 0, "");
    DrawLetterWave(introResources.font, kCopies, 13, 10, 12, 14, 16, 320, 240, 50, 1, 0.4f, 0, nullptr);
    DrawInfoLine(13, 10, 12, 14, 16, 320, 240, 50, nullptr);
    SetPixelProjection();
    glTranslatef(5.0f, 6.0f, 0.0f);
    DrawLetterWave(introResources.font, kCopies, 13, 10, 12, 14, 16, 320, 240, 50, 1, 0.4f, 0, "");
    GLfloat after[16] = {};
    glGetFloatv(GL_MODELVIEW_MATRIX, after);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(after[i], before[i]) << i;
    GLint depth = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 1);
    EXPECT_TRUE(LitColumnRuns().empty());
    // A full line does draw, and still leaves the matrix as it found it.
    glColor4f(1, 1, 1, 1);  // the info line left its faint colour
    DrawLetterWave(introResources.font, kCopies, 13, 10, 12, 14, 16, 320, 240, 50, 1, 0.4f, 0, "TORESA");
    glGetFloatv(GL_MODELVIEW_MATRIX, after);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(after[i], before[i]) << i;
    EXPECT_FALSE(LitColumnRuns().empty());
}

TEST_F(LetterWaveTest, InfoLineLeavesTextureGenerationOnAndBlendingOff) {
    glBlendFunc(GL_ONE, GL_ONE);
    glEnable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_GEN_S);
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    SetPerspective45();
    DrawInfoLine(13, 10, 12, 14, 16, 290, 100, 50, "T O R E S A");
    EXPECT_FALSE(Enabled(GL_BLEND));
    EXPECT_FALSE(Enabled(GL_TEXTURE_2D));
    EXPECT_FALSE(Enabled(GL_LIGHTING));
    EXPECT_TRUE(Enabled(GL_TEXTURE_GEN_S));
    EXPECT_TRUE(Enabled(GL_TEXTURE_GEN_T));
    for (GLenum coordinate : {GL_S, GL_T}) {
        GLint mode = 0;
        glGetTexGeniv(coordinate, GL_TEXTURE_GEN_MODE, &mode);
        EXPECT_EQ(mode, GL_EYE_LINEAR);
    }
    ExpectBlendFunction(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    ExpectColour(0.2f, 0.2f, 0.5f, 0.1f);
    EXPECT_EQ(BoundTexture(), GLint(GetTexture(&textureStore, introResources.environmentTexture)->glName));
    ExpectModelviewIdentity();
    GLfloat projection[16] = {};
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    EXPECT_FLOAT_EQ(projection[0], 2.0f / kTestWidth) << "pixel projection";
    EXPECT_FLOAT_EQ(projection[5], -2.0f / kTestHeight);
    EXPECT_EQ(glGetError(), GL_NO_ERROR);
}

}  // namespace
