// Arbitrary bytes as an XM module: load them and release what was loaded.
#include <cstddef>
#include <cstdint>

#include "music/memory_stream.h"
#include "music/player.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kMaxModuleFileBytes) {
        return 0;
    }
    RegisterMemoryStream();
    const MemoryModule module{data, static_cast<std::uint32_t>(size)};
    XmPlayer* player = CreatePlayer(MemoryModuleId(&module), nullptr);
    DestroyPlayer(player);
    return 0;
}
