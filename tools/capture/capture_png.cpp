/*
 * Encodes an 8-bit RGB or RGBA picture to PNG in memory with libpng's simplified API, and writes
 * it through the output layer as a whole file.
 */
#include "tools/capture/capture_png.h"

#include <png.h>

#include "tools/output/output_file.h"

bool EncodePng(const PngPicture& picture, std::vector<std::uint8_t>* bytes, std::string* error) {
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(picture.width);
    image.height = png_uint_32(picture.height);
    image.format = picture.channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    // Speed over size: a capture writes thousands of these.
    image.flags = PNG_IMAGE_FLAG_FAST;
    const png_int_32 rowBytes = picture.width * picture.channels;
    // A negative stride tells libpng that the first row in memory is the bottom one. The pixel
    // pointer still points to the buffer's start.
    const png_int_32 stride = picture.bottomUp ? -rowBytes : rowBytes;
    // The worst case is known, so the picture is compressed once.
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
    bytes->resize(size);
    // `size` goes in as the buffer's capacity and comes out as the bytes actually written. The 0
    // means no conversion to 8 bits is asked for.
    if (!png_image_write_to_memory(&image, bytes->data(), &size, 0, picture.pixels, stride, nullptr)) {
        *error = std::string("cannot make a PNG picture: ") + image.message;
        png_image_free(&image);
        return false;
    }
    // The vector is shrunk from the worst-case size to the PNG's real length.
    bytes->resize(size);
    return true;
}

bool WritePngFile(const std::string& path, const PngPicture& picture, std::string* error) {
    std::vector<std::uint8_t> bytes;
    return EncodePng(picture, &bytes, error) && WriteWholeOutputFile(path, bytes, error);
}
