// A module stream over bytes already in memory, for the offline renderer,
// the tests and the fuzz target. The module id given to OpenModuleStream is
// the address of a MemoryModule (see MemoryModuleId).
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

struct MemoryModule {
    const std::uint8_t* data;
    std::uint32_t size;  // bytes
};

// Registers the memory operations as the process-wide stream operations.
void RegisterMemoryStream();
LPCSTR MemoryModuleId(const MemoryModule* module);

// The five operations, for registering by hand or testing.
void* OpenMemoryStream(LPCSTR id);
void CloseMemoryStream(void* handle);
std::uint32_t ReadMemoryStream(void* destination, std::uint32_t count, void* handle);
void SeekMemoryStream(void* handle, std::int32_t offset, int origin);
std::uint32_t TellMemoryStream(void* handle);

// Larger files are refused: stream positions are signed 32-bit.
constexpr std::uint32_t kMaxModuleFileBytes = 256u << 20;

// Reads a whole file; false with a reason when it cannot be read or is too large.
bool LoadModuleFile(const char* path, std::vector<std::uint8_t>* bytes, const char** reason);
