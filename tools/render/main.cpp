// sparse-render: renders an XM module to a WAV file (or a device, a FIFO, or
// standard output for "-") through the program's own player and mixer.
#include <cstdio>
#include <string>
#include <vector>

#include "music/loader/memory_stream.h"
#include "music/loader/player.h"
#include "music/loader/resource_stream.h"
#include "tools/capture/capture_arguments.h"
#include "tools/render/capture_launch.h"
#include "tools/render/command_outcome.h"
#include "tools/render/progress_bar.h"
#include "tools/render/render_arguments.h"
#include "tools/render/render_song.h"
#include "tools/render/wav_file.h"

namespace {

// The song the saver plays: resource 109 of type "RC_RTDATA".
constexpr WORD kBuiltInSong = 109;

}  // namespace

int main(int argc, char** argv) {
    // Before the output exists: an interrupted render ends in order and
    // leaves what was there.
    CatchInterrupts();
    // --video, --frames and --textures capture the intro instead.
    if (IsCaptureCommand(argc, argv)) return RunCaptureProgram(argv);
    RenderArguments arguments;
    std::string error;
    // A parse failure exits with the usage status 2, not the general failure status.
    if (!ParseRenderArguments(argc, argv, &arguments, &error)) return Fail(error, kExitUsage);
    // Parsing returns as soon as -h or --help appears, so arguments after it are never checked and
    // help wins over them.
    if (arguments.help) {
        std::fputs(kRenderUsage, stdout);
        std::fputs(kCaptureUsage, stdout);
        return 0;
    }
    // Declared outside the branch so the file's bytes, which `module` points at, stay alive until
    // main returns, after the player is destroyed.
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
        // Cleared so that a failure message reports only what CreatePlayer set.
        reason = nullptr;
        player = CreatePlayer(MemoryModuleId(&module), nullptr, &reason);
        if (!player) {
            return Fail("cannot play " + arguments.modulePath + ": " + (reason ? reason : "not an XM module"));
        }
    }

    WavFile wav;
    // A frame count of 0 asks for one pass of unknown length. Opening can wait on a FIFO with no
    // reader until the tool is interrupted, which is why an interrupt here ends with status 130.
    if (!OpenWavFile(arguments.musicPath, kRenderRate, std::uint64_t(arguments.frames), &wav, &error)) {
        DestroyPlayer(player);
        if (Interrupted()) return Fail("interrupted; nothing written", kExitInterrupted);
        return Fail(error);
    }

    ProgressBar bar = MakeProgressBar();
    // The sink refuses more frames once an interrupt has arrived, which makes RenderSong stop with
    // completed false. In that case `error` stays empty unless the write itself failed.
    const RenderOutcome outcome = RenderSong(
        player, arguments.frames,
        [&](const std::int16_t* pcm, int frames) { return !Interrupted() && WriteWavFrames(&wav, pcm, frames, &error); },
        [&](std::int64_t done, std::int64_t wanted, const XmPlayer& playing) {
            ShowProgress(&bar, done, wanted, playing.orderPosition, playing.songLength);
        });
    // The bar is wiped before any message, so the failure text starts on a clean line.
    ClearProgress(&bar);
    DestroyPlayer(player);

    if (!outcome.completed) {
        // Asked before abandoning: a replaced file keeps its old contents ("nothing written"),
        // while a direct output keeps whatever it already received.
        const bool replaced = WavFileIsReplaced(wav);
        AbandonWavFile(&wav);
        if (Interrupted()) return Fail(replaced ? "interrupted; nothing written" : "interrupted", kExitInterrupted);
        // With no interrupt and no write error, the only way left to stop is RenderSong failing to
        // allocate the mixer's ring.
        return Fail(error.empty() ? std::string("out of memory while rendering") : error);
    }
    if (!FinishWavFile(&wav, &error)) return Interrupted() ? Fail("interrupted", kExitInterrupted) : Fail(error);
    // frames 0 with no pass found means the 30-minute cap was reached. This is only a warning,
    // since the file is already in place and the exit status is still 0.
    if (arguments.frames == 0 && !outcome.passFound) {
        std::fprintf(stderr, "sparse-render: the song did not repeat within %d minutes; stopped there\n",
                     int(kPassCapFrames / kRenderRate / 60));
    }
    return 0;
}
