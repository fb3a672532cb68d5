// Icon group 1, the saver's icon: a copper ball with a ring around it, in
// the sixteen standard colours, drawn at any size (32 and 16 pixels here).
#include "canvas.h"

namespace {

// The sixteen colours every display shows.
const std::vector<Colour>& StandardColours() {
    static const std::vector<Colour> kColours = {
        {0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0}, {0, 0, 128},   {128, 0, 128},
        {0, 128, 128},   {192, 192, 192}, {128, 128, 128}, {255, 0, 0}, {0, 255, 0},   {255, 255, 0},
        {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
    return kColours;
}

constexpr int kBlack = 0;
constexpr int kMaroon = 1;
constexpr int kTeal = 6;
constexpr int kRed = 9;
constexpr int kYellow = 11;
constexpr int kAqua = 14;
constexpr int kWhite = 15;

// Copper from the standard colours, dithered between neighbours.
constexpr int kCopperRamp[] = {kBlack, kMaroon, kRed, kYellow, kWhite};
constexpr int kCopperSteps = 5;

// The ring lies tilted around the ball; only its near half passes in front.
void DrawRing(IndexedPicture& picture, double centre, double radius, bool nearHalf) {
    const double across = radius * 1.45;
    const double high = radius * 0.38;
    const int points = picture.width * 8;
    for (int i = 0; i < points; ++i) {
        const double angle = 2.0 * 3.14159265358979 * i / points;
        const bool near = std::sin(angle) > 0.0;
        if (near != nearHalf) {
            continue;
        }
        const double x = centre + across * std::cos(angle);
        const double y = centre + high * std::sin(angle) - 0.25 * across * std::cos(angle);
        const int px = static_cast<int>(std::floor(x));
        const int py = static_cast<int>(std::floor(y));
        if (px >= 0 && py >= 0 && px < picture.width && py < picture.height) {
            picture.Set(px, py, near ? kAqua : kTeal);
            picture.transparent[static_cast<std::size_t>(py) * picture.width + px] = 0;
        }
    }
}

}  // namespace

IndexedPicture DrawIcon(int size) {
    IndexedPicture picture(size, size, StandardColours());
    std::fill(picture.transparent.begin(), picture.transparent.end(), 1);
    const double centre = size / 2.0;
    const double radius = size * 0.34;
    DrawRing(picture, centre, radius, false);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double shade = BallShade((x + 0.5 - centre) / radius, (y + 0.5 - centre) / radius);
            if (shade >= 0.0) {
                picture.Set(x, y, kCopperRamp[DitheredStep(shade, kCopperSteps, x, y)]);
                picture.transparent[static_cast<std::size_t>(y) * size + x] = 0;
            }
        }
    }
    DrawRing(picture, centre, radius, true);
    return picture;
}
