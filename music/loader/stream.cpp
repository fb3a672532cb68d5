/*
 * Holds the one process-wide set of stream operations and wraps each handle from them in a heap
 * ModuleStream. Each wrapper checks for a null stream or a missing operation and then does nothing
 * or returns 0, so reading before registration yields no bytes. Closing calls whichever close
 * operation is registered at that moment, on the handle an earlier open returned.
 */
#include "music/loader/stream.h"

#include <cstdlib>

// Zero-initialized, so nothing counts as registered until a full set is stored.
StreamCallbacks streamCallbacks = {};

void RegisterStreamCallbacks(StreamOpenOperation open, StreamCloseOperation close,
                             StreamReadOperation read, StreamSeekOperation seek,
                             StreamTellOperation tell) {
    if (open == nullptr || close == nullptr || read == nullptr || seek == nullptr ||
        tell == nullptr) {
        streamCallbacks = {};
        return;
    }
    streamCallbacks = {open, close, read, seek, tell};
}

// Checking open alone is enough, since registration stores all five or none.
bool StreamCallbacksRegistered() { return streamCallbacks.open != nullptr; }

ModuleStream* OpenModuleStream(LPCSTR id, std::uint8_t mode, std::uint32_t flags) {
    if (!StreamCallbacksRegistered()) {
        return nullptr;
    }
    // mode and flags are only stored here; the handle comes from the registered open.
    auto* stream = static_cast<ModuleStream*>(std::calloc(1, sizeof(ModuleStream)));
    if (stream == nullptr) {
        return nullptr;
    }
    stream->mode = mode;
    stream->flags = flags;
    stream->handle = streamCallbacks.open(id);
    // A failed open frees the wrapper, so callers see only null.
    if (stream->handle == nullptr) {
        std::free(stream);
        return nullptr;
    }
    return stream;
}

void CloseModuleStream(ModuleStream* stream) {
    if (stream == nullptr) {
        return;
    }
    if (streamCallbacks.close != nullptr) {
        streamCallbacks.close(stream->handle);
    }
    std::free(stream);
}

std::uint32_t StreamRead(void* destination, std::uint32_t count, ModuleStream* stream) {
    if (stream == nullptr || streamCallbacks.read == nullptr) {
        return 0;
    }
    return streamCallbacks.read(destination, count, stream->handle);
}

void StreamSeek(ModuleStream* stream, std::int32_t offset, int origin) {
    if (stream == nullptr || streamCallbacks.seek == nullptr) {
        return;
    }
    streamCallbacks.seek(stream->handle, offset, origin);
}

std::uint32_t StreamTell(ModuleStream* stream) {
    if (stream == nullptr || streamCallbacks.tell == nullptr) {
        return 0;
    }
    return streamCallbacks.tell(stream->handle);
}
