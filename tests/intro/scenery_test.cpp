// The inside box, the wire dome and the frame lines.
#include "started_intro.h"

#include <cmath>
#include <set>
#include <tuple>
#include <vector>

#include "intro/effects/cameras.h"
#include "intro/effects/effects.h"
#include "intro/texture_store.h"

namespace {

// x, y and z are the signs that multiply the half size; s and t are the texture corner, 0 or 1.
struct BoxCorner {
    int x, y, z;  // half sizes
    int s, t;
};
struct BoxFace {
    int normal[3];
    BoxCorner corners[4];
};
// Normals point into the cube; every face shows the whole texture.
constexpr BoxFace kExpectedFaces[6] = {
    {{0, 0, -1}, {{-1, 1, 1, 0, 0}, {1, 1, 1, 0, 1}, {1, -1, 1, 1, 1}, {-1, -1, 1, 1, 0}}},
    {{0, 0, 1}, {{-1, 1, -1, 0, 0}, {-1, -1, -1, 0, 1}, {1, -1, -1, 1, 1}, {1, 1, -1, 1, 0}}},
    {{0, -1, 0}, {{-1, 1, -1, 0, 1}, {1, 1, -1, 1, 1}, {1, 1, 1, 1, 0}, {-1, 1, 1, 0, 0}}},
    {{0, 1, 0}, {{-1, -1, 1, 0, 1}, {1, -1, 1, 1, 1}, {1, -1, -1, 1, 0}, {-1, -1, -1, 0, 0}}},
    {{1, 0, 0}, {{-1, 1, -1, 0, 0}, {-1, 1, 1, 0, 1}, {-1, -1, 1, 1, 1}, {-1, -1, -1, 1, 0}}},
    {{-1, 0, 0}, {{1, -1, -1, 0, 0}, {1, -1, 1, 1, 0}, {1, 1, 1, 1, 1}, {1, 1, -1, 0, 1}}},
};

// One vertex as GL's feedback returns it, mapped back to model units.
struct FedVertex {
    // x, y and z are in model units, brightness is the red channel after lighting, and s and t are
    // the first two texture coordinates.
    float x, y, z;
    float brightness;  // lit red channel
    float s, t;
};

// Must exceed the tested half sizes of 10 and 9.9, so that no face is clipped and split into extra
// vertices.
constexpr float kVolume = 20.0f;  // orthographic half extent around the box

// The box drawn in feedback mode through an orthographic camera that holds
// it whole, lit by one white directional light along `light`.
std::vector<FedVertex> FeedBox(float halfSize, const float (&light)[3]) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-kVolume, kVolume, -kVolume, kVolume, -kVolume, kVolume);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // w = 0 makes the light directional. Black ambient light leaves brightness as the clamped
    // diffuse term N·L alone.
    const GLfloat position[4] = {light[0], light[1], light[2], 0.0f};
    const GLfloat white[4] = {1, 1, 1, 1};
    const GLfloat black[4] = {0, 0, 0, 1};
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT0, GL_AMBIENT, black);
    glLightfv(GL_LIGHT0, GL_SPECULAR, black);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHTING);
    glColor4f(1, 1, 1, 1);  // colour material: diffuse white

    // If 4096 floats overflow, glRenderMode returns a negative count; the loop then reads nothing,
    // and the test fails on an empty result.
    std::vector<GLfloat> buffer(4096);
    glFeedbackBuffer(GLsizei(buffer.size()), GL_3D_COLOR_TEXTURE, buffer.data());
    glRenderMode(GL_FEEDBACK);
    DrawInsideBox(halfSize);
    const GLint used = glRenderMode(GL_RENDER);
    std::vector<FedVertex> vertices;
    // GL_3D_COLOR_TEXTURE gives x, y, z, then RGBA, then four texture coordinates per vertex.
    constexpr int kVertexFloats = 3 + 4 + 4;
    for (GLint i = 0; i < used;) {
        // Each polygon is a token, a vertex count, then that many vertices; any other token means
        // something besides polygons was drawn.
        if (GLint(buffer[i]) != GL_POLYGON_TOKEN) {
            ADD_FAILURE() << "unexpected token " << buffer[i];
            break;
        }
        const int count = int(buffer[i + 1]);
        i += 2;
        for (int v = 0; v < count; ++v, i += kVertexFloats) {
            const GLfloat* f = &buffer[i];
            // Window x over half the width, minus 1, gives -1 to 1, which times kVolume gives
            // model units; x = W/2 maps to 0. Depth from 0 to 1 maps to z = kVolume(1 - 2d), since
            // glOrtho flips z. f[3] is red, and f[7] and f[8] are s and t.
            vertices.push_back({(f[0] / (kTestWidth / 2.0f) - 1.0f) * kVolume,
                                (f[1] / (kTestHeight / 2.0f) - 1.0f) * kVolume, kVolume * (1.0f - 2.0f * f[2]), f[3],
                                f[7], f[8]});
        }
    }
    return vertices;
}

