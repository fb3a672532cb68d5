/*
 * Reads a module from the executable's own RC_RTDATA resources through the five stream operations.
 * Opening looks the resource up by the module id in the neutral language and locks it. It keeps
 * only a pointer to the system-owned bytes, a size and a position in a heap ResourceStream. Read,
 * seek and tell move that position within 0..size, and close deletes the handle without releasing
 * the resource.
 */
#include "music/loader/resource_stream.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "music/loader/stream.h"

namespace {

constexpr const char* kModuleResourceType = "RC_RTDATA";
constexpr WORD kNeutralLanguage = 0;

}  // namespace

void RegisterResourceStream() {
    RegisterStreamCallbacks(OpenResourceStream, CloseResourceStream, ReadResourceStream,
                            SeekResourceStream, TellResourceStream);
}

void* OpenResourceStream(LPCSTR id) {
    // Starts as an empty stream, so a missing or empty resource still gives a readable handle.
    auto* stream = new (std::nothrow) ResourceStream{0, 0, nullptr};
    if (stream == nullptr) {
        return nullptr;
    }
    // A null module handle makes the search look in the executable that started the process.
    HRSRC found = FindResourceExA(nullptr, kModuleResourceType, id, kNeutralLanguage);
    if (found == nullptr) {
        return stream;
    }
    const auto* data = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, found)));
    const DWORD size = SizeofResource(nullptr, found);
    // A resource that cannot be locked, or that has no bytes, also stays empty.
    if (data != nullptr && size > 0) {
        // Positions are signed 32-bit; a larger resource reads as its first 2 GiB.
        stream->size = static_cast<std::int32_t>(std::min<DWORD>(size, INT32_MAX));
        stream->data = data;
    }
    return stream;
}

void CloseResourceStream(void* handle) {
    delete static_cast<ResourceStream*>(handle);
}

std::uint32_t ReadResourceStream(void* destination, std::uint32_t count, void* handle) {
    auto* stream = static_cast<ResourceStream*>(handle);
    // Size minus position is never negative, because position is kept within 0..size.
    const auto left = static_cast<std::uint32_t>(stream->size - stream->position);
    count = std::min(count, left);
    if (count > 0) {
        std::memcpy(destination, stream->data + stream->position, count);
        stream->position += static_cast<std::int32_t>(count);
    }
    return count;
}

// Positions before the start become the start (a negative offset must not
// leave the next read copying from before the data).
void SeekResourceStream(void* handle, std::int32_t offset, int origin) {
    auto* stream = static_cast<ResourceStream*>(handle);
    std::int64_t position = 0;
    switch (origin) {
    case SeekSet:
        position = offset;
        break;
    case SeekCurrent:
        // Summed in 64 bits so a large offset cannot overflow before clamping; position 2000000000
        // plus offset 500000000 simply clamps to size.
        position = std::int64_t{stream->position} + offset;
        break;
    case SeekEnd:
        position = std::int64_t{stream->size} + offset;
        break;
    default:
        return;
    }
    // Clamping to 0..size before the cast keeps the 32-bit position in range.
    stream->position = static_cast<std::int32_t>(std::clamp<std::int64_t>(position, 0, stream->size));
}

std::uint32_t TellResourceStream(void* handle) {
    return static_cast<std::uint32_t>(static_cast<ResourceStream*>(handle)->position);
}
