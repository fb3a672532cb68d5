// Where the loader's bytes come from: one process-wide set of five stream
// operations, registered together, and the module stream read through them.
#pragma once

#include <windows.h>

#include <cstdint>

enum StreamOrigin : int { SeekSet = 0, SeekCurrent = 1, SeekEnd = 2 };

// The module id is a resource id passed as a name pointer (MAKEINTRESOURCEA);
// other implementations may give it their own meaning.
using StreamOpenOperation = void* (*)(LPCSTR id);
using StreamCloseOperation = void (*)(void* handle);
// Returns the number of bytes actually copied; a short count means the end
// of the data was reached and the rest of the destination is untouched.
using StreamReadOperation = std::uint32_t (*)(void* destination, std::uint32_t count, void* handle);
// Positions past the end become the end; before the start, the start.
using StreamSeekOperation = void (*)(void* handle, std::int32_t offset, int origin);
using StreamTellOperation = std::uint32_t (*)(void* handle);

struct StreamCallbacks {
    StreamOpenOperation open;
    StreamCloseOperation close;
    StreamReadOperation read;
    StreamSeekOperation seek;
    StreamTellOperation tell;
};

extern StreamCallbacks streamCallbacks;

// Stores all five when none is null; otherwise clears all five.
void RegisterStreamCallbacks(StreamOpenOperation open, StreamCloseOperation close,
                             StreamReadOperation read, StreamSeekOperation seek,
                             StreamTellOperation tell);
bool StreamCallbacksRegistered();

struct ModuleStream {
    std::uint8_t mode;
    void* handle;
    std::uint32_t flags;
};

// Null when no operations are registered or the open operation fails.
ModuleStream* OpenModuleStream(LPCSTR id, std::uint8_t mode, std::uint32_t flags);
void CloseModuleStream(ModuleStream* stream);
// Returns the bytes read; 0 for a null stream.
std::uint32_t StreamRead(void* destination, std::uint32_t count, ModuleStream* stream);
void StreamSeek(ModuleStream* stream, std::int32_t offset, int origin);
std::uint32_t StreamTell(ModuleStream* stream);
