/*
 * Checks how the intro's title lines are drawn and how outline text is laid out. DrawAndFindEdges
 * clears the frame, sets the time since the beat, draws one scene's titles and reads the pixels
 * back. It then finds the leftmost lit column of each half, so each jolt is measured against a
 * scene drawn at rest. Every test leaves the shared beatClock and frameTime globals to TearDown,
 * which resets them. Other tests read the GL state and matrices back after drawing.
 */
#include "started_intro.h"

#include <cmath>
#include <string>

#include "intro/beat_clock.h"
#include "intro/effects/cameras.h"
#include "intro/effects/effects.h"

namespace {

// 0.03 model units at distance 1.5 through the 45-degree camera, in pixels.
const float kFullJoltPixels =
    0.03f / 1.5f / float(std::tan(22.5 * M_PI / 180.0)) * 0.5f * float(kTestHeight);

class TitlesTest : public StartedIntroTest {
protected:
    // Resets the beat globals written by SetTimeSinceBeat before the base teardown, so no case
    // inherits another's clock.
    void TearDown() override {
        beatClock = BeatClock{};
        frameTime = 0.0f;
        StartedIntroTest::TearDown();
    }

    // Puts the last beat at time zero and the frame clock at `seconds`, so the drawing sees
    // exactly that much time since the beat.
    static void SetTimeSinceBeat(float seconds) {
        beatClock.lastBeatTime = 0.0f;
        frameTime = seconds;
    }

    // Leftmost lit column of the event line (upper half) and of the group
    // line (lower half); the black shadows do not show on black.
    struct LineEdges {
        // -1 until a lit pixel is found in that half.
        int event = -1;
        int group = -1;
    };
    static LineEdges DrawAndFindEdges(int scene, float sinceBeat) {
        ClearToBlack();
        SetTimeSinceBeat(sinceBeat);
        DrawTitles(scene);
        const std::vector<RgbaPixel> frame = ReadFrame();  // bottom row first
        LineEdges edges;
        for (int row = 0; row < kTestHeight; ++row) {
            // Rows come bottom first, so rows from the middle up belong to the upper event line.
            int& edge = row >= kTestHeight / 2 ? edges.event : edges.group;
            for (int x = 0; x < kTestWidth; ++x) {
                if (frame[row * kTestWidth + x].r > 128) {
                    // Only the first lit pixel of a row matters; the smallest x over all rows of
                    // the half is kept.
                    if (edge < 0 || x < edge) edge = x;
                    break;
                }
            }
        }
        return edges;
    }

    // GL matrices are column-major, so element 12 is the x translation.
    static float ModelviewShiftX() {
        GLfloat m[16] = {};
        glGetFloatv(GL_MODELVIEW_MATRIX, m);
        return m[12];
    }
};

TEST_F(TitlesTest, OnlyScenesTwoAndThreeJoltOnTheBeat) {
    // Scene 1 at 0.2 s is a rest pose and serves as the baseline for every case.
    const LineEdges rest = DrawAndFindEdges(1, 0.2f);
    ASSERT_GE(rest.event, 0);
    ASSERT_GE(rest.group, 0);
    EXPECT_LT(rest.event, rest.group) << "the event line starts further left";
    struct Case {
        int scene;
        float sinceBeat;
        float eventShift, groupShift;  // pixels to the right
    };
    // Scene 2 moves the event line right and scene 3 moves the group line left. At 0.045 s the
    // shift is half, and by 0.09 s it is none, so the jolt fades linearly over 0.09 s.
    const Case cases[] = {
        {0, 0.0f, 0, 0},
        {1, 0.0f, 0, 0},
        {2, 0.0f, kFullJoltPixels, 0},
        {2, 0.045f, kFullJoltPixels / 2, 0},
        {2, 0.09f, 0, 0},  // the jolt has just ended
        {2, 0.2f, 0, 0},
        {3, 0.0f, 0, -kFullJoltPixels},
        {3, 0.2f, 0, 0},
        {4, 0.0f, 0, 0},
        {12, 0.0f, 0, 0},
    };
    for (const Case& c : cases) {
        const LineEdges edges = DrawAndFindEdges(c.scene, c.sinceBeat);
        // One pixel of tolerance absorbs rasterisation rounding of the shifted edge.
        EXPECT_NEAR(float(edges.event - rest.event), c.eventShift, 1.0f) << c.scene << " at " << c.sinceBeat;
        EXPECT_NEAR(float(edges.group - rest.group), c.groupShift, 1.0f) << c.scene << " at " << c.sinceBeat;
    }
}

TEST_F(TitlesTest, StateAfterwards) {
    // State opposite to what DrawTitles should leave is set first, so each expectation shows
    // DrawTitles set it itself.
    glBlendFunc(GL_ONE, GL_ONE);
    glEnable(GL_CULL_FACE);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    SetPixelProjection();
    SetTimeSinceBeat(0.0f);
    DrawTitles(2);
    EXPECT_FALSE(Enabled(GL_BLEND));
    EXPECT_FALSE(Enabled(GL_DEPTH_TEST));
    EXPECT_FALSE(Enabled(GL_CULL_FACE));
    EXPECT_FALSE(Enabled(GL_TEXTURE_2D));
    ExpectBlendFunction(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    ExpectColour(1.0f, 1.0f, 1.0f, 0.9f);
    ExpectModelviewIdentity();
    GLfloat projection[16] = {};
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    // For a perspective projection element 5 is 1 / tan(fov / 2), here about 2.414 for 45 degrees.
    EXPECT_NEAR(projection[5], 1.0 / std::tan(22.5 * M_PI / 180.0), 1e-5) << "45-degree camera";
    EXPECT_EQ(glGetError(), GL_NO_ERROR);
}

// Each glyph's list moves the position on by its advance; the list base of
// the caller is kept.
TEST_F(TitlesTest, PrintOutlineLaysTheLineOutByAdvances) {
    // Metrics are indexed from kFirstGlyph, so the width expected for a glyph is its cell x
    // increment.
    const auto advance = [](char c) { return introResources.font->metrics[c - kFirstGlyph].gmfCellIncX; };
    struct Case {
        const char* name;
        std::string text;
        float width;
    };
    const Case cases[] = {
        {"formatted", "42W", advance('4') + advance('2') + advance('W')},
        {"characters without a glyph are dropped", "A\x01\x80", advance('A')},
        {"cut at 255 characters", std::string(300, 'W'), 255 * advance('W')},
        {"empty", "", 0.0f},
    };
    // A list base of 7 is set so the test can check that PrintOutline restores it.
    glListBase(7);
    for (const Case& c : cases) {
        glLoadIdentity();
        // Only the first case starts with 'f', and it goes through the format arguments instead of
        // the text.
        if (c.name[0] == 'f') {
            PrintOutline(introResources.font, "%d%c", 42, 'W');
        } else {
            PrintOutline(introResources.font, "%s", c.text.c_str());
        }
        // Tolerance grows with the width, since 255 advances accumulate float error.
        EXPECT_NEAR(ModelviewShiftX(), c.width, 1e-4f * (1.0f + c.width)) << c.name;
    }
    glLoadIdentity();
    // A null format or a null font must not move the position.
    PrintOutline(introResources.font, nullptr);
    PrintOutline(nullptr, "W");
    EXPECT_EQ(ModelviewShiftX(), 0.0f);
    GLint base = 0;
    glGetIntegerv(GL_LIST_BASE, &base);
    EXPECT_EQ(base, 7);
}

}  // namespace
