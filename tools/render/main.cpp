// sparse-render: renders an XM module to a WAV file through the program's
// own player and mixer.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "music/memory_stream.h"
#include "music/player.h"
#include "music/resource_stream.h"
#include "tools/render/progress_bar.h"
#include "tools/render/render_arguments.h"
#include "tools/render/render_song.h"
#include "tools/render/wav_file.h"

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kExitInterrupted = 130;
// The song the saver plays: resource 109 of type "RC_RTDATA".
constexpr WORD kBuiltInSong = 109;

volatile std::sig_atomic_t interrupted = 0;

void OnInterrupt(int) { interrupted = 1; }

int Fail(const std::string& message, int status = kExitFailure) {
    std::fprintf(stderr, "sparse-render: %s\n", message.c_str());
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    RenderArguments arguments;
    std::string error;
    if (!ParseRenderArguments(argc, argv, &arguments, &error)) return Fail(error, kExitUsage);
    if (arguments.help) {
        std::fputs(kRenderUsage, stdout);
        return 0;
    }
    std::vector<std::uint8_t> bytes;
    const char* reason = nullptr;
    XmPlayer* player = nullptr;
    if (arguments.modulePath.empty()) {
        RegisterResourceStream();
        player = CreatePlayer(MAKEINTRESOURCEA(kBuiltInSong), nullptr, &reason);
        if (!player) return Fail(std::string("cannot play the built-in song: ") + (reason ? reason : "not an XM module"));
    } else {
        if (!LoadModuleFile(arguments.modulePath.c_str(), &bytes, &reason)) {
            return Fail("cannot read " + arguments.modulePath + ": " + (reason ? reason : "unknown error"));
        }
        RegisterMemoryStream();
        const MemoryModule module{bytes.data(), std::uint32_t(bytes.size())};
        reason = nullptr;
        player = CreatePlayer(MemoryModuleId(&module), nullptr, &reason);
        if (!player) {
            return Fail("cannot play " + arguments.modulePath + ": " + (reason ? reason : "not an XM module"));
        }
    }

    WavFile wav;
    if (!OpenWavFile(arguments.musicPath, kRenderRate, &wav, &error)) {
        DestroyPlayer(player);
        return Fail(error);
    }
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);

    ProgressBar bar = MakeProgressBar();
    const RenderOutcome outcome = RenderSong(
        player, arguments.frames,
        [&](const std::int16_t* pcm, int frames) { return !interrupted && WriteWavFrames(&wav, pcm, frames, &error); },
        [&](std::int64_t done, std::int64_t wanted, const XmPlayer& playing) {
            ShowProgress(&bar, done, wanted, playing.orderPosition, playing.songLength);
        });
    ClearProgress(&bar);
    DestroyPlayer(player);

    if (!outcome.completed) {
        AbandonWavFile(&wav);
        if (interrupted) return Fail("interrupted; nothing written", kExitInterrupted);
        return Fail(error.empty() ? std::string("out of memory while rendering") : error);
    }
    if (!FinishWavFile(&wav, &error)) return Fail(error);
    if (arguments.frames == 0 && !outcome.passFound) {
        std::fprintf(stderr, "sparse-render: the song did not repeat within %d minutes; stopped there\n",
                     int(kPassCapFrames / kRenderRate / 60));
    }
    return 0;
}
