// The group's emblem, a candle whose wick burns inside a bold "C" ring, drawn
// in code as black line art on white, and its upload as a GL texture.
#include <cmath>
#include <cstdint>

#include "texture_store.h"

namespace {

constexpr int kBytesPerPixel = 4;
constexpr std::uint8_t kInk = 0;
constexpr std::uint8_t kPaper = 255;
constexpr float kCentre = 32.0f;            // emblem centre, in pixels
constexpr float kGapSlope = 0.8390996f;     // tan 40 degrees: the C opens 80 degrees to the right

struct Point {
    float x, y;
};

struct Canvas {
    std::uint8_t pixels[kImageSize * kImageSize * kBytesPerPixel];
};

using Shape = bool (*)(Point p);

// Sets every pixel whose centre lies inside `shape` to `shade`.
void Paint(Canvas* canvas, Shape shape, std::uint8_t shade) {
    for (int y = 0; y < kImageSize; ++y) {
        for (int x = 0; x < kImageSize; ++x) {
            if (!shape({static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f})) continue;
            std::uint8_t* pixel = &canvas->pixels[(y * kImageSize + x) * kBytesPerPixel];
            pixel[0] = pixel[1] = pixel[2] = shade;
        }
    }
}

float Distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

bool InRing(Point p, Point centre, float radius, float halfWidth) {
    return std::fabs(Distance(p, centre) - radius) <= halfWidth;
}

// Within `halfWidth` of the segment from a to b.
bool OnSegment(Point p, Point a, Point b, float halfWidth) {
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    float t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy);
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    return Distance(p, {a.x + t * dx, a.y + t * dy}) <= halfWidth;
}

// Inside the triangle a, b, c given in either winding.
bool InTriangle(Point p, Point a, Point b, Point c) {
    auto side = [p](Point from, Point to) { return (to.x - from.x) * (p.y - from.y) - (to.y - from.y) * (p.x - from.x); };
    const float ab = side(a, b);
    const float bc = side(b, c);
    const float ca = side(c, a);
    return (ab >= 0.0f && bc >= 0.0f && ca >= 0.0f) || (ab <= 0.0f && bc <= 0.0f && ca <= 0.0f);
}

bool Border(Point p) { return InRing(p, {kCentre, kCentre}, 30.0f, 1.0f); }

bool LetterC(Point p) {
    const float dx = p.x - kCentre;
    const bool inGap = dx > 0.0f && std::fabs(p.y - kCentre) < dx * kGapSlope;
    return !inGap && InRing(p, {kCentre, kCentre}, 22.0f, 3.0f);
}

bool CandleBody(Point p) {
    constexpr float kLeft = 26.0f, kRight = 38.0f, kTop = 35.0f, kBottom = 48.0f, kStroke = 1.0f;
    return OnSegment(p, {kLeft, kTop}, {kRight, kTop}, kStroke) ||
           OnSegment(p, {kRight, kTop}, {kRight, kBottom}, kStroke) ||
           OnSegment(p, {kRight, kBottom}, {kLeft, kBottom}, kStroke) ||
           OnSegment(p, {kLeft, kBottom}, {kLeft, kTop}, kStroke);
}

// Two turns of copper wire around the candle.
bool Coil(Point p) {
    return OnSegment(p, {26.0f, 38.0f}, {38.0f, 41.5f}, 0.75f) || OnSegment(p, {26.0f, 42.0f}, {38.0f, 45.5f}, 0.75f);
}

bool Wick(Point p) { return OnSegment(p, {kCentre, 35.0f}, {kCentre, 28.0f}, 1.0f); }

// A teardrop: a disc drawn up to a point.
bool Flame(Point p) {
    constexpr Point kBulb = {kCentre, 24.0f};
    return Distance(p, kBulb) <= 4.5f || InTriangle(p, {kCentre, 13.5f}, {27.5f, 24.0f}, {36.5f, 24.0f});
}

bool FlameCore(Point p) { return Distance(p, {kCentre, 25.0f}) <= 1.8f; }

void DrawEmblem(Canvas* canvas) {
    for (std::uint8_t& byte : canvas->pixels) byte = kPaper;  // white and opaque
    Paint(canvas, Border, kInk);
    Paint(canvas, LetterC, kInk);
    Paint(canvas, CandleBody, kInk);
    Paint(canvas, Coil, kInk);
    Paint(canvas, Wick, kInk);
    Paint(canvas, Flame, kInk);
    Paint(canvas, FlameCore, kPaper);
}

Canvas DrawnEmblem() {
    Canvas canvas;
    DrawEmblem(&canvas);
    return canvas;
}

}  // namespace

const std::uint8_t* ImagePixels() {
    static const Canvas emblem = DrawnEmblem();
    return emblem.pixels;
}

GLuint CreateImageTexture() {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kImageSize, kImageSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, ImagePixels());
    return name;
}
