/*
 * Fills one output block by zeroing its float accumulator and mixing voices in runs cut at tick
 * ends, calling the tick handler whenever a tick runs out. It then converts the block to 16-bit
 * PCM and moves the fill index on, wrapping to 0. samplesLeftInTick carries unfinished tick frames
 * into the next call.
 */
#include "music/mixer/output_ring.h"
#include "music/mixer/mixer.h"
#include "music/loader/xm_module.h"

#include <cstring>

void MixBlock() {
    XmPlayer* player = audioOut.currentPlayer;
    if (!player || !audioOut.pcmRing || !audioOut.mixAccumulator || audioOut.blockLength <= 0) return;
    // A fill index outside the ring restarts at block 0.
    const int block = audioOut.fillIndex >= 0 && audioOut.fillIndex < audioOut.blockCount ? audioOut.fillIndex : 0;
    const int length = audioOut.blockLength;
    float* accumulator = audioOut.mixAccumulator + std::size_t(block) * length * kOutputChannels;
    std::memset(accumulator, 0, std::size_t(length) * kOutputChannels * sizeof(float));

    std::int32_t left = player->samplesLeftInTick;
    int done = 0;
    while (done < length) {
        if (left <= 0) {
            if (player->tickHandler) player->tickHandler(player);
            left = player->samplesPerTick;
            // A tick always lasts at least one frame, whatever the tempo says.
            if (left < 1) left = 1;
        }
        // With 100 frames left in the tick and 512 to fill, 100 are mixed, then the handler runs.
        const int frames = left < length - done ? left : length - done;
        MixVoices(accumulator + std::size_t(done) * kOutputChannels, frames);
        done += frames;
        left -= frames;
    }
    player->samplesLeftInTick = left;

    ConvertToPcm16(audioOut.pcmRing + std::size_t(block) * length * kOutputChannels, accumulator, length);
    audioOut.fillIndex = block + 1 >= audioOut.blockCount ? 0 : block + 1;
}
