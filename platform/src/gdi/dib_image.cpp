/*
 * Decodes uncompressed device-independent bitmaps into RGBA pixels with the top row first.
 * ReadHeader checks the header fields and normalises the row count and colour count.
 * DecodeColourRows then walks the colour table and pixel rows, converting each pixel through
 * ReadPixel. DecodeIconImage carries on from the offset DecodeColourRows reports and clears alpha
 * where the 1-bit mask is set. DecodeColourRows trusts the sizes in the header, so ReadHeader must
 * succeed before it is called.
 */
#include "gdi/dib_image.h"

#include <cstdint>

namespace {

// Smallest header accepted; a longer one is skipped by headerBytes, and the colour table starts
// right after it.
constexpr std::size_t kInfoHeaderBytes = 40;
constexpr std::size_t kColourEntryBytes = 4;  // blue, green, red, unused
constexpr DWORD kUncompressed = 0;            // BI_RGB
constexpr int kMaxSide = 4096;                // pixels; far beyond any resource here
constexpr BYTE kOpaque = 255;

struct DibHeader {
    DWORD headerBytes;
    int width;
    int height;  // rows of the colour image, whatever the direction
    bool topDown;
    WORD bitCount;
    DWORD compression;
    DWORD coloursUsed;
};

DWORD ReadDword(const BYTE* p) {
    return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
           (static_cast<DWORD>(p[3]) << 24);
}

WORD ReadWord(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }

// Rows are padded to whole 32-bit words: width 10 at 24 bits is 240 bits, (240 + 31) / 32 * 4 = 32
// bytes for 30 bytes of pixels.
std::size_t RowBytes(int width, int bitCount) {
    return (static_cast<std::size_t>(width) * static_cast<std::size_t>(bitCount) + 31) / 32 * 4;
}

// heightDivisor is 2 for icons, whose stored height counts the colour rows and the mask rows: a
// stored 64 gives header->height 32, and an odd height is rejected.
bool ReadHeader(const BYTE* data, std::size_t size, int heightDivisor, DibHeader* header, std::string* reason) {
    if (data == nullptr || size < kInfoHeaderBytes) {
        *reason = "shorter than a bitmap header";
        return false;
    }
    header->headerBytes = ReadDword(data);
    // Read as signed because a negative height marks rows stored top-down.
    const auto width = static_cast<LONG>(ReadDword(data + 4));
    const auto height = static_cast<LONG>(ReadDword(data + 8));
    header->bitCount = ReadWord(data + 14);
    header->compression = ReadDword(data + 16);
    header->coloursUsed = ReadDword(data + 32);
    if (header->headerBytes < kInfoHeaderBytes || header->headerBytes > size) {
        *reason = "bitmap header of an unknown size";
        return false;
    }
    if (header->compression != kUncompressed) {
        *reason = "compressed bitmaps are not supported";
        return false;
    }
    header->topDown = height < 0;
    // Widened before negating, so the most negative LONG does not overflow.
    const std::int64_t rows = height < 0 ? -static_cast<std::int64_t>(height) : height;
    if (width <= 0 || width > kMaxSide || rows <= 0 || rows > static_cast<std::int64_t>(kMaxSide) * heightDivisor ||
        rows % heightDivisor != 0) {
        *reason = "bitmap size out of range";
        return false;
    }
    header->width = width;
    header->height = static_cast<int>(rows / heightDivisor);
    switch (header->bitCount) {
    case 1:
    case 4:
    case 8:
        // A colour count of zero means the full table, for example 256 entries at 8 bits. A larger
        // count than the depth can index is refused.
        if (header->coloursUsed > (1u << header->bitCount)) {
            *reason = "more colours than the bit depth holds";
            return false;
        }
        if (header->coloursUsed == 0) {
            header->coloursUsed = 1u << header->bitCount;
        }
        return true;
    case 24:
    case 32:
        // These depths carry no colour table, so the pixel rows follow the header directly.
        header->coloursUsed = 0;
        return true;
    default:
        *reason = std::to_string(header->bitCount) + "-bit bitmaps are not supported";
        return false;
    }
}

// Index or colour of pixel x in a row.
void ReadPixel(const DibHeader& header, const BYTE* row, const BYTE* colours, int x, BYTE* rgba) {
    const BYTE* bgr = nullptr;
    if (header.bitCount <= 8) {
        // Pixels are packed from the high bits down. At 4 bits and x = 3, perByte is 2 and shift
        // is (2 - 1 - 1) * 4 = 0, so the value is the low nibble of row[1].
        const int perByte = 8 / header.bitCount;
        const int shift = (perByte - 1 - x % perByte) * header.bitCount;
        const unsigned index = (row[x / perByte] >> shift) & ((1u << header.bitCount) - 1);
        // An index past a short colour table reads as black.
        static constexpr BYTE kBlack[3] = {0, 0, 0};
        bgr = index < header.coloursUsed ? colours + index * kColourEntryBytes : kBlack;
    } else {
        // 24-bit pixels take 3 bytes and 32-bit pixels take 4, with the fourth byte ignored,
        // because alpha is always set opaque.
        bgr = row + static_cast<std::size_t>(x) * (header.bitCount / 8);
    }
    // Stored order is blue, green, red, which is reversed here into RGBA.
    rgba[0] = bgr[2];
    rgba[1] = bgr[1];
    rgba[2] = bgr[0];
    rgba[3] = kOpaque;
}

// Decodes the colour rows; `end` is set to the first byte after them.
bool DecodeColourRows(const BYTE* data, std::size_t size, const DibHeader& header, RgbaImage* image,
                      std::size_t* end, std::string* reason) {
    const BYTE* colours = data + header.headerBytes;
    const std::size_t colourBytes = header.coloursUsed * kColourEntryBytes;
    const std::size_t rowBytes = RowBytes(header.width, header.bitCount);
    const std::size_t pixelStart = header.headerBytes + colourBytes;
    const std::size_t pixelBytes = rowBytes * static_cast<std::size_t>(header.height);
    // Compares against the bytes left rather than adding offsets, so the check itself cannot wrap.
    if (pixelStart > size || size - pixelStart < pixelBytes) {
        *reason = "bitmap data cut short";
        return false;
    }
    image->width = header.width;
    image->height = header.height;
    image->pixels.assign(static_cast<std::size_t>(header.width) * header.height * 4, 0);
    for (int y = 0; y < header.height; ++y) {
        // Bottom-up images store the last visible row first; output is always top row first.
        const int stored = header.topDown ? y : header.height - 1 - y;
        const BYTE* row = data + pixelStart + rowBytes * static_cast<std::size_t>(stored);
        BYTE* out = image->pixels.data() + static_cast<std::size_t>(y) * header.width * 4;
        for (int x = 0; x < header.width; ++x) {
            ReadPixel(header, row, colours, x, out + static_cast<std::size_t>(x) * 4);
        }
    }
    *end = pixelStart + pixelBytes;
    return true;
}

}  // namespace

