// Build-time tool: draws the saver's pictures for the resource script.
//
//   draw_art LOGO.bmp ICON.ico
#include <cstdio>

#include "image_files.h"

namespace {

constexpr int kLargeIcon = 32;  // pixels square
constexpr int kSmallIcon = 16;

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s LOGO.bmp ICON.ico\n", argv[0]);
        return 2;
    }
    if (!WriteBytes(argv[1], BitmapFile(DrawLogo()))) {
        std::fprintf(stderr, "draw_art: cannot write %s\n", argv[1]);
        return 1;
    }
    if (!WriteBytes(argv[2], IconFile({DrawIcon(kLargeIcon), DrawIcon(kSmallIcon)}))) {
        std::fprintf(stderr, "draw_art: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
