// The module stream over the executable's own resources: the song is the
// "RC_RTDATA" resource whose numeric id is the module id.
#pragma once

#include <windows.h>

#include <cstdint>

struct ResourceStream {
    std::int32_t size;      // bytes
    std::int32_t position;  // bytes from the start, 0..size
    const BYTE* data;       // locked resource, owned by the system; null when size is 0
};

// Registers the five resource operations as the process-wide stream operations.
void RegisterResourceStream();

// A missing resource reads as empty; null only when memory runs out.
void* OpenResourceStream(LPCSTR id);
void CloseResourceStream(void* handle);
std::uint32_t ReadResourceStream(void* destination, std::uint32_t count, void* handle);
void SeekResourceStream(void* handle, std::int32_t offset, int origin);
std::uint32_t TellResourceStream(void* handle);
