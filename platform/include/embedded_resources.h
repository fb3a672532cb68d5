// The table of resources built into the executable. Not a Win32 interface:
// the build generates a source file that registers its table from a static
// initializer, and FindResourceExA and friends search every registered table.
#pragma once

#include <cstddef>

#include "win32/base.h"

// A resource type or name: a string, or a 16-bit id when text is null.
struct ResourceKey {
    const char* text;
    WORD id;
};

struct EmbeddedResource {
    ResourceKey type;
    ResourceKey name;
    WORD language;  // 0 is the neutral language
    const BYTE* data;
    DWORD size;  // bytes
};

// Adds a table that lives for the whole process. Returns false (and keeps
// nothing) when the fixed number of tables is already registered. Called
// before main or on the main thread before any lookup on another thread.
bool RegisterEmbeddedResources(const EmbeddedResource* table, std::size_t count);
// The resource, or null. Type and name take MAKEINTRESOURCEA ids, "#123"
// numeric strings or names (compared without regard to case).
const EmbeddedResource* FindEmbeddedResource(LPCSTR type, LPCSTR name, WORD language);
