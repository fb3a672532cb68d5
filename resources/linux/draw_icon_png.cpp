// Build-time tool: the saver's icon as a PNG for the desktop, drawn by the
// same code as the icon resource.
//
//   draw_icon_png SIZE ICON.png
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "canvas.h"

namespace {

// Sizes outside 16 to 512 are refused with the usage line and exit code 2.
constexpr int kSmallestSize = 16;   // pixels square
constexpr int kLargestSize = 512;
constexpr int kChannels = 4;        // red, green, blue, alpha
constexpr png_byte kOpaque = 255;

bool WritePng(const char* path, const IndexedPicture& picture) {
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // libpng jumps back here on any later error. Both structures are then freed, even when info is
    // still null, and the file is closed.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // One RGBA row buffer is reused for every row of the picture.
    std::vector<png_byte> row(static_cast<std::size_t>(picture.width) * kChannels);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const std::size_t index = static_cast<std::size_t>(y) * picture.width + x;
            // Each pixel holds a palette index. Its transparent flag gives alpha 0; otherwise the
            // pixel is fully opaque.
            const Colour colour = picture.palette[picture.pixels[index]];
            png_byte* pixel = &row[static_cast<std::size_t>(x) * kChannels];
            pixel[0] = colour.red;
            pixel[1] = colour.green;
            pixel[2] = colour.blue;
            pixel[3] = picture.transparent[index] ? 0 : kOpaque;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing is checked too, so a failed final flush counts as a failed write.
    return std::fclose(file) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    // A size that is not a number reads as 0 through atoi, so it falls below the smallest size.
    const int size = argc == 3 ? std::atoi(argv[1]) : 0;
    if (size < kSmallestSize || size > kLargestSize) {
        std::fprintf(stderr, "usage: %s SIZE ICON.png (SIZE %d to %d)\n", argv[0], kSmallestSize, kLargestSize);
        return 2;
    }
    if (!WritePng(argv[2], DrawIcon(size))) {
        std::fprintf(stderr, "draw_icon_png: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
