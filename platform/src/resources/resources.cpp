/*
 * Implements the Win32 resource lookup calls over tables of EmbeddedResource entries that are
 * registered at run time rather than read from a module. A handle from FindResourceExA is the
 * address of a table entry, LoadResource turns it into the entry's data pointer, LockResource
 * passes that through unchanged and FreeResource releases nothing. Lookup tries the exact
 * language, then any entry whose primary language is neutral, then any language when a neutral one
 * was asked for. Module handles are ignored throughout, so every module sees the same registered
 * tables.
 */
#include <windows.h>

#include <embedded_resources.h>

#include <array>
#include <strings.h>

namespace {

// Holds only the caller's pointer and length, so the registered array must stay alive for every
// later lookup.
struct ResourceTable {
    const EmbeddedResource* entries;
    std::size_t count;
};

// RegisterEmbeddedResources refuses registrations past this many.
constexpr std::size_t kMaxResourceTables = 8;
// Constant-initialised so that registration from other static initialisers
// finds it ready whatever the order of initialisation.
constinit std::array<ResourceTable, kMaxResourceTables> resourceTables{};
constinit std::size_t resourceTableCount = 0;

// Stands in for an entry whose data pointer is null, so a found resource never loads as a null
// handle.
constexpr BYTE kEmptyResourceData[1] = {0};

// "#123" names the numeric id 123, as in the resource compiler's strings.
bool ParseNumericName(LPCSTR text, WORD* id) {
    // A lone "#", or text not starting with "#", is not a numeric name.
    if (text[0] != '#' || text[1] == '\0') {
        return false;
    }
    unsigned long value = 0;
    for (const char* digit = text + 1; *digit != '\0'; ++digit) {
        if (*digit < '0' || *digit > '9') {
            return false;
        }
        value = value * 10 + static_cast<unsigned long>(*digit - '0');
        // Checked after each digit, so "#65536" fails before the value can grow further.
        if (value > 0xFFFF) {
            return false;
        }
    }
    *id = static_cast<WORD>(value);
    return true;
}

// Integer ids and "#n" strings match only numeric keys (null text) with that id, so "#12" and
// MAKEINTRESOURCE(12) find the same entry; other strings match named keys ignoring ASCII case.
bool KeyMatches(const ResourceKey& key, LPCSTR wanted) {
    WORD wantedId = 0;
    if (IS_INTRESOURCE(wanted)) {
        wantedId = LOWORD(reinterpret_cast<ULONG_PTR>(wanted));
    } else if (!ParseNumericName(wanted, &wantedId)) {
        return key.text != nullptr && strcasecmp(key.text, wanted) == 0;
    }
    return key.text == nullptr && key.id == wantedId;
}

// Tables are searched in registration order and entries in array order, so with duplicates the
// earliest wins.
template <typename Accept>
const EmbeddedResource* FindFirst(LPCSTR type, LPCSTR name, Accept accept) {
    for (std::size_t t = 0; t < resourceTableCount; ++t) {
        const ResourceTable& table = resourceTables[t];
        for (std::size_t i = 0; i < table.count; ++i) {
            const EmbeddedResource& entry = table.entries[i];
            if (KeyMatches(entry.type, type) && KeyMatches(entry.name, name) && accept(entry.language)) {
                return &entry;
            }
        }
    }
    return nullptr;
}

// Accepts only the address of a registered entry, so any other handle yields null before anything
// is read through it.
const EmbeddedResource* KnownResource(HRSRC handle) {
    const auto* wanted = reinterpret_cast<const EmbeddedResource*>(handle);
    for (std::size_t t = 0; t < resourceTableCount; ++t) {
        const ResourceTable& table = resourceTables[t];
        for (std::size_t i = 0; i < table.count; ++i) {
            if (&table.entries[i] == wanted) {
                return wanted;
            }
        }
    }
    return nullptr;
}

}  // namespace

bool RegisterEmbeddedResources(const EmbeddedResource* table, std::size_t count) {
    // A null table is allowed only with a count of zero.
    if (resourceTableCount == kMaxResourceTables || (table == nullptr && count != 0)) {
        return false;
    }
    resourceTables[resourceTableCount++] = {table, count};
    return true;
}

const EmbeddedResource* FindEmbeddedResource(LPCSTR type, LPCSTR name, WORD language) {
    if (type == nullptr || name == nullptr) {
        return nullptr;
    }
    if (const auto* exact = FindFirst(type, name, [&](WORD l) { return l == language; })) {
        return exact;
    }
    if (const auto* neutral = FindFirst(type, name, [](WORD l) { return PRIMARYLANGID(l) == LANG_NEUTRAL; })) {
        return neutral;
    }
    if (PRIMARYLANGID(language) == LANG_NEUTRAL) {
        return FindFirst(type, name, [](WORD) { return true; });
    }
    return nullptr;
}

HRSRC WINAPI FindResourceExA(HMODULE, LPCSTR lpType, LPCSTR lpName, WORD wLanguage) {
    const EmbeddedResource* found = FindEmbeddedResource(lpType, lpName, wLanguage);
    return reinterpret_cast<HRSRC>(const_cast<EmbeddedResource*>(found));
}

HRSRC WINAPI FindResourceA(HMODULE hModule, LPCSTR lpName, LPCSTR lpType) {
    // FindResourceA takes the name before the type, FindResourceExA the reverse; the neutral
    // language lets any language's entry match as a last resort.
    return FindResourceExA(hModule, lpType, lpName, MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL));
}

HGLOBAL WINAPI LoadResource(HMODULE, HRSRC hResInfo) {
    const EmbeddedResource* resource = KnownResource(hResInfo);
    if (resource == nullptr) {
        return nullptr;
    }
    const BYTE* data = resource->data != nullptr ? resource->data : kEmptyResourceData;
    return const_cast<BYTE*>(data);
}

// LoadResource's handle already is the data pointer.
LPVOID WINAPI LockResource(HGLOBAL hResData) {
    return hResData;
}

DWORD WINAPI SizeofResource(HMODULE, HRSRC hResInfo) {
    const EmbeddedResource* resource = KnownResource(hResInfo);
    return resource != nullptr ? resource->size : 0;
}

// Nothing was allocated, so there is nothing to release.
BOOL WINAPI FreeResource(HGLOBAL) {
    return FALSE;
}
