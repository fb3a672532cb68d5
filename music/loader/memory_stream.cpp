/*
 * Serves module bytes from a caller-owned buffer through the five stream operations, and loads a
 * whole file into such a buffer. Opening takes the MemoryModule whose address is the module id and
 * copies its data pointer and a capped size into a heap MemoryStream whose position starts at 0.
 * Read, seek and tell then work on that handle until close frees it. The bytes themselves are not
 * copied, so the buffer must stay valid until the stream is closed.
 */
#include "music/loader/memory_stream.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "music/loader/stream.h"

namespace {

// Per-open state; position stays within 0..size because reads copy at most what is left and seeks
// are clamped.
struct MemoryStream {
    const std::uint8_t* data;
    std::int64_t size;
    std::int64_t position;
};

}  // namespace

void RegisterMemoryStream() {
    RegisterStreamCallbacks(OpenMemoryStream, CloseMemoryStream, ReadMemoryStream,
                            SeekMemoryStream, TellMemoryStream);
}

// The id is only the module's address, so the MemoryModule must outlive every stream opened from
// it.
LPCSTR MemoryModuleId(const MemoryModule* module) { return reinterpret_cast<LPCSTR>(module); }

void* OpenMemoryStream(LPCSTR id) {
    const auto* module = reinterpret_cast<const MemoryModule*>(id);
    if (module == nullptr) {
        return nullptr;
    }
    auto* stream = static_cast<MemoryStream*>(std::calloc(1, sizeof(MemoryStream)));
    if (stream == nullptr) {
        return nullptr;
    }
    stream->data = module->data;
    // A null data pointer gives an empty stream, and a larger size is cut to kMaxModuleFileBytes,
    // so reads stop there.
    stream->size = module->data != nullptr ? std::min(module->size, kMaxModuleFileBytes) : 0;
    return stream;
}

void CloseMemoryStream(void* handle) { std::free(handle); }

std::uint32_t ReadMemoryStream(void* destination, std::uint32_t count, void* handle) {
    auto* stream = static_cast<MemoryStream*>(handle);
    // Never negative, since position never passes size; a count of 100 with 30 bytes left copies
    // 30.
    const auto available = static_cast<std::uint32_t>(stream->size - stream->position);
    const std::uint32_t copied = std::min(count, available);
    if (copied > 0) {
        std::memcpy(destination, stream->data + stream->position, copied);
    }
    stream->position += copied;
    return copied;
}

void SeekMemoryStream(void* handle, std::int32_t offset, int origin) {
    auto* stream = static_cast<MemoryStream*>(handle);
    std::int64_t target;
    switch (origin) {
    case 0: target = offset; break;
    case 1: target = stream->position + offset; break;
    case 2: target = stream->size + offset; break;
    // Origins other than 0, 1 and 2 leave the position unchanged.
    default: return;
    }
    stream->position = std::clamp<std::int64_t>(target, 0, stream->size);
}

std::uint32_t TellMemoryStream(void* handle) {
    return static_cast<std::uint32_t>(static_cast<MemoryStream*>(handle)->position);
}

bool LoadModuleFile(const char* path, std::vector<std::uint8_t>* bytes, const char** reason) {
    const char* failure = nullptr;
    std::FILE* file = path != nullptr ? std::fopen(path, "rb") : nullptr;
    if (file == nullptr) {
        failure = "cannot open the file";
    } else {
        bytes->clear();
        std::uint8_t chunk[65536];
        std::size_t got;
        // Reads 64 KiB at a time and refuses the file as soon as the running total would pass the
        // cap.
        while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
            if (bytes->size() + got > kMaxModuleFileBytes) {
                failure = "the file is larger than 256 MiB";
                break;
            }
            bytes->insert(bytes->end(), chunk, chunk + got);
        }
        // fread returning 0 means either end of file or an error; ferror tells them apart.
        if (failure == nullptr && std::ferror(file)) {
            failure = "cannot read the file";
        }
        std::fclose(file);
    }
    if (failure != nullptr) {
        // On failure the vector is left empty, and the reason is set only when a pointer was
        // given.
        bytes->clear();
        if (reason != nullptr) {
            *reason = failure;
        }
        return false;
    }
    return true;
}