using CornerKey = std::tuple<long, long, long, long, long>;  // x, y, z in 1/100, s, t

CornerKey Key(float x, float y, float z, float s, float t) {
    // Rounding to hundredths keeps feedback rounding from splitting one corner into two keys.
    return {std::lround(x * 100), std::lround(y * 100), std::lround(z * 100), std::lround(s), std::lround(t)};
}

class SceneryTest : public StartedIntroTest {};

// Feedback splits the quads as the driver likes, but face by face, in order:
// each face's share of the vertices holds exactly its four corners, and its
// brightness under a light along d and along -d gives its normal.
TEST_F(SceneryTest, BoxDrawsSixInwardFacesInOrder) {
    // d = (1, 2, 4)/√21 gives every face a distinct N·d. For example, normal (0, 0, -1) gives
    // -4/√21 ≈ -0.873, so that face is dark towards d and 0.873 bright away from it.
    const float d[3] = {1.0f / std::sqrt(21.0f), 2.0f / std::sqrt(21.0f), 4.0f / std::sqrt(21.0f)};
    const float minusD[3] = {-d[0], -d[1], -d[2]};
    for (float halfSize : {10.0f, 9.9f}) {
        const std::vector<FedVertex> towards = FeedBox(halfSize, d);
        const std::vector<FedVertex> away = FeedBox(halfSize, minusD);
        // The split into six equal shares assumes every face yields the same number of vertices.
        ASSERT_EQ(towards.size() % 6, 0u);
        ASSERT_FALSE(towards.empty());
        ASSERT_EQ(away.size(), towards.size());
        const size_t perFace = towards.size() / 6;
        for (int f = 0; f < 6; ++f) {
            const BoxFace& face = kExpectedFaces[f];
            std::set<CornerKey> expected;
            for (const BoxCorner& c : face.corners) {
                expected.insert(Key(c.x * halfSize, c.y * halfSize, c.z * halfSize, c.s, c.t));
            }
            std::set<CornerKey> drawn;
            float facing = 0.0f;
            for (int n = 0; n < 3; ++n) facing += float(face.normal[n]) * d[n];
            for (size_t v = f * perFace; v < (f + 1) * perFace; ++v) {
                const FedVertex& a = towards[v];
                drawn.insert(Key(a.x, a.y, a.z, a.s, a.t));
                // With white diffuse light and colour, red equals max(N·d, 0); under -d it is
                // max(-N·d, 0).
                EXPECT_NEAR(a.brightness, std::max(facing, 0.0f), 0.01f) << "face " << f + 1;
                EXPECT_NEAR(away[v].brightness, std::max(-facing, 0.0f), 0.01f) << "face " << f + 1;
            }
            EXPECT_EQ(drawn, expected) << "face " << f + 1 << ", half size " << halfSize;
        }
    }
}

