// Plays a loaded song from its start through the mixer's block filling, with
// no device and no thread, handing every block to a sink.
#pragma once

#include <cstdint>
#include <functional>

#include "music/loader/xm_module.h"
#include "tools/render/render_arguments.h"

// Where one pass is cut off when the song never comes back to a row state
// it has played: 30 minutes of audio.
constexpr std::int64_t kPassCapFrames = std::int64_t(30) * 60 * kRenderRate;

// Receives interleaved stereo frames; returning false stops the render.
using PcmSink = std::function<bool(const std::int16_t* pcm, int frames)>;
// Told after every block: frames so far, and the frames wanted (0 for one pass).
using RenderProgress = std::function<void(std::int64_t done, std::int64_t wanted, const XmPlayer& player)>;

struct RenderOutcome {
    bool completed;  // false: stopped by the sink or out of memory
    std::int64_t frames;
    bool passFound;  // one pass was asked for and its end was found
};

// `frames` 0 renders one pass, bounded by kPassCapFrames.
RenderOutcome RenderSong(XmPlayer* player, std::int64_t frames, const PcmSink& sink,
                         const RenderProgress& progress = nullptr);