bool DecodeDib(const BYTE* data, std::size_t size, RgbaImage* image, std::string* reason) {
    DibHeader header{};
    std::size_t end = 0;
    // A plain bitmap has no mask, so its row count is taken whole and `end` goes unused.
    return ReadHeader(data, size, 1, &header, reason) && DecodeColourRows(data, size, header, image, &end, reason);
}

bool DecodeIconImage(const BYTE* data, std::size_t size, RgbaImage* image, std::string* reason) {
    DibHeader header{};
    std::size_t end = 0;
    if (!ReadHeader(data, size, 2, &header, reason) || !DecodeColourRows(data, size, header, image, &end, reason)) {
        return false;
    }
    // Mask rows are padded like colour rows: a 32-pixel-wide mask row is 4 bytes.
    const std::size_t maskRowBytes = RowBytes(header.width, 1);
    // No underflow here, because DecodeColourRows only succeeds with end no larger than size.
    if (size - end < maskRowBytes * static_cast<std::size_t>(header.height)) {
        *reason = "icon mask cut short";
        return false;
    }
    for (int y = 0; y < header.height; ++y) {
        const int stored = header.topDown ? y : header.height - 1 - y;
        const BYTE* mask = data + end + maskRowBytes * static_cast<std::size_t>(stored);
        for (int x = 0; x < header.width; ++x) {
            // The leftmost pixel is the byte's top bit; a set bit makes that pixel fully
            // transparent.
            if ((mask[x / 8] >> (7 - x % 8)) & 1) {
                image->pixels[(static_cast<std::size_t>(y) * header.width + x) * 4 + 3] = 0;
            }
        }
    }
    return true;
}