TEST_F(SceneryTest, BoxChangesNoOtherState) {
    struct Snapshot {
        std::vector<bool> enables;
        GLint blendSource, blendDestination, texture, polygonMode[2];
        GLfloat colour[4];
        bool operator==(const Snapshot&) const = default;
    };
    const GLenum capabilities[] = {GL_BLEND,          GL_TEXTURE_2D,      GL_DEPTH_TEST,     GL_LIGHTING,
                                   GL_CULL_FACE,      GL_TEXTURE_GEN_S,   GL_TEXTURE_GEN_T,  GL_COLOR_MATERIAL};
    const auto take = [&] {
        Snapshot s = {};
        for (GLenum capability : capabilities) s.enables.push_back(Enabled(capability));
        glGetIntegerv(GL_BLEND_SRC, &s.blendSource);
        glGetIntegerv(GL_BLEND_DST, &s.blendDestination);
        s.texture = BoundTexture();
        glGetIntegerv(GL_POLYGON_MODE, s.polygonMode);
        glGetFloatv(GL_CURRENT_COLOR, s.colour);
        return s;
    };
    SetPerspective45();
    for (bool odd : {false, true}) {
        // Two passes, with everything on and then everything off, plus differing blend, texture
        // and colour. Each must survive DrawInsideBox unchanged.
        for (GLenum capability : capabilities) odd ? glEnable(capability) : glDisable(capability);
        glBlendFunc(odd ? GL_ONE : GL_SRC_ALPHA, odd ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
        BindTexture(GetTexture(&textureStore, odd ? introResources.domeTexture : introResources.environmentTexture));
        glColor4f(0.1f, 0.2f, 0.3f, 0.4f);
        const Snapshot before = take();
        DrawInsideBox(10.0f);
        EXPECT_TRUE(take() == before) << odd;
        ExpectModelviewIdentity();
    }
    GLfloat normal[3] = {};
    glGetFloatv(GL_CURRENT_NORMAL, normal);
    // The current normal is not restored and keeps the last face's (-1, 0, 0).
    EXPECT_EQ(normal[0], -1.0f) << "the last face's normal";
    EXPECT_EQ(glGetError(), GL_NO_ERROR);
}

TEST_F(SceneryTest, WireDomeLeavesFilledPolygonsAndTheNormalCamera) {
    ClearToBlack();
    SetPixelProjection();
    glTranslatef(3.0f, 4.0f, 5.0f);
    // Line polygons, texture generation, lighting and a translated modelview are set beforehand,
    // for DrawWireDome to reset.
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    glEnable(GL_LIGHTING);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    const float rotation[3] = {10.0f, 20.0f, 30.0f};
    const float colour[4] = {1.0f, 0.9f, 0.8f, 1.0f};
    DrawWireDome(rotation, colour);

    GLint polygonMode[2] = {};
    glGetIntegerv(GL_POLYGON_MODE, polygonMode);
    EXPECT_EQ(polygonMode[0], GL_FILL);
    EXPECT_EQ(polygonMode[1], GL_FILL);
    GLfloat lineWidth = 0.0f;
    glGetFloatv(GL_LINE_WIDTH, &lineWidth);
    // The 8-pixel line width is left set afterwards.
    EXPECT_EQ(lineWidth, 8.0f);
    GLfloat projection[16] = {};
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    EXPECT_NEAR(projection[5], 1.0 / std::tan(22.5 * M_PI / 180.0), 1e-5) << "45-degree camera";
    EXPECT_NEAR(projection[0], projection[5] * kTestHeight / kTestWidth, 1e-5);
    ExpectModelviewIdentity();
    GLint depth = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    // A depth of 1 shows every matrix push was popped.
    EXPECT_EQ(depth, 1);
    GLboolean depthMask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    EXPECT_TRUE(depthMask);
    EXPECT_FALSE(Enabled(GL_TEXTURE_GEN_S));
    EXPECT_FALSE(Enabled(GL_TEXTURE_GEN_T));
    EXPECT_FALSE(Enabled(GL_LIGHTING));
    EXPECT_FALSE(Enabled(GL_DEPTH_TEST));
    EXPECT_FALSE(Enabled(GL_CULL_FACE));
    EXPECT_TRUE(Enabled(GL_TEXTURE_2D));
    EXPECT_TRUE(Enabled(GL_BLEND));
    ExpectBlendFunction(GL_SRC_ALPHA, GL_ONE);  // the caller's
    ExpectColour(1.0f, 0.9f, 0.8f, 1.0f);
    EXPECT_EQ(BoundTexture(), GLint(GetTexture(&textureStore, introResources.domeTexture)->glName));
    EXPECT_EQ(glGetError(), GL_NO_ERROR);

    // A cage of lines, not a filled sphere.
    int lit = 0;
    // Between 5 % and 90 % of pixels lit: more than a blank frame, less than a filled sphere.
    for (const RgbaPixel& p : ReadFrame()) lit += p.r + p.g + p.b > 60 ? 1 : 0;
    EXPECT_GT(lit, kTestWidth * kTestHeight / 20);
    EXPECT_LT(lit, kTestWidth * kTestHeight * 9 / 10);
}

// The brackets run 40 pixels inside the top and bottom edges and 15 inside
// the left and right edges of the window, whatever its size; a viewport
// smaller than the test window sits in its lower-left corner.
// The brackets sit at 40 and 15 pixels of the 480-high picture: in a
// window 300 high at 25 and 9.375, with lines k = 0.625 wide.
TEST_F(SceneryTest, FrameLinesFollowTheWindowSize) {
    struct Size {
        int width, height;
    };
    for (Size size : {Size{640, 480}, Size{400, 300}}) {
        SCOPED_TRACE(size.width);
        ViewportSize = {size.width, size.height};
        ClearToBlack();
        glLineWidth(5.0f);
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_LIGHTING);
        glBlendFunc(GL_ONE, GL_ONE);
        DrawFrameLines();
        // Window rows of the viewport's top edge, counted from the window's top.
        const int top = kTestHeight - size.height;
        const auto lit = [&](int x, int y) {
            const RgbaPixel p = PixelAt(x, top + y);
            return p.r > 100;
        };
        // One lit row (or column) next to each coordinate, white at 70 %.
        const auto litNear = [&](int x, int y, bool horizontal) {
            int count = 0;
            for (int step = -3; step <= 3; ++step) {
                count += lit(horizontal ? x : x + step, horizontal ? y + step : y) ? 1 : 0;
            }
            // Within ±3 pixels exactly one row or column is lit, and it is either the given one or
            // the one before, which allows rounding of the line's position either way.
            return count == 1 && (lit(x, y) || lit(horizontal ? x : x - 1, horizontal ? y - 1 : y));
        };
        const int w = size.width;
        const int h = size.height;
        // For 400 × 300, k = 0.625, so insetY = 25, insetX = 9.375, left = 9 and right =
        // int(390.625) = 390.
        const float k = float(h) / 480.0f;
        const int insetY = int(40.0f * k);
        const float insetX = 15.0f * k;
        const int left = int(insetX);
        const int right = int(float(w) - insetX);
        EXPECT_TRUE(litNear(w / 2, insetY, true));
        EXPECT_TRUE(litNear(w - 2, insetY, true)) << "from the right edge";
        EXPECT_TRUE(litNear(left, h / 2, false));
        EXPECT_TRUE(litNear(left, h - 2, false)) << "down to the bottom edge";
        EXPECT_TRUE(litNear(w / 2, h - insetY, true));
        EXPECT_TRUE(litNear(2, h - insetY, true)) << "from the left edge";
        EXPECT_TRUE(litNear(right, h / 2, false));
        EXPECT_TRUE(litNear(right, 2, false)) << "up to the top edge";
        // Half of each inset from the corner stays dark, so the brackets stop at their insets and
        // do not run to the corners.
        EXPECT_FALSE(lit(left / 2, insetY)) << "the top bracket stops at x 15";
        EXPECT_FALSE(lit(left, insetY / 2)) << "and turns down";
        EXPECT_FALSE(lit(w - left / 2, h - insetY));
        EXPECT_FALSE(lit(right, h - insetY / 2));
        // A line lands on row insetY or the one above, so the lit one of the two is measured.
        const RgbaPixel line = PixelAt(w / 2, top + insetY).r > 100 ? PixelAt(w / 2, top + insetY)
                                                                 : PixelAt(w / 2, top + insetY - 1);
        // White at alpha 0.7 over black gives 0.7 × 255 = 178.5.
        EXPECT_NEAR(line.r, 0.7 * 255, 2.0);

        EXPECT_FALSE(Enabled(GL_TEXTURE_2D));
        EXPECT_FALSE(Enabled(GL_LIGHTING));
        EXPECT_TRUE(Enabled(GL_BLEND));
        // DrawFrameLines replaces the caller's GL_ONE, GL_ONE blend function with alpha blending
        // and leaves it set.
        ExpectBlendFunction(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        GLfloat lineWidth = 0.0f;
        glGetFloatv(GL_LINE_WIDTH, &lineWidth);
        // The line width is k pixels: 1 at 480 high, 0.625 at 300.
        EXPECT_EQ(lineWidth, k);
        ExpectColour(1.0f, 1.0f, 1.0f, 0.7f);
        ExpectModelviewIdentity();
        GLfloat projection[16] = {};
        glGetFloatv(GL_PROJECTION_MATRIX, projection);
        // A virtual width of w/k, for example 400/0.625 = 640, and a height of 480 with y running
        // downwards.
        EXPECT_FLOAT_EQ(projection[0], 2.0f * k / float(w)) << "virtual pixels";
        EXPECT_FLOAT_EQ(projection[5], -2.0f / 480.0f);
    }
    EXPECT_EQ(glGetError(), GL_NO_ERROR);
}

}  // namespace
