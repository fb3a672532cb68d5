/*
 * Checks the outline-font path: building display lists and em-unit glyph metrics from a selected
 * font, drawing them through a pixel-exact orthographic projection, and the font-face choice and
 * outline flattening underneath. The fixture opens a hidden window with its own GL context, forces
 * the built-in face through an environment variable, and offers helpers to build a font, draw text
 * and read back the framebuffer as a bitmap of inked pixels. The pixel tests measure that bitmap
 * with BoundsOf and InkRuns and compare the result with positions derived from the returned
 * metrics. The last two tests feed hand-made outlines straight to FlattenOutline, with no GL
 * context at all.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <GL/gl.h>

#include "gdi/font_face.h"
#include "gdi/outline_font_contours.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
// Character codes 32 through 127, one display list and one metrics slot each.
constexpr DWORD kFirst = 32;
constexpr DWORD kCount = 96;
constexpr float kDeviation = 0.015f;  // em, as the intro asks
// A family name that the face chooser is expected not to find, so it has to fall back.
constexpr const char* kMissingFamily = "No Such Family Anywhere";

// A real GL context on a hidden window, with the built-in face forced so the
// pictures do not depend on the fonts installed.
class OutlineFontTest : public ::testing::Test {
protected:
    // Every message goes to the default handler; the window only exists to carry a device context
    // for GL.
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        return DefWindowProcA(window, message, wParam, lParam);
    }

    void SetUp() override {
        // Set before any font is made, so each test starts with the built-in face; TearDown unsets
        // it and the next SetUp sets it again.
        setenv(kFontChoiceVariable, "embedded", 1);
        WNDCLASSA windowClass = {};
        // CS_OWNDC gives the window a private DC, so the pixel format set on it below stays in
        // force for as long as the context uses it.
        windowClass.style = CS_OWNDC;
        windowClass.lpfnWndProc = Procedure;
        windowClass.lpszClassName = "OutlineFontTest";
        RegisterClassA(&windowClass);  // already there after the first test
        window = CreateWindowExA(0, "OutlineFontTest", "font", WS_POPUP, 0, 0, kWidth, kHeight, nullptr, nullptr,
                                 nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        dc = GetDC(window);
        PIXELFORMATDESCRIPTOR request = {};
        request.nSize = sizeof request;
        request.nVersion = 1;
        request.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
        request.iPixelType = PFD_TYPE_RGBA;
        // The pixel format has to be set before wglCreateContext, which builds the context for
        // this DC's format.
        ASSERT_TRUE(SetPixelFormat(dc, ChoosePixelFormat(dc, &request), &request));
        context = wglCreateContext(dc);
        ASSERT_NE(context, nullptr);
        ASSERT_TRUE(wglMakeCurrent(dc, context));
        glViewport(0, 0, kWidth, kHeight);
    }

    void TearDown() override {
        // The context is released from the thread before it is deleted.
        wglMakeCurrent(nullptr, nullptr);
        if (context != nullptr) wglDeleteContext(context);
        if (window != nullptr) DestroyWindow(window);
        unsetenv(kFontChoiceVariable);
    }

    static HFONT MakeFont(const char* face, int weight = FW_HEAVY) {
        return CreateFontA(12, 0, 0, 0, weight, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS,
                           ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face);
    }

    // The intro's font build: lists for 32 to 127 and their metrics.
    bool BuildFont(const char* face, int format = WGL_FONT_POLYGONS) {
        HFONT font = MakeFont(face);
        if (font == nullptr) {
            return false;
        }
        SelectObject(dc, font);
        // Every call reserves fresh list names, and the metrics array is overwritten, so the
        // latest BuildFont decides what Glyph returns.
        base = glGenLists(kCount);
        BOOL built = wglUseFontOutlinesA(dc, kFirst, kCount, base, kDeviation, 0.0f, format, metrics);
        // The font is deleted while it is still selected;
        // SelectObjectHandsBackThePreviousFontAndDeletedFontsStayUsable relies on this staying
        // legal.
        DeleteObject(font);
        return built == TRUE;
    }

    // Maps a character to its metrics slot, for example 'W' (87) to metrics[55]; only codes 32 to
    // 127 are in range.
    const GLYPHMETRICSFLOAT& Glyph(char character) const { return metrics[character - kFirst]; }

    // Pixel coordinates with y upwards, as glReadPixels counts rows.
    static void PixelProjection() {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // One unit per pixel with the origin at the bottom left, so drawing coordinates and
        // ReadInk indices agree.
        glOrtho(0, kWidth, 0, kHeight, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDisable(GL_DEPTH_TEST);
        glColor3f(1, 1, 1);
    }

    // Draws a text with its baseline starting at pixel (x, y), `size` pixels to the em.
    void DrawText(const char* text, float x, float y, float size) const {
        glPushMatrix();
        glTranslatef(x, y, 0);
        // Glyph lists are in em units, so scaling by size makes one em span size pixels; each list
        // moves the pen by its own advance, so the characters lay out one after another.
        glScalef(size, size, 1);
        // With the base offset by kFirst, byte code c calls list base + c - 32, the list BuildFont
        // made for that character.
        glListBase(base - kFirst);
        glCallLists(static_cast<GLsizei>(std::strlen(text)), GL_UNSIGNED_BYTE, text);
        glPopMatrix();
    }

    static std::vector<bool> ReadInk() {
        std::vector<unsigned char> pixels(kWidth * kHeight * 4);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        std::vector<bool> ink(kWidth * kHeight);
        // Text is white on black, so the red channel alone is enough to tell ink from background;
        // index y * kWidth + x with row 0 at the bottom.
        for (int i = 0; i < kWidth * kHeight; ++i) ink[i] = pixels[i * 4] > 127;
        return ink;
    }

    HWND window = nullptr;
    HDC dc = nullptr;
    HGLRC context = nullptr;
    GLuint base = 0;
    GLYPHMETRICSFLOAT metrics[kCount] = {};
};

struct InkBox {
    // These starting values put left past right, so an image with no ink yields an inverted box
    // that fails any later width check.
    int left = kWidth, bottom = kHeight, right = -1, top = -1;  // inclusive pixel bounds
};

InkBox BoundsOf(const std::vector<bool>& ink) {
    InkBox box;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            if (!ink[y * kWidth + x]) continue;
            box.left = std::min(box.left, x);
            box.right = std::max(box.right, x);
            box.bottom = std::min(box.bottom, y);
            box.top = std::max(box.top, y);
        }
    }
    return box;
}

// Separate stretches of ink met along a row (or a column) of pixels.
int InkRuns(const std::vector<bool>& ink, int fixed, bool alongRow) {
    int runs = 0;
    bool inside = false;
    int length = alongRow ? kWidth : kHeight;
    for (int i = 0; i < length; ++i) {
        bool here = alongRow ? ink[fixed * kWidth + i] : ink[i * kWidth + fixed];
        // Only the step from background into ink counts, so a row through the middle of 'O' that
        // crosses both sides gives 2.
        if (here && !inside) ++runs;
        inside = here;
    }
    return runs;
}

TEST_F(OutlineFontTest, EveryPrintableCharacterGetsAListAndNoGlErrorIsLeft) {
    ASSERT_TRUE(BuildFont("Impact"));
    for (DWORD i = 0; i < kCount; ++i) {
        // Every one of the 96 names from base onward must be a list, the space included.
        EXPECT_TRUE(glIsList(base + i)) << "code " << kFirst + i;
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(OutlineFontTest, MetricsAreInEmUnitsWithTheBaselineAtZero) {
    ASSERT_TRUE(BuildFont("Impact"));
    EXPECT_GT(Glyph('W').gmfBlackBoxX, Glyph('i').gmfBlackBoxX);
    EXPECT_GT(Glyph('W').gmfCellIncX, Glyph('i').gmfCellIncX);
    // Origin y minus black-box height is the bottom of the ink; for 'g' it must lie more than a
    // tenth of an em below the baseline.
    EXPECT_LT(Glyph('g').gmfptGlyphOrigin.y - Glyph('g').gmfBlackBoxY, -0.1f);  // descender
    EXPECT_NEAR(Glyph('H').gmfptGlyphOrigin.y - Glyph('H').gmfBlackBoxY, 0.0f, 1e-6f);  // sits on the baseline
    EXPECT_NEAR(Glyph('H').gmfptGlyphOrigin.y, 0.729f, 0.01f);  // the face's cap height
    EXPECT_GT(Glyph(' ').gmfCellIncX, 0.2f);
    EXPECT_EQ(Glyph(' ').gmfBlackBoxX, 0.0f);
    EXPECT_EQ(Glyph(' ').gmfBlackBoxY, 0.0f);
    // Every visible character must have a nonzero box and a positive advance, and none may advance
    // vertically.
    for (char c = '!'; c <= '~'; ++c) {
        const GLYPHMETRICSFLOAT& glyph = Glyph(c);
        EXPECT_GT(glyph.gmfBlackBoxX, 0.0f) << c;
        EXPECT_GT(glyph.gmfBlackBoxY, 0.0f) << c;
        EXPECT_LT(glyph.gmfBlackBoxY, 1.3f) << c;
        EXPECT_GT(glyph.gmfCellIncX, 0.0f) << c;
        EXPECT_LT(glyph.gmfCellIncX, 1.2f) << c;
        EXPECT_EQ(glyph.gmfCellIncY, 0.0f) << c;
    }
}

TEST_F(OutlineFontTest, EachListMovesOnByItsCellIncrement) {
    ASSERT_TRUE(BuildFont("Impact"));
    for (char c : std::string(" AWi.")) {
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // Each list is called on its own from an identity matrix, so whatever translation is left
        // afterwards is exactly that glyph's advance.
        glCallList(base + (c - kFirst));
        GLfloat matrix[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, matrix);
        // The matrix is column-major, so elements 12 and 13 hold the x and y translation.
        EXPECT_FLOAT_EQ(matrix[12], Glyph(c).gmfCellIncX) << c;
        EXPECT_FLOAT_EQ(matrix[13], 0.0f) << c;
    }
}

TEST_F(OutlineFontTest, ALineOfTextInksTheBoxItsMetricsPredict) {
    ASSERT_TRUE(BuildFont("Impact"));
    PixelProjection();
    const float x = 40, y = 200, size = 100;
    DrawText("HiW", x, y, size);
    InkBox box = BoundsOf(ReadInk());

    const GLYPHMETRICSFLOAT& w = Glyph('W');
    // Pen position for 'W' is the start plus the advances of 'H' and 'i'; with x 40 and size 100,
    // an advance of 0.5 em for each would put it at pixel 140.
    float penAtW = x + size * (Glyph('H').gmfCellIncX + Glyph('i').gmfCellIncX);
    float left = x + size * Glyph('H').gmfptGlyphOrigin.x;
    float right = penAtW + size * (w.gmfptGlyphOrigin.x + w.gmfBlackBoxX);
    float top = y + size * std::max({Glyph('H').gmfptGlyphOrigin.y, Glyph('i').gmfptGlyphOrigin.y,
                                     w.gmfptGlyphOrigin.y});
    EXPECT_NEAR(box.left, left, 1.5);
    // right holds the last inked pixel's index, so adding one turns it into the edge coordinate
    // the metrics predict.
    EXPECT_NEAR(box.right + 1, right, 1.5);
    // All three characters sit on the baseline with no descender, so the lowest ink row is the
    // baseline itself.
    EXPECT_NEAR(box.bottom, y, 1.5);
    EXPECT_NEAR(box.top + 1, top, 1.5);
}

// Counters stay open under the nonzero rule; counts of separate ink stretches
// along one line through the glyph's box, at a fraction of its width or height.
TEST_F(OutlineFontTest, CountersStayOpen) {
    struct Case {
        char character;
        bool alongRow;
        float at;  // fraction of the box: of the height for a row, of the width for a column
        int runs;
    };
    ASSERT_TRUE(BuildFont("Impact"));
    for (Case c : {Case{'O', true, 0.5f, 2}, Case{'o', true, 0.5f, 2}, Case{'8', false, 0.5f, 3},
                   Case{'B', false, 0.5f, 3}, Case{'I', true, 0.5f, 1}, Case{'H', false, 0.5f, 1}}) {
        // The projection call also clears the framebuffer, so each case reads only its own
        // character.
        PixelProjection();
        const float x = 100, y = 100, size = 300;
        char text[2] = {c.character, 0};
        DrawText(text, x, y, size);
        const GLYPHMETRICSFLOAT& glyph = Glyph(c.character);
        // For a row, at 0.5 lands halfway between the box top (origin y) and its bottom (origin y
        // minus height); for a column, halfway across from origin x.
        int line = c.alongRow
                       ? static_cast<int>(y + size * (glyph.gmfptGlyphOrigin.y - glyph.gmfBlackBoxY * (1 - c.at)))
                       : static_cast<int>(x + size * (glyph.gmfptGlyphOrigin.x + glyph.gmfBlackBoxX * c.at));
        EXPECT_EQ(InkRuns(ReadInk(), line, c.alongRow), c.runs) << c.character;
    }
}

TEST_F(OutlineFontTest, GlyphsFaceTheViewerSoBackFaceCullingKeepsThem) {
    ASSERT_TRUE(BuildFont("Impact"));
    PixelProjection();
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // If the filled glyphs were wound the other way, culling would remove every triangle, the box
    // would stay inverted, and the width check below would fail.
    DrawText("O8g", 50, 150, 150);
    glDisable(GL_CULL_FACE);
    InkBox box = BoundsOf(ReadInk());
    EXPECT_GE(box.right, box.left + 100);
}

TEST_F(OutlineFontTest, LineFormatDrawsOutlinesOnly) {
    ASSERT_TRUE(BuildFont("Impact", WGL_FONT_LINES));
    PixelProjection();
    const float x = 100, y = 100, size = 300;
    DrawText("I", x, y, size);
    const GLYPHMETRICSFLOAT& glyph = Glyph('I');
    // Halfway up the stem, taking the baseline as the box bottom, as the earlier metrics test
    // checks for 'H'.
    int row = static_cast<int>(y + size * glyph.gmfBlackBoxY * 0.5f);
    int middle = static_cast<int>(x + size * (glyph.gmfptGlyphOrigin.x + glyph.gmfBlackBoxX * 0.5f));
    std::vector<bool> ink = ReadInk();
    EXPECT_EQ(InkRuns(ink, row, true), 2);  // the stem's two sides
    // The centre of the stem must stay dark, because lines mode draws only the boundary.
    EXPECT_FALSE(ink[row * kWidth + middle]);
}

TEST_F(OutlineFontTest, MissingFamiliesFallBackToTheBuiltInFace) {
    // With the variable cleared the chooser consults the installed families rather than forcing
    // the built-in face.
    unsetenv(kFontChoiceVariable);
    FontRequest missing = {kMissingFamily, 12, FW_HEAVY, false};
    EXPECT_TRUE(ChooseFontFace(missing).embedded);
    FontRequest empty = {"", 12, FW_HEAVY, false};
    EXPECT_TRUE(ChooseFontFace(empty).embedded);

    // fonts-dejavu-extra installs the family; its name is matched without regard to case.
    for (const char* family : {"DejaVu Sans", "dejavu sans CONDENSED"}) {
        FaceChoice installed = ChooseFontFace({family, 12, FW_BOLD, false});
        EXPECT_FALSE(installed.embedded) << family;
        // An installed match must name a real font file, not the built-in face.
        EXPECT_NE(installed.file.find("DejaVuSans"), std::string::npos) << family;
    }
    setenv(kFontChoiceVariable, "embedded", 1);
    // Setting the variable again forces the built-in face even for a family that is installed.
    EXPECT_TRUE(ChooseFontFace({"DejaVu Sans", 12, FW_BOLD, false}).embedded);
}

TEST_F(OutlineFontTest, TheFallbackDrawsTheBuiltInFaceAndAnInstalledFamilyItsOwn) {
    ASSERT_TRUE(BuildFont("Impact"));  // built-in face forced
    GLYPHMETRICSFLOAT builtIn = Glyph('W');
    unsetenv(kFontChoiceVariable);
    ASSERT_TRUE(BuildFont(kMissingFamily));
    // Compared byte for byte: a fallback from a missing family must produce exactly the metrics of
    // the forced built-in face.
    EXPECT_EQ(std::memcmp(&Glyph('W'), &builtIn, sizeof builtIn), 0);
    ASSERT_TRUE(BuildFont("DejaVu Sans"));  // wider than the condensed face
    EXPECT_GT(Glyph('W').gmfCellIncX, builtIn.gmfCellIncX + 0.05f);
}

TEST_F(OutlineFontTest, SelectObjectHandsBackThePreviousFontAndDeletedFontsStayUsable) {
    HFONT first = MakeFont("Impact");
    HFONT second = MakeFont("Impact", FW_NORMAL);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The fresh DC has no font selected yet, so the first selection hands back null.
    EXPECT_EQ(SelectObject(dc, first), nullptr);
    EXPECT_EQ(SelectObject(dc, second), first);
    EXPECT_EQ(SelectObject(dc, first), second);
    EXPECT_TRUE(DeleteObject(first));
    // A second delete of the same handle fails, which shows the first delete really released it.
    EXPECT_FALSE(DeleteObject(first));
    // The refused selection leaves the deleted font selected, and the outline build below draws
    // from it.
    EXPECT_EQ(SelectObject(dc, first), nullptr);  // deleted handles are refused

    GLuint lists = glGenLists(3);
    // Metrics may be null; lists are still made for 'A', 'B' and 'C', the last being lists + 2.
    EXPECT_TRUE(wglUseFontOutlinesA(dc, 'A', 3, lists, kDeviation, 0.0f, WGL_FONT_POLYGONS, nullptr));
    EXPECT_TRUE(glIsList(lists + 2));
    EXPECT_TRUE(DeleteObject(second));
}

TEST_F(OutlineFontTest, BadHandlesAndArgumentsAreRefused) {
    // A weight of 5000 is out of range, so no font is created.
    EXPECT_EQ(CreateFontA(12, 0, 0, 0, 5000, 0, 0, 0, 0, 0, 0, 0, 0, "Impact"), nullptr);
    HFONT font = MakeFont("Impact");
    ASSERT_NE(font, nullptr);
    // Handle values this test never obtained from GetDC or CreateFontA.
    HDC bogusDc = reinterpret_cast<HDC>(static_cast<std::intptr_t>(0x1234));
    HGDIOBJ bogusFont = reinterpret_cast<HGDIOBJ>(static_cast<std::intptr_t>(0x5678));
    EXPECT_EQ(SelectObject(nullptr, font), nullptr);
    EXPECT_EQ(SelectObject(bogusDc, font), nullptr);
    EXPECT_EQ(SelectObject(dc, nullptr), nullptr);
    EXPECT_EQ(SelectObject(dc, bogusFont), nullptr);
    EXPECT_FALSE(DeleteObject(nullptr));
    EXPECT_FALSE(DeleteObject(bogusFont));

    // Since no list uses this name, glIsList afterwards shows that none of the refused calls made
    // even one list.
    const GLuint lists = 50000;  // names no list uses yet
    GLYPHMETRICSFLOAT glyphs[kCount];
    EXPECT_FALSE(wglUseFontOutlinesA(dc, kFirst, kCount, lists, kDeviation, 0.0f, WGL_FONT_POLYGONS, glyphs))
        << "no font selected";
    SelectObject(dc, font);
    struct Case {
        HDC dc;
        DWORD first;
        DWORD count;
        GLuint base;
        float deviation;
        int format;
    };
    for (Case c : {Case{bogusDc, kFirst, kCount, lists, kDeviation, WGL_FONT_POLYGONS},
                   Case{nullptr, kFirst, kCount, lists, kDeviation, WGL_FONT_POLYGONS},
                   Case{dc, kFirst, kCount, 0, kDeviation, WGL_FONT_POLYGONS},
                   Case{dc, kFirst, kCount, 0xFFFFFFF0u, kDeviation, WGL_FONT_POLYGONS},
                   Case{dc, 0xFFFFFF00u, kCount, lists, kDeviation, WGL_FONT_POLYGONS},
                   Case{dc, kFirst, kCount, lists, -0.01f, WGL_FONT_POLYGONS},
                   Case{dc, kFirst, kCount, lists, NAN, WGL_FONT_POLYGONS},
                   Case{dc, kFirst, kCount, lists, kDeviation, 7}}) {
        // Each case changes one argument from a call that would otherwise succeed: a bad DC, a
        // zero or overflowing base, a huge first code, a negative or NaN deviation, or a format
        // that is neither polygons nor lines.
        EXPECT_FALSE(wglUseFontOutlinesA(c.dc, c.first, c.count, c.base, c.deviation, 0.0f, c.format, glyphs));
    }
    EXPECT_FALSE(glIsList(lists));
    // Refusals must not leave a GL error behind for the caller to trip over.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    wglMakeCurrent(nullptr, nullptr);
    EXPECT_FALSE(wglUseFontOutlinesA(dc, kFirst, kCount, lists, kDeviation, 0.0f, WGL_FONT_POLYGONS, glyphs))
        << "no current context";
    // The context is made current again so that TearDown and later tests find the usual state.
    ASSERT_TRUE(wglMakeCurrent(dc, context));
    EXPECT_TRUE(DeleteObject(font));
}

// Outlines made in code, one quadratic and one cubic (as CFF faces have)
// quarter-circle-like arc closed by two lines, in a 1000-unit em.
TEST(OutlineFlattening, ChordsStayWithinTheDeviation) {
    struct Case {
        char tag;
        double deviation;
    };
    for (Case c : {Case{FT_CURVE_TAG_CONIC, 0.015}, Case{FT_CURVE_TAG_CONIC, 0.001}, Case{FT_CURVE_TAG_CUBIC, 0.015},
                   Case{FT_CURVE_TAG_CUBIC, 0.001}}) {
        bool cubic = c.tag == FT_CURVE_TAG_CUBIC;
        // Both arcs run from (1000, 0) to (0, 1000), and the closing lines go through (0, 0); the
        // cubic needs two off-curve points, the conic one.
        std::vector<FT_Vector> points = cubic ? std::vector<FT_Vector>{{1000, 0}, {1000, 552}, {552, 1000}, {0, 1000}, {0, 0}}
                                              : std::vector<FT_Vector>{{1000, 0}, {1000, 1000}, {0, 1000}, {0, 0}};
        std::vector<char> tags(points.size(), FT_CURVE_TAG_ON);
        tags[1] = c.tag;
        if (cubic) tags[2] = c.tag;
        short end = static_cast<short>(points.size() - 1);
        FT_Outline outline = {};
        outline.n_points = static_cast<short>(points.size());
        outline.n_contours = 1;
        outline.points = points.data();
        outline.tags = tags.data();
        outline.contours = &end;

        GlyphContours contours;
        // The 1000 passed here is the em size, so the result is in em units, comparable with the
        // curve samples divided by 1000.
        ASSERT_TRUE(FlattenOutline(outline, 1000, c.deviation, &contours));
        ASSERT_EQ(contours.ends.size(), 1u);
        const auto& p = contours.points;
        // The contour closes on its own, so repeating the first point at the end would add a
        // zero-length edge.
        EXPECT_NE(p.front(), p.back()) << "closing point repeated";
        // Every point of the true curve lies near the polyline.
        for (int i = 0; i <= 200; ++i) {
            double t = i / 200.0, s = 1 - t, x, y;
            if (cubic) {
                x = (s * s * s * 1000 + 3 * s * s * t * 1000 + 3 * s * t * t * 552) / 1000;
                y = (3 * s * s * t * 552 + 3 * s * t * t * 1000 + t * t * t * 1000) / 1000;
            } else {
                x = (s * s * 1000 + 2 * s * t * 1000) / 1000;
                y = (2 * s * t * 1000 + t * t * 1000) / 1000;
            }
            double nearest = 1e9;
            for (std::size_t k = 0; k + 1 < p.size(); ++k) {
                double ax = p[k][0], ay = p[k][1], bx = p[k + 1][0], by = p[k + 1][1];
                double dx = bx - ax, dy = by - ay;
                // Projects the sample onto segment k, clamped to its ends, so the distance is to
                // the segment rather than to the infinite line.
                double u = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
                nearest = std::min(nearest, std::hypot(ax + u * dx - x, ay + u * dy - y));
            }
            // The 1% slack leaves room for rounding in the flattening.
            EXPECT_LE(nearest, c.deviation * 1.01) << "t " << t;
        }
        // No more chords than needed: a tighter deviation alone adds points.
        EXPECT_LT(p.size(), c.deviation > 0.01 ? 12u : 40u);
    }
}

TEST(OutlineFlattening, ContoursThatEncloseNothingAreDropped) {
    std::vector<FT_Vector> points = {{0, 0}, {100, 0}, {0, 0}, {0, 0}, {100, 0}, {100, 100}};
    std::vector<char> tags(points.size(), FT_CURVE_TAG_ON);
    // FreeType ends are inclusive last indices: points 0 to 1, point 2 alone, and points 3 to 5.
    short ends[] = {1, 2, 5};  // a line, a single point, a triangle
    FT_Outline outline = {};
    outline.n_points = static_cast<short>(points.size());
    outline.n_contours = 3;
    outline.points = points.data();
    outline.tags = tags.data();
    outline.contours = ends;
    GlyphContours contours;
    ASSERT_TRUE(FlattenOutline(outline, 1000, 0.015, &contours));
    // Output ends count points one past the end, so the surviving triangle, with three points,
    // ends at 3.
    EXPECT_EQ(contours.ends, std::vector<std::size_t>{3});
    EXPECT_EQ(contours.points.size(), 3u);
}

}  // namespace
