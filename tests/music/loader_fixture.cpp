/*
 * Loads XM data from memory: the bytes go into a MemoryModule, the memory stream is registered and
 * CreatePlayer gets the module's id with no sample reader. The player comes back in a PlayerPtr
 * whose deleter calls DestroyPlayer.
 */
#include "loader_fixture.h"

#include "music/loader/memory_stream.h"
#include "music/loader/player.h"

void PlayerDeleter::operator()(XmPlayer* player) const { DestroyPlayer(player); }

PlayerPtr LoadXmBytes(const std::vector<std::uint8_t>& file, const char** reason) {
    RegisterMemoryStream();
    const MemoryModule module{file.data(), static_cast<std::uint32_t>(file.size())};
    return PlayerPtr(CreatePlayer(MemoryModuleId(&module), nullptr, reason));
}

PlayerPtr LoadXmModule(const xmw::Module& module, const char** reason) {
    return LoadXmBytes(xmw::WriteXm(module), reason);
}
