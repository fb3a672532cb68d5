/*
 * Serialises indexed pictures into the bytes of uncompressed Windows bitmap and icon files.
 * ByteWriter gathers little-endian fields. PackedRows turns a picture into bottom-up rows padded
 * to four bytes, and InfoHeader and Palette write the 40-byte header and colour table that both
 * formats share. BitmapFile wraps one 8-bit image in a file header. IconFile builds a 4-bit image
 * and a 1-bit transparency mask for each picture through IconImage, then puts a directory of their
 * sizes and offsets in front of them. WriteBytes stores any of these results on disk.
 */
#include "image_files.h"

#include <fstream>

namespace {

// These sizes fix the offsets computed in BitmapFile and IconFile, so they must match what
// InfoHeader and the directory loop actually write.
constexpr int kFileHeaderBytes = 14;
constexpr int kInfoHeaderBytes = 40;
constexpr int kIconDirectoryBytes = 6;
constexpr int kIconEntryBytes = 16;
constexpr int kBitmapColours = 256;
constexpr int kIconColours = 16;

class ByteWriter {
public:
    // Keeps only the low eight bits. Word and Dword build on it to write the least significant
    // byte first, so Dword(0x12345678) appends 78 56 34 12.
    void Byte(std::uint32_t value) { bytes_.push_back(static_cast<std::uint8_t>(value)); }
    void Word(std::uint32_t value) {
        Byte(value & 0xFF);
        Byte(value >> 8);
    }
    void Dword(std::uint32_t value) {
        Word(value & 0xFFFF);
        Word(value >> 16);
    }
    void Append(const std::vector<std::uint8_t>& more) { bytes_.insert(bytes_.end(), more.begin(), more.end()); }
    std::vector<std::uint8_t>& Bytes() { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

// Bits per row rounded up to a whole 32-bit unit: width 10 at 8 bits gives (80 + 31) / 32 * 4 = 12
// bytes, and width 32 at 4 bits gives 16.
std::uint32_t RowBytes(int width, int bits) { return static_cast<std::uint32_t>((width * bits + 31) / 32 * 4); }

void InfoHeader(ByteWriter& out, int width, int rows, int bits, int colours, std::uint32_t imageBytes) {
    out.Dword(kInfoHeaderBytes);
    out.Dword(static_cast<std::uint32_t>(width));
    out.Dword(static_cast<std::uint32_t>(rows));  // positive: bottom row first
    out.Word(1);                                   // planes
    out.Word(static_cast<std::uint32_t>(bits));
    out.Dword(0);  // uncompressed
    out.Dword(imageBytes);
    out.Dword(0);  // pixels per metre, x and y: unspecified
    out.Dword(0);
    out.Dword(static_cast<std::uint32_t>(colours));
    out.Dword(0);  // all colours important
}

// Writes exactly `colours` entries in blue, green, red, zero order. Slots beyond the picture's
// palette are black, and palette entries past `colours` are left out.
void Palette(ByteWriter& out, const IndexedPicture& picture, int colours) {
    for (int i = 0; i < colours; ++i) {
        const Colour c = i < static_cast<int>(picture.palette.size()) ? picture.palette[i] : Colour{0, 0, 0};
        out.Byte(c.blue);
        out.Byte(c.green);
        out.Byte(c.red);
        out.Byte(0);
    }
}

// Rows bottom first, each padded to four bytes; `bits` is 1, 4 or 8 and
// `value` gives a pixel's bits.
template <typename Value>
std::vector<std::uint8_t> PackedRows(const IndexedPicture& picture, int bits, Value value) {
    const std::uint32_t rowBytes = RowBytes(picture.width, bits);
    std::vector<std::uint8_t> rows(rowBytes * picture.height, 0);
    for (int y = 0; y < picture.height; ++y) {
        // Row y goes to slot height - 1 - y, so the picture's top row ends up last in the buffer,
        // as the positive height written by InfoHeader requires.
        std::uint8_t* row = rows.data() + rowBytes * (picture.height - 1 - y);
        for (int x = 0; x < picture.width; ++x) {
            const int bit = x * bits;
            // The leftmost pixel takes the highest bits of its byte. At 4 bits, x = 0 shifts by 4
            // into the high nibble and x = 1 shifts by 0 into the low one; at 1 bit, x = 0 shifts
            // by 7.
            row[bit / 8] |= static_cast<std::uint8_t>(value(x, y) << (8 - bits - bit % 8));
        }
    }
    return rows;
}

std::vector<std::uint8_t> IconImage(const IndexedPicture& picture) {
    // Only the low four bits of each index survive, so the icon can show only the first 16 palette
    // colours.
    const auto colourRows = PackedRows(picture, 4, [&](int x, int y) { return picture.At(x, y) & 0x0F; });
    const auto maskRows = PackedRows(picture, 1, [&](int x, int y) {
        return static_cast<int>(picture.transparent[static_cast<std::size_t>(y) * picture.width + x]);
    });
    ByteWriter out;
    // The height counts the colour rows and the mask rows.
    InfoHeader(out, picture.width, picture.height * 2, 4, kIconColours,
               static_cast<std::uint32_t>(colourRows.size() + maskRows.size()));
    Palette(out, picture, kIconColours);
    out.Append(colourRows);
    out.Append(maskRows);
    return out.Bytes();
}

}  // namespace

std::vector<std::uint8_t> BitmapFile(const IndexedPicture& picture) {
    const auto rows = PackedRows(picture, 8, [&](int x, int y) { return picture.At(x, y); });
    // 14 + 40 + 256 * 4 = 1078, where the pixels begin after the full 256-entry palette.
    const std::uint32_t pixelOffset = kFileHeaderBytes + kInfoHeaderBytes + kBitmapColours * 4;
    ByteWriter out;
    out.Byte('B');
    out.Byte('M');
    out.Dword(pixelOffset + static_cast<std::uint32_t>(rows.size()));
    out.Dword(0);  // reserved
    out.Dword(pixelOffset);
    InfoHeader(out, picture.width, picture.height, 8, kBitmapColours, static_cast<std::uint32_t>(rows.size()));
    Palette(out, picture, kBitmapColours);
    out.Append(rows);
    return out.Bytes();
}

std::vector<std::uint8_t> IconFile(const std::vector<IndexedPicture>& pictures) {
    std::vector<std::vector<std::uint8_t>> images;
    for (const IndexedPicture& picture : pictures) {
        images.push_back(IconImage(picture));
    }
    ByteWriter out;
    out.Word(0);  // reserved
    out.Word(1);  // icons, not cursors
    out.Word(static_cast<std::uint32_t>(images.size()));
    // The first image follows the directory: with two pictures it starts at 6 + 2 * 16 = 38, and
    // each later offset grows by the size of the image before it.
    std::uint32_t offset = kIconDirectoryBytes + kIconEntryBytes * static_cast<std::uint32_t>(images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        out.Byte(static_cast<std::uint32_t>(pictures[i].width));  // 256 would be written as 0
        out.Byte(static_cast<std::uint32_t>(pictures[i].height));
        out.Byte(kIconColours);
        out.Byte(0);  // reserved
        out.Word(1);  // planes
        out.Word(4);  // bits per pixel
        out.Dword(static_cast<std::uint32_t>(images[i].size()));
        out.Dword(offset);
        offset += static_cast<std::uint32_t>(images[i].size());
    }
    for (const auto& image : images) {
        out.Append(image);
    }
    return out.Bytes();
}

bool WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    file.close();
    // Reports the stream's state after close, so a file that cannot be opened, written or closed
    // gives false.
    return static_cast<bool>(file);
}
