/*
 * Encodes compiled resources in the little-endian layouts the Windows resource loader reads, and
 * slices bitmap and icon files read from disk. Writer appends 16- and 32-bit fields, UTF-16
 * strings and ordinal-or-name fields; DialogTemplateBytes and StringBundleBytes build whole
 * resources with it. BitmapResourceBytes and ReadIconFile check a file's header before cutting it
 * up. IconGroupBytes then describes the images ReadIconFile returned, naming each by a resource id
 * the caller chose.
 */
#include "resource_formats.h"

namespace {

constexpr std::uint16_t kOrdinalMarker = 0xFFFF;
constexpr std::uint16_t kExtendedVersion = 1;
constexpr std::uint16_t kExtendedSignature = 0xFFFF;
constexpr std::size_t kBitmapFileHeaderBytes = 14;
constexpr std::size_t kIconDirectoryBytes = 6;
constexpr std::size_t kIconFileEntryBytes = 16;
constexpr std::size_t kInfoHeaderBytes = 40;
constexpr std::uint16_t kIconType = 1;

class Writer {
public:
    void Word(std::uint32_t value) {
        bytes_.push_back(static_cast<std::uint8_t>(value & 0xFF));
        bytes_.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
    }
    void Dword(std::uint32_t value) {
        Word(value & 0xFFFF);
        Word(value >> 16);
    }
    void Byte(std::uint8_t value) { bytes_.push_back(value); }
    // ASCII widened to UTF-16, zero-terminated.
    void String(const std::string& text) {
        // Each byte becomes one UTF-16 unit of the same value, so bytes above 0x7F come out as
        // code points 0x80 to 0xFF.
        for (char c : text) {
            Word(static_cast<std::uint8_t>(c));
        }
        Word(0);
    }
    void Name(const NameOrOrdinal& name) {
        // An ordinal is written as the 0xFFFF marker followed by its number, and a name as a
        // zero-terminated string.
        if (name.isOrdinal) {
            Word(kOrdinalMarker);
            Word(name.ordinal);
        } else {
            String(name.text);
        }
    }
    // Pads with zeros to a multiple of `bytes`, counted from the start of this resource's buffer.
    void AlignTo(std::size_t bytes) {
        while (bytes_.size() % bytes != 0) {
            bytes_.push_back(0);
        }
    }
    Bytes& Result() { return bytes_; }

private:
    Bytes bytes_;
};

// Callers must first make sure that four bytes (two for ReadWord) exist at `at`; no bounds are
// tested here.
std::uint32_t ReadDword(const Bytes& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | (static_cast<std::uint32_t>(bytes[at + 1]) << 8) |
           (static_cast<std::uint32_t>(bytes[at + 2]) << 16) | (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

std::uint16_t ReadWord(const Bytes& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

}  // namespace

Bytes DialogTemplateBytes(const DialogSpec& dialog) {
    Writer out;
    // Version 1 with signature 0xFFFF marks the extended template layout, which carries help ids
    // and 32-bit extended styles for the dialog and each item.
    out.Word(kExtendedVersion);
    out.Word(kExtendedSignature);
    out.Dword(dialog.helpId);
    out.Dword(dialog.exStyle);
    out.Dword(dialog.style);
    out.Word(static_cast<std::uint32_t>(dialog.items.size()));
    out.Word(static_cast<std::uint16_t>(dialog.x));
    out.Word(static_cast<std::uint16_t>(dialog.y));
    out.Word(static_cast<std::uint16_t>(dialog.cx));
    out.Word(static_cast<std::uint16_t>(dialog.cy));
    out.Name(dialog.menu);
    out.Name(dialog.windowClass);
    out.String(dialog.caption);
    // The font block depends on the style bit, not on hasFont. The script compiler sets DS_SETFONT
    // whenever FONT was given, which keeps the two in step.
    if (dialog.style & kSetFontStyle) {
        out.Word(dialog.pointSize);
        out.Word(dialog.weight);
        out.Byte(dialog.italic);
        out.Byte(dialog.charSet);
        out.String(dialog.faceName);
    }
    for (const DialogItemSpec& item : dialog.items) {
        // Every item starts on a four-byte boundary, because the caption, the face name and the
        // previous item's strings can leave the buffer at any even length.
        out.AlignTo(4);
        out.Dword(item.helpId);
        out.Dword(item.exStyle);
        out.Dword(item.style);
        out.Word(static_cast<std::uint16_t>(item.x));
        out.Word(static_cast<std::uint16_t>(item.y));
        out.Word(static_cast<std::uint16_t>(item.cx));
        out.Word(static_cast<std::uint16_t>(item.cy));
        out.Dword(item.id);
        out.Name(item.windowClass);
        out.Name(item.text);
        out.Word(0);  // no creation data
    }
    return out.Result();
}

// Each string as its length in UTF-16 units and those units, unterminated.
Bytes StringBundleBytes(const std::vector<std::string>& strings) {
    Writer out;
    // Always writes 16 entries. Missing strings become a single zero length, and strings beyond
    // the sixteenth are left out. The length counts bytes, which equals UTF-16 units because each
    // byte becomes one unit.
    for (int i = 0; i < kStringsPerBundle; ++i) {
        const std::string text = i < static_cast<int>(strings.size()) ? strings[i] : std::string();
        out.Word(static_cast<std::uint32_t>(text.size()));
        for (char c : text) {
            out.Word(static_cast<std::uint8_t>(c));
        }
    }
    return out.Result();
}

bool BitmapResourceBytes(const Bytes& file, Bytes* resource, std::string* reason) {
    // The file must hold at least its file header and a 40-byte info header. The offset stored in
    // the file header is not consulted; the resource is simply everything after byte 14.
    if (file.size() < kBitmapFileHeaderBytes + kInfoHeaderBytes || file[0] != 'B' || file[1] != 'M') {
        *reason = "not a bitmap file";
        return false;
    }
    resource->assign(file.begin() + kBitmapFileHeaderBytes, file.end());
    return true;
}

bool ReadIconFile(const Bytes& file, std::vector<IconImage>* images, std::string* reason) {
    if (file.size() < kIconDirectoryBytes || ReadWord(file, 0) != 0 || ReadWord(file, 2) != kIconType) {
        *reason = "not an icon file";
        return false;
    }
    // Directory entries are 16 bytes each, starting at offset 6. A directory that lists no images
    // is treated as cut short.
    const std::size_t count = ReadWord(file, 4);
    if (count == 0 || file.size() < kIconDirectoryBytes + count * kIconFileEntryBytes) {
        *reason = "icon directory cut short";
        return false;
    }
    images->clear();
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = kIconDirectoryBytes + i * kIconFileEntryBytes;
        const std::uint32_t size = ReadDword(file, entry + 8);
        const std::uint32_t offset = ReadDword(file, entry + 12);
        // The offset is tested first so that file.size() - offset cannot wrap. In a 100-byte file,
        // offset 90 with size 20 fails because only 10 bytes remain. On failure, images already
        // pushed stay in *images.
        if (offset > file.size() || file.size() - offset < size || size < kInfoHeaderBytes) {
            *reason = "icon image " + std::to_string(i + 1) + " lies outside the file";
            return false;
        }
        IconImage image{file[entry], file[entry + 1], file[entry + 2], ReadWord(file, entry + 4),
                        ReadWord(file, entry + 6), Bytes(file.begin() + offset, file.begin() + offset + size)};
        // Many files leave planes and depth out of the directory; the
        // image's own header has them.
        if (image.planes == 0) {
            // Offsets 12 and 14 of the 40-byte info header hold the planes and the bit count; the
            // size check above guarantees both are there.
            image.planes = ReadWord(image.data, 12);
        }
        if (image.bitCount == 0) {
            image.bitCount = ReadWord(image.data, 14);
        }
        images->push_back(std::move(image));
    }
    return true;
}

// Each 14-byte entry copies the image's directory fields and puts its resource id where the file
// had an offset. ids must hold at least one entry per image.
Bytes IconGroupBytes(const std::vector<IconImage>& images, const std::vector<std::uint16_t>& ids) {
    Writer out;
    out.Word(0);
    out.Word(kIconType);
    out.Word(static_cast<std::uint32_t>(images.size()));
    for (std::size_t i = 0; i < images.size(); ++i) {
        out.Byte(images[i].width);
        out.Byte(images[i].height);
        out.Byte(images[i].colourCount);
        out.Byte(0);
        out.Word(images[i].planes);
        out.Word(images[i].bitCount);
        out.Dword(static_cast<std::uint32_t>(images[i].data.size()));
        out.Word(ids[i]);
    }
    return out.Result();
}
