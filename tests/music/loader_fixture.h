// Loads XM bytes or a writer description into a player through the memory
// stream, for tests of every stage after the loader.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "music/loader/xm_module.h"
#include "tools/xm_writer/xm_writer.h"

struct PlayerDeleter {
    void operator()(XmPlayer* player) const;
};
using PlayerPtr = std::unique_ptr<XmPlayer, PlayerDeleter>;

// Null when loading fails; the reason then says why.
PlayerPtr LoadXmBytes(const std::vector<std::uint8_t>& file, const char** reason = nullptr);
PlayerPtr LoadXmModule(const xmw::Module& module, const char** reason = nullptr);
