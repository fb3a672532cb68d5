/*
 * Renders a module file into 16-bit stereo PCM in memory through the program's player and mixer,
 * one mix block at a time. RenderSong loads the file through the memory stream, attaches the new
 * player to audioOut and calls MixBlock until enough frames are copied out of the ring. It also
 * tracks peak and clipping, then detaches the player before destroying it and freeing the ring.
 */
#include "song_render.h"

#include <cmath>
#include <cstddef>

#include "music/mixer/output_ring.h"
#include "music/engine/engine.h"
#include "music/loader/memory_stream.h"
#include "music/mixer/mixer.h"
#include "music/loader/player.h"

namespace {

constexpr long kFramesPerTick = 882;  // 44100 Hz at 125 BPM
constexpr long kTicksPerRow = 6;

}  // namespace

long SongFrames(long rows) {
    // With 64 rows: 64 × 6 × 882 = 338688 frames, 7.68 s at 44100 Hz.
    return rows * kTicksPerRow * kFramesPerTick;
}

bool RenderSong(const std::vector<std::uint8_t>& file, long frames, SongRender* render) {
    ConfigureOutput(kOutputRate);
    RegisterMemoryStream();
    const MemoryModule module{file.data(), std::uint32_t(file.size())};
    XmPlayer* player = CreatePlayer(MemoryModuleId(&module), nullptr);
    if (!player || !AllocateRing()) {
        DestroyPlayer(player);
        return false;
    }
    ResetPlaybackState(player);
    audioOut.currentPlayer = player;
    audioOut.fillIndex = 0;

    render->pcm.clear();
    render->pcm.reserve(std::size_t(frames) * kOutputChannels);
    render->peak = 0.0f;
    render->clippedSamples = 0;
    const int length = audioOut.blockLength;
    for (long done = 0; done < frames; done += length) {
        const int block = audioOut.fillIndex;
        MixBlock();
        const std::size_t first = std::size_t(block) * length * kOutputChannels;
        // The last block may be partial: 1000 frames with 256-frame blocks take 256, 256, 256,
        // then 232.
        const long take = frames - done < length ? frames - done : length;
        for (std::size_t i = first; i < first + std::size_t(take) * kOutputChannels; ++i) {
            const std::int16_t sample = audioOut.pcmRing[i];
            render->pcm.push_back(sample);
            render->peak = std::fmax(render->peak, std::fabs(audioOut.mixAccumulator[i]));
            if (sample == 32767 || sample == -32768) ++render->clippedSamples;
        }
    }
    audioOut.currentPlayer = nullptr;
    DestroyPlayer(player);
    FreeRing();
    return true;
}
