// Bitmap 108, the picture at the top of the configuration dialog: a copper
// ball over a grid that runs to the horizon under a starry sky, and the
// saver's name in block letters. 256 x 100 pixels, 256 colours.
#include "canvas.h"

#include <string>

namespace {

constexpr int kWidth = 256;
constexpr int kHeight = 100;
constexpr int kHorizonY = 64;

// The palette: four ramps, darkest first.
constexpr int kSkyFirst = 0;
constexpr int kSkySteps = 96;
constexpr int kCopperFirst = 96;
constexpr int kCopperSteps = 96;
constexpr int kGridFirst = 192;
constexpr int kGridSteps = 32;
constexpr int kStarFirst = 224;
constexpr int kStarSteps = 32;

Colour Mix(Colour a, Colour b, double t) {
    auto channel = [t](int from, int to) { return static_cast<std::uint8_t>(std::lround(from + (to - from) * t)); };
    return {channel(a.red, b.red), channel(a.green, b.green), channel(a.blue, b.blue)};
}

// A ramp through several colours at even spacing.
void AddRamp(std::vector<Colour>& palette, std::initializer_list<Colour> stops, int steps) {
    const std::vector<Colour> colours(stops);
    const int segments = static_cast<int>(colours.size()) - 1;
    for (int i = 0; i < steps; ++i) {
        const double position = static_cast<double>(i) / (steps - 1) * segments;
        const int segment = std::min(segments - 1, static_cast<int>(position));
        palette.push_back(Mix(colours[segment], colours[segment + 1], position - segment));
    }
}

std::vector<Colour> LogoPalette() {
    std::vector<Colour> palette;
    AddRamp(palette, {{4, 6, 30}, {22, 20, 78}, {70, 44, 120}}, kSkySteps);
    AddRamp(palette, {{26, 8, 4}, {120, 52, 22}, {200, 118, 58}, {255, 236, 200}}, kCopperSteps);
    AddRamp(palette, {{0, 28, 48}, {30, 150, 170}, {120, 255, 240}}, kGridSteps);
    AddRamp(palette, {{70, 70, 100}, {255, 255, 255}}, kStarSteps);
    return palette;
}

// 5 x 7 block letters, '#' set.
const char* const* Glyph(char letter) {
    static const char* const kS[] = {".####", "#....", "#....", ".###.", "....#", "....#", "####."};
    static const char* const kP[] = {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."};
    static const char* const kA[] = {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"};
    static const char* const kR[] = {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"};
    static const char* const kE[] = {"#####", "#....", "#....", "####.", "#....", "#....", "#####"};
    static const char* const kC[] = {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."};
    static const char* const kN[] = {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"};
    static const char* const kV[] = {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."};
    switch (letter) {
    case 'S': return kS;
    case 'P': return kP;
    case 'A': return kA;
    case 'R': return kR;
    case 'E': return kE;
    case 'C': return kC;
    case 'N': return kN;
    case 'V': return kV;
    default: return nullptr;  // a space
    }
}

constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;

// Each letter cell `scale` pixels square; `shade` gives a cell's ramp index
// from its row (0 at the top of the letter, 1 at the bottom).
template <typename Shade>
void DrawText(IndexedPicture& picture, const std::string& text, int left, int top, int scale, int shadowIndex,
              Shade shade) {
    const int advance = (kGlyphWidth + 1) * scale;
    for (int pass = 0; pass < 2; ++pass) {
        const int offset = pass == 0 ? std::max(1, scale / 2) : 0;  // the shadow first
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char* const* glyph = Glyph(text[i]);
            for (int row = 0; glyph != nullptr && row < kGlyphHeight; ++row) {
                for (int column = 0; column < kGlyphWidth; ++column) {
                    if (glyph[row][column] != '#') {
                        continue;
                    }
                    for (int py = 0; py < scale; ++py) {
                        for (int px = 0; px < scale; ++px) {
                            const int x = left + static_cast<int>(i) * advance + column * scale + px + offset;
                            const int y = top + row * scale + py + offset;
                            const double down = (row * scale + py) / static_cast<double>(kGlyphHeight * scale - 1);
                            picture.Set(x, y, pass == 0 ? shadowIndex : shade(down, x, y));
                        }
                    }
                }
            }
        }
    }
}

void DrawSky(IndexedPicture& picture) {
    for (int y = 0; y < kHeight; ++y) {
        // Brightest at the horizon, dark again towards the bottom edge.
        const double shade = y <= kHorizonY ? static_cast<double>(y) / kHorizonY
                                            : 1.0 - 1.6 * (y - kHorizonY) / static_cast<double>(kHeight - kHorizonY);
        for (int x = 0; x < kWidth; ++x) {
            picture.Set(x, y, kSkyFirst + DitheredStep(shade * 0.85, kSkySteps, x, y));
        }
    }
}

// Stars from a small generator of their own, so the sky is the same on
// every build.
void DrawStars(IndexedPicture& picture) {
    constexpr int kStars = 80;
    std::uint32_t state = 2002;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    for (int i = 0; i < kStars; ++i) {
        const int x = static_cast<int>(next() % kWidth);
        const int y = static_cast<int>(next() % (kHorizonY - 6));
        picture.Set(x, y, kStarFirst + static_cast<int>(next() % kStarSteps));
    }
}

// Depth lines converge on the horizon; rays leave the vanishing point.
void DrawGrid(IndexedPicture& picture) {
    constexpr int kDepthLines = 7;
    constexpr int kRays = 10;
    constexpr int kRaySpacing = 36;  // pixels apart at the bottom edge
    const int floorDepth = kHeight - 1 - kHorizonY;
    for (int k = 0; k < kDepthLines; ++k) {
        const int y = kHorizonY + static_cast<int>(std::lround(floorDepth / (1.0 + 0.55 * k)));
        const double nearness = 1.0 - static_cast<double>(k) / kDepthLines;
        DrawLine(picture, 0, y, kWidth - 1, y, kGridFirst + static_cast<int>(nearness * (kGridSteps - 1)));
    }
    const int centre = kWidth / 2;
    // Rays start a little below the horizon, where they still stand apart.
    constexpr int kRayStart = 5;  // pixels below the horizon
    for (int i = -kRays; i <= kRays; ++i) {
        const int top = centre + i * kRaySpacing * kRayStart / floorDepth;
        DrawLine(picture, top, kHorizonY + kRayStart, centre + i * kRaySpacing, kHeight - 1,
                 kGridFirst + kGridSteps / 2);
    }
}

void DrawBall(IndexedPicture& picture) {
    constexpr double kCentreX = 54.0;
    constexpr double kCentreY = 52.0;
    constexpr double kRadius = 38.0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const double shade = BallShade((x + 0.5 - kCentreX) / kRadius, (y + 0.5 - kCentreY) / kRadius);
            if (shade >= 0.0) {
                picture.Set(x, y, kCopperFirst + DitheredStep(shade, kCopperSteps, x, y));
            }
        }
    }
}

}  // namespace

IndexedPicture DrawLogo() {
    IndexedPicture picture(kWidth, kHeight, LogoPalette());
    DrawSky(picture);
    DrawStars(picture);
    DrawGrid(picture);
    DrawBall(picture);
    DrawText(picture, "SPARSE", 106, 10, 4, kSkyFirst, [](double down, int x, int y) {
        return kCopperFirst + DitheredStep(0.95 - 0.55 * down, kCopperSteps, x, y);
    });
    DrawText(picture, "SCREEN SAVER", 106, 46, 2, kSkyFirst, [](double down, int, int) {
        return kStarFirst + static_cast<int>((1.0 - 0.4 * down) * (kStarSteps - 1));
    });
    return picture;
}
