/*
 * Renders the built-in song offline from its start up to endFrame, drops the frames before
 * firstFrame, and passes the rest to the sink.
 */
#include "tools/capture/capture_music.h"

#include <algorithm>

#include "music/loader/player.h"
#include "music/loader/resource_stream.h"

namespace {

// The song the saver plays: resource 109 of type "RC_RTDATA".
constexpr WORD kBuiltInSong = 109;

}  // namespace

bool RenderCaptureMusic(std::int64_t firstFrame, std::int64_t endFrame, const PcmSink& sink, std::string* error) {
    RegisterResourceStream();
    const char* reason = nullptr;
    XmPlayer* player = CreatePlayer(MAKEINTRESOURCEA(kBuiltInSong), nullptr, &reason);
    if (!player) {
        *error = std::string("cannot play the built-in song: ") + (reason ? reason : "not an XM module");
        return false;
    }
    std::int64_t position = 0;
    bool refused = false;
    const RenderOutcome outcome = RenderSong(player, endFrame, [&](const std::int16_t* pcm, int frames) {
        // `position` counts frames from the song's start. With firstFrame 1000 and blocks of 512,
        // the first block is skipped whole. The second skips 488 and passes 24 frames from pcm +
        // 976, since there are two samples per frame.
        const std::int64_t skip = std::clamp<std::int64_t>(firstFrame - position, 0, frames);
        position += frames;
        if (skip == frames) return true;
        refused = !sink(pcm + skip * 2, int(frames - skip));
        return !refused;
    });
    DestroyPlayer(player);
    // When the sink refused, its own message is already in `error`, so only an unfinished render
    // without a refusal is reported here.
    if (!outcome.completed && !refused) *error = "out of memory while rendering the music";
    return outcome.completed;
}
