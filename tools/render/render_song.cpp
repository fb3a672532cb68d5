/*
 * Renders a song without a device. It sets the output rate, allocates the mixer's ring, then mixes
 * one block at a time, cutting the last piece to the frames wanted or to the pass end that
 * WatchSongPass reports in pass.endFrame. Each piece goes to the sink and then to progress. After
 * allocation succeeds, the ring is freed and the pass watch removed on every exit.
 */
#include "tools/render/render_song.h"

#include <algorithm>

#include "music/mixer/output_ring.h"
#include "music/engine/engine.h"
#include "music/mixer/mixer.h"
#include "tools/render/song_pass.h"

RenderOutcome RenderSong(XmPlayer* player, std::int64_t frames, const PcmSink& sink,
                         const RenderProgress& progress) {
    RenderOutcome outcome = {false, 0, false};
    if (!player) return outcome;
    ConfigureOutput(kRenderRate);
    if (!AllocateRing()) {
        // Freed even when allocation fails, in case part of the ring was obtained.
        FreeRing();
        return outcome;
    }
    const bool onePass = frames <= 0;
    const std::int64_t wanted = onePass ? kPassCapFrames : frames;
    SongPass pass{};
    pass.endFrame = -1;
    if (onePass) WatchSongPass(&pass, player);
    ResetPlaybackState(player);
    audioOut.currentPlayer = player;
    audioOut.fillIndex = 0;

    const int length = audioOut.blockLength;
    bool stopped = false;
    std::int64_t done = 0;
    while (done < wanted) {
        const int block = audioOut.fillIndex;
        MixBlock();
        // For example, with 1000 frames wanted and a block length of 512, the pieces are 512
        // frames and then 488.
        std::int64_t end = std::min(wanted, done + length);
        if (onePass && pass.endFrame >= 0) end = std::min(end, pass.endFrame);
        const std::int16_t* pcm = audioOut.pcmRing + std::size_t(block) * length * kOutputChannels;
        const int count = int(end - done);
        // count is 0 when the pass end falls exactly on a block boundary, and the sink is then
        // skipped.
        if (count > 0 && !sink(pcm, count)) {
            stopped = true;
            break;
        }
        done = end;
        if (progress) progress(done, onePass ? 0 : wanted, *player);
        if (onePass && pass.endFrame >= 0 && done >= pass.endFrame) {
            outcome.passFound = true;
            break;
        }
    }

    audioOut.currentPlayer = nullptr;
    if (onePass) StopWatchingSongPass(&pass, player);
    FreeRing();
    // completed is true both when the wanted frames were reached and when the pass end was found;
    // only a refusing sink makes it false.
    outcome.completed = !stopped;
    outcome.frames = done;
    return outcome;
}
