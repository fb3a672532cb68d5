/*
 * Parses an extended dialog template from raw resource bytes into a DialogTemplate.
 * ParseDialogTemplate reads the header, then the font block when DS_SETFONT is set, then each
 * control through ReadItem. Every read goes through one TemplateReader. Once any read or alignment
 * would pass the end, its failed flag stays set, so several fields can be read and checked once.
 * Strings are converted from UTF-16 to UTF-8 as they are read. The result is built in a local and
 * moved into *parsed only after every item is read, so a failed parse leaves *parsed unchanged.
 */
#include "dialog/dialog_template.h"


namespace {

// A DLGTEMPLATEEX starts with version 1 and then 0xFFFF, which tells it apart from the older
// DLGTEMPLATE.
constexpr WORD kExtendedVersion = 1;
constexpr WORD kExtendedSignature = 0xFFFF;
// A name field that starts with this word holds an ordinal in the next word instead of a string.
constexpr WORD kOrdinalMarker = 0xFFFF;
constexpr char32_t kReplacementCharacter = 0xFFFD;

// Reads little-endian fields from the template, never past its end; any
// read that would go past it sets `failed`.
class TemplateReader {
public:
    TemplateReader(const BYTE* data, std::size_t size) : data_(data), size_(size) {}

    bool Failed() const { return failed_; }

    // After a failure every read returns 0, which ends String loops and makes NameOrOrdinal return
    // an empty name.
    WORD Word() {
        if (!Has(2)) {
            return 0;
        }
        // Little-endian: the bytes 0x80 0x00 give 0x0080.
        const WORD value = static_cast<WORD>(data_[offset_] | (data_[offset_ + 1] << 8));
        offset_ += 2;
        return value;
    }

    DWORD Dword() {
        const DWORD low = Word();
        const DWORD high = Word();
        // The low word comes first: the words 0x0001 and 0x5000 give 0x50000001.
        return low | (high << 16);
    }

    SHORT Short() { return static_cast<SHORT>(Word()); }

    BYTE Byte() {
        if (!Has(1)) {
            return 0;
        }
        return data_[offset_++];
    }

    // Strings and ordinals start on WORD boundaries; items on DWORD ones.
    void AlignTo(std::size_t bytes) {
        // Rounds up to the next multiple: offset 22 aligned to 4 becomes 24. An aligned offset
        // exactly at the end is allowed, and only a later read fails.
        const std::size_t aligned = (offset_ + bytes - 1) / bytes * bytes;
        if (aligned > size_) {
            failed_ = true;
            return;
        }
        offset_ = aligned;
    }

    // A zero-terminated UTF-16 string, as UTF-8.
    std::string String() {
        std::u16string units;
        // Stops at the terminator or on failure; a string cut off by the end keeps the units read
        // so far, and failed is set.
        for (WORD unit = Word(); unit != 0 && !failed_; unit = Word()) {
            units.push_back(static_cast<char16_t>(unit));
        }
        return Utf8FromUtf16(units);
    }

    TemplateName NameOrOrdinal() {
        TemplateName name;
        const WORD first = Word();
        // 0 means no name, which is left empty and not ordinal. Any other word is the first
        // character of a string, so the reader steps back and rereads it.
        if (first == kOrdinalMarker) {
            name.isOrdinal = true;
            name.ordinal = Word();
        } else if (first != 0) {
            offset_ -= 2;
            name.text = String();
        }
        return name;
    }

    void Skip(std::size_t bytes) {
        // A skip past the end sets failed and leaves the offset where it was.
        if (Has(bytes)) {
            offset_ += bytes;
        }
    }

private:
    bool Has(std::size_t bytes) {
        // The subtraction cannot wrap, because offset_ moves only after a Has check, to an aligned
        // value no larger than size_, or back over a word just read.
        if (failed_ || size_ - offset_ < bytes) {
            failed_ = true;
            return false;
        }
        return true;
    }

    // Standard UTF-8 encoding: U+00E9 becomes 0xC3 0xA9.
    static void AppendUtf8(std::string& out, char32_t c) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }

    static std::string Utf8FromUtf16(const std::u16string& units) {
        std::string out;
        for (std::size_t i = 0; i < units.size(); ++i) {
            char32_t c = units[i];
            // A high surrogate followed by a low one is joined: D83D DE00 gives 0x10000 + (0x3D <<
            // 10) + 0x200 = 0x1F600.
            if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
                ++i;
            } else if (c >= 0xD800 && c < 0xE000) {
                c = kReplacementCharacter;
            }
            AppendUtf8(out, c);
        }
        return out;
    }

    const BYTE* data_;
    std::size_t size_;
    std::size_t offset_ = 0;
    bool failed_ = false;
};

bool ReadItem(TemplateReader& in, DialogItem* item) {
    // Each item starts on a DWORD boundary, after the header's last string or the previous item's
    // creation data.
    in.AlignTo(4);
    item->helpId = in.Dword();
    item->exStyle = in.Dword();
    item->style = in.Dword();
    item->x = in.Short();
    item->y = in.Short();
    item->cx = in.Short();
    item->cy = in.Short();
    // Read as signed 32 bits, so 0xFFFFFFFF becomes -1.
    item->id = static_cast<int>(static_cast<LONG>(in.Dword()));
    item->windowClass = in.NameOrOrdinal();
    item->title = in.NameOrOrdinal();
    // Creation data is handed to the control on creation; no control made
    // here takes any, so it is only stepped over.
    const WORD extraBytes = in.Word();
    in.Skip(extraBytes);
    return !in.Failed();
}

}  // namespace

bool ParseDialogTemplate(const BYTE* data, std::size_t size, DialogTemplate* parsed, std::string* reason) {
    // reason is written even here, so it must always point at a string.
    if (data == nullptr || parsed == nullptr) {
        *reason = "no template";
        return false;
    }
    TemplateReader in(data, size);
    DialogTemplate result;
    const WORD version = in.Word();
    const WORD signature = in.Word();
    // Both header words are read before the single check; a buffer too short to hold them fails
    // the same way.
    if (in.Failed() || version != kExtendedVersion || signature != kExtendedSignature) {
        *reason = "not an extended dialog template";
        return false;
    }
    result.helpId = in.Dword();
    result.exStyle = in.Dword();
    result.style = in.Dword();
    // The item count sits between the styles and the position, as DLGTEMPLATEEX lays them out.
    const WORD itemCount = in.Word();
    result.x = in.Short();
    result.y = in.Short();
    result.cx = in.Short();
    result.cy = in.Short();
    result.menu = in.NameOrOrdinal();
    result.windowClass = in.NameOrOrdinal();
    result.caption = in.String();
    // Read only when the header style asks for it; otherwise the font fields keep their defaults.
    if (result.style & DS_SETFONT) {
        result.pointSize = in.Word();
        result.weight = in.Word();
        result.italic = in.Byte() != 0;
        result.charSet = in.Byte();
        result.faceName = in.String();
    }
    if (in.Failed()) {
        *reason = "the dialog header is cut short";
        return false;
    }
    // Items are default-constructed up front; a failure returns before the move, so partly read
    // items are dropped.
    result.items.resize(itemCount);
    for (WORD i = 0; i < itemCount; ++i) {
        if (!ReadItem(in, &result.items[i])) {
            *reason = "control " + std::to_string(i + 1) + " of " + std::to_string(itemCount) + " is cut short";
            return false;
        }
    }
    *parsed = std::move(result);
    return true;
}
