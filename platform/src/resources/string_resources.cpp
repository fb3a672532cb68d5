// LoadStringA over the string bundles of the resource table: sixteen strings
// a bundle, each a 16-bit length and that many UTF-16 units.
#include <windows.h>

#include <cstring>

namespace {

constexpr UINT kStringsPerBundle = 16;

// Reads one little-endian 16-bit unit from two bytes.
WORD ReadUnit(const BYTE* data) { return static_cast<WORD>(data[0] | (data[1] << 8)); }

}  // namespace

int WINAPI LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int bufferSize) {
    if (buffer == nullptr || bufferSize <= 0) {
        return 0;
    }
    buffer[0] = '\0';
    // Bundle numbers start at 1: id 35 lies in bundle 35/16+1 = 3, at zero-based slot 35%16 = 3.
    const UINT bundle = id / kStringsPerBundle + 1;
    // Bundle numbers are 16-bit integer resource names.
    if (bundle > 0xFFFF) {
        return 0;
    }
    HRSRC found = FindResourceA(instance, MAKEINTRESOURCEA(bundle), RT_STRING);
    if (found == nullptr) {
        return 0;
    }
    const auto* data = static_cast<const BYTE*>(LockResource(LoadResource(instance, found)));
    const DWORD size = SizeofResource(instance, found);
    DWORD offset = 0;
    // Skips the earlier strings, each 2 length bytes plus twice its length; running past the size
    // means the string isn't there.
    for (UINT index = 0; index < id % kStringsPerBundle; ++index) {
        if (offset + 2 > size) {
            return 0;
        }
        offset += 2 + 2 * DWORD{ReadUnit(data + offset)};
    }
    if (data == nullptr || offset + 2 > size) {
        return 0;
    }
    const DWORD length = ReadUnit(data + offset);
    offset += 2;
    int written = 0;
    // Stops at the string's length, the end of the data, or when only the terminator's byte is
    // left; returns the characters copied.
    for (DWORD unit = 0; unit < length && offset + 2 <= size && written + 1 < bufferSize; ++unit, offset += 2) {
        const WORD c = ReadUnit(data + offset);
        buffer[written++] = c < 0x100 ? static_cast<char>(c) : '?';  // no code page beyond Latin-1
    }
    buffer[written] = '\0';
    return written;
}
