/*
 * Runs the capture command. RunCaptureCommand parses the arguments, then prints help, exports the
 * textures, or calls Capture. Capture resolves the span of frames and opens every output before
 * the long work. It renders the span's music into the outputs, then starts the intro on its own GL
 * context and draws the span through a frame pipeline. Any failure or interrupt abandons all
 * outputs; otherwise they are finished. StartIntro sets the intro's shared globals (settings,
 * window, host, caller-set clock) and StopIntro clears them, so each StartIntro is paired with one
 * StopIntro.
 */
#include "tools/capture/capture_command.h"

#include <windows.h>
#include <mmsystem.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "intro/beat_clock.h"
#include "intro/intro.h"
#include "intro/viewport.h"
#include "audio/intro_clock.h"
#include "shell/picture_box.h"
#include "shell/saver_window.h"
#include "shell/settings.h"
#include "tools/output/output_file.h"
#include "tools/capture/capture_arguments.h"
#include "tools/capture/capture_context.h"
#include "tools/capture/capture_folder.h"
#include "tools/capture/capture_music.h"
#include "tools/capture/capture_pipeline.h"
#include "tools/capture/capture_png.h"
#include "tools/capture/capture_span.h"
#include "tools/capture/capture_textures.h"
#include "tools/capture/capture_video.h"
#include "tools/render/command_outcome.h"
#include "tools/render/progress_bar.h"
#include "tools/render/wav_file.h"

namespace {

constexpr int kRgbaBytes = 4;
constexpr int kRgbBytes = 3;
constexpr const char* kMusicFileName = "music.wav";

std::string SecondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", seconds);
    return text;
}

// Six digits, zero-padded; for example, index 42 gives "frame-000042.png".
std::string FrameFileName(std::int64_t index) {
    char name[40];
    std::snprintf(name, sizeof name, "frame-%06lld.png", static_cast<long long>(index));
    return name;
}

// Where the frames go: a video, a folder of PNG files with the music beside
// them, or both.
struct CaptureOutputs {
    // Null when no video was asked for or once it has been finished or abandoned.
    VideoFile* video;
    bool hasFrames;
    CaptureFolder frames;
    WavFile music;
    // Sized once in OpenOutputs to width * height * 3 and reused for every frame.
    std::vector<std::uint8_t> rgb;  // one frame without alpha, for PNG
    std::vector<std::uint8_t> png;
};

// Drops whatever was opened. The video pointer is cleared so a later call does not abandon it a
// second time.
void AbandonOutputs(CaptureOutputs* outputs) {
    AbandonVideoFile(outputs->video);
    outputs->video = nullptr;
    if (outputs->hasFrames) {
        AbandonWavFile(&outputs->music);
        AbandonCaptureFolder(&outputs->frames);
    }
}

// Every output is opened before the long work, so that a path that cannot be
// written is reported at once.
bool OpenOutputs(const CaptureArguments& arguments, std::uint64_t musicFrames, CaptureOutputs* outputs,
                 std::string* error) {
    *outputs = CaptureOutputs{};
    // The folder is opened before music.wav, which is opened inside it with the span's music
    // length known in advance. If the wav cannot open, the folder is abandoned too.
    if (!arguments.framesFolder.empty()) {
        if (!OpenCaptureFolder(arguments.framesFolder, &outputs->frames, error)) return false;
        outputs->hasFrames = true;
        if (!OpenWavFile(CaptureFolderFile(outputs->frames, kMusicFileName), kRenderRate, musicFrames,
                         &outputs->music, error)) {
            AbandonOutputs(outputs);
            return false;
        }
        // 640x480 gives 921,600 bytes.
        outputs->rgb.resize(std::size_t(arguments.width) * arguments.height * kRgbBytes);
    }
    if (!arguments.videoPath.empty()) {
        outputs->video = OpenVideoFile(arguments.videoPath, arguments.width, arguments.height, arguments.fps, error);
        if (!outputs->video) {
            AbandonOutputs(outputs);
            return false;
        }
    }
    return true;
}

// Checking Interrupted here makes the music render stop at the next block after an interrupt.
bool AddMusic(CaptureOutputs* outputs, const std::int16_t* pcm, int frames, std::string* error) {
    if (Interrupted()) return false;
    if (outputs->video && !AddVideoMusic(outputs->video, pcm, frames, error)) return false;
    return !outputs->hasFrames || WriteWavFrames(&outputs->music, pcm, frames, error);
}

bool AddFrame(CaptureOutputs* outputs, const CaptureContext& gl, const std::uint8_t* rgba, std::int64_t index,
              std::string* error) {
    // The video takes the RGBA frame as it is, while the PNG copy keeps the first three bytes of
    // every four.
    if (outputs->video && !AddVideoPicture(outputs->video, rgba, error)) return false;
    if (!outputs->hasFrames) return true;
    const std::size_t pixels = std::size_t(gl.width) * gl.height;
    for (std::size_t i = 0; i < pixels; ++i) {
        for (int c = 0; c < kRgbBytes; ++c) outputs->rgb[i * kRgbBytes + c] = rgba[i * kRgbaBytes + c];
    }
    const std::string path = CaptureFolderFile(outputs->frames, FrameFileName(index));
    const PngPicture picture = {outputs->rgb.data(), gl.width, gl.height, kRgbBytes, true};
    return EncodePng(picture, &outputs->png, error) && WriteWholeOutputFile(path, outputs->png, error);
}

// The video pointer is cleared before finishing so the AbandonOutputs on failure does not touch it
// again. If music.wav fails, only the folder is abandoned; a video already finished stays.
bool FinishOutputs(CaptureOutputs* outputs, std::string* error) {
    if (outputs->video) {
        VideoFile* video = outputs->video;
        outputs->video = nullptr;
        if (!FinishVideoFile(video, error)) {
            AbandonOutputs(outputs);
            return false;
        }
    }
    if (!outputs->hasFrames) return true;
    if (!FinishWavFile(&outputs->music, error)) {
        AbandonCaptureFolder(&outputs->frames);
        return false;
    }
    return FinishCaptureFolder(&outputs->frames, error);
}

// The intro on a hidden window, silent, its clock set by the caller.
struct IntroSession {
    CaptureContext gl;
    SaverSettings settings;
};

// Shuts the intro down while its globals still point at the session, then clears them and closes
// the context.
void StopIntro(IntroSession* session) {
    IntroShutdown();
    saverWindow = nullptr;
    introHost = {};
    saverSettings = nullptr;
    ViewportOrigin = {0, 0};
    CloseCaptureContext(&session->gl);
}

// A size that is not 4:3 gets the 4:3 picture centred between black bars,
// as the saver shows it on such a screen; the bars are cleared once and the
// intro's drawing (clears included) kept off them.
void PlacePicture(const CaptureContext& gl) {
    // The 640x480 default size is the 4:3 reference the box is fitted to.
    LetterboxNextFrame(FitPictureBox(gl.width, gl.height, kDefaultCaptureWidth, kDefaultCaptureHeight));
}

bool StartIntro(int width, int height, int samples, IntroSession* session, std::string* error) {
    if (!OpenCaptureContext(width, height, samples, &session->gl, error)) return false;
    session->settings = SaverSettings{};
    session->settings.sound = 0;
    saverSettings = &session->settings;
    saverWindow = session->gl.window;
    introHost = {session->gl.window, false, PresentFrame};
    // Set before start-up and again after it, so the frames that follow IntroStartup are placed in
    // the box too.
    PlacePicture(session->gl);
    counterTimeFromCaller = true;
    counterTime = 0.0f;
    IntroStartup();
    PlacePicture(session->gl);
    MSG message;
    // A WM_QUIT left in the queue after start-up is taken as the intro's GL set-up failing; it is
    // removed here.
    if (PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        *error = "the intro's OpenGL set-up failed";
        StopIntro(session);
        return false;
    }
    return true;
}

// Frames before the span are stepped without drawing, so the span shows what
// a capture from the start shows at those times. A frame draws on the GL
// state that earlier frames left, so one frame of every scene and the frame
// just before the span are drawn (and not kept) all the same. Frames of the
// span are encoded on a second thread while the next is drawn.
bool DrawSpan(const CaptureSpan& span, const CaptureContext& gl, CaptureOutputs* outputs, std::string* error) {
    // Each pipeline buffer holds one RGBA frame. The callback reaches outputs and gl by reference,
    // so both must outlive StopFramePipeline.
    FramePipeline* pipeline = StartFramePipeline(
        std::size_t(gl.width) * gl.height * kRgbaBytes,
        [&](const std::uint8_t* rgba, std::int64_t index, std::string* failure) {
            return AddFrame(outputs, gl, rgba, index, failure);
        });
    if (!pipeline) {
        *error = "out of memory for the frames";
        return false;
    }
    ProgressBar bar = MakeProgressBar();
    const std::int64_t total = span.endFrame - span.firstFrame;
    // -1 matches no scene, so the first stepped frame is always drawn.
    int sceneDrawn = -1;
    bool drawn = true;
    for (std::int64_t frame = 0; frame < span.endFrame && !Interrupted(); ++frame) {
        counterTime = CaptureFrameTime(frame, span.fps);
        if (frame < span.firstFrame) {
            // For example, with firstFrame 600, frames 0 to 598 are only stepped except at the
            // first frame of each scene, and frame 599 is drawn so the span starts on its state.
            if (frame + 1 == span.firstFrame || beatClock.sceneNumber != sceneDrawn) {
                sceneDrawn = beatClock.sceneNumber;
                IntroFrame();
            } else {
                IntroFrameWithoutDrawing();
            }
            continue;
        }
        IntroFrame();
        std::uint8_t* rgba = NextFrameBuffer(pipeline);
        // No free buffer ends the drawing, and the pipeline is then stopped as abandoned.
        if (!rgba) {
            drawn = false;
            break;
        }
        ReadCaptureFrame(gl, rgba);
        const std::int64_t index = frame - span.firstFrame;
        SubmitFrame(pipeline, index);
        // Progress is counted in music frames of the span.
        ShowProgress(&bar, MusicFrameAt(index + 1, span.fps), MusicFrameAt(total, span.fps), 0, 0);
    }
    // True as the second argument discards queued frames after a failure or interrupt instead of
    // writing them.
    const bool written = StopFramePipeline(pipeline, !drawn || Interrupted(), error);
    ClearProgress(&bar);
    return drawn && written && !Interrupted();
}

// The span the arguments ask for; false with the exit status in `status`.
bool ResolveSpan(const CaptureArguments& arguments, CaptureSpan* span, int* status, std::string* error) {
    // An explicit --to is used as it is; CheckSpan has already made its frame later than
    // firstFrame.
    const int fps = arguments.fps;
    span->fps = fps;
    span->firstFrame = FrameAtSeconds(arguments.fromSeconds, fps);
    if (arguments.toSeconds >= 0.0) {
        span->endFrame = FrameAtSeconds(arguments.toSeconds, fps);
        return true;
    }
    // LoopFrameCount searches only up to the frame at 3600 s, which is frame 216,000 at 60 fps. A
    // negative result means no loop was found within that.
    span->endFrame = LoopFrameCount(fps, FrameAtSeconds(kMaxCaptureSeconds, fps));
    if (span->endFrame < 0) {
        *error = "the intro did not loop within " + SecondsText(kMaxCaptureSeconds) + " s; give --to";
        *status = kExitFailure;
        return false;
    }
    // A --from past the first loop is the caller's mistake, so it exits with the usage status.
    if (span->firstFrame >= span->endFrame) {
        *error = "--from " + SecondsText(arguments.fromSeconds) + " s lies beyond the intro's first loop (" +
                 SecondsText(double(span->endFrame) / fps) + " s at " + std::to_string(fps) +
                 " frames per second); give --to as well";
        *status = kExitUsage;
        return false;
    }
    return true;
}

int Capture(const CaptureArguments& arguments) {
    CaptureSpan span;
    int status = kExitFailure;
    std::string error;
    if (!ResolveSpan(arguments, &span, &status, &error)) return Fail(error, status);
    // The music covers the same span as the frames, converted to music frames; its length is given
    // to music.wav when it opens.
    const std::int64_t musicFirst = MusicFrameAt(span.firstFrame, span.fps);
    const std::int64_t musicEnd = MusicFrameAt(span.endFrame, span.fps);
    CaptureOutputs outputs;
    if (!OpenOutputs(arguments, std::uint64_t(musicEnd - musicFirst), &outputs, &error)) return Fail(error);
    // All of the span's music is rendered into the outputs before the intro starts drawing.
    bool ok = RenderCaptureMusic(musicFirst, musicEnd,
                                 [&](const std::int16_t* pcm, int frames) {
                                     return AddMusic(&outputs, pcm, frames, &error);
                                 },
                                 &error);
    IntroSession session;
    if (ok) {
        ok = StartIntro(arguments.width, arguments.height, arguments.samples, &session, &error);
        if (ok) {
            ok = DrawSpan(span, session.gl, &outputs, &error);
            // Stopped whether the drawing succeeded or not, since StartIntro succeeded.
            StopIntro(&session);
        }
    }
    // Interrupted is checked again because an interrupt can arrive after DrawSpan returns true.
    // Either way nothing is kept.
    if (!ok || Interrupted()) {
        AbandonOutputs(&outputs);
        if (Interrupted()) return Fail("interrupted; nothing written", kExitInterrupted);
        return Fail(error);
    }
    if (!FinishOutputs(&outputs, &error)) return Fail(error);
    return 0;
}

}  // namespace

int RunCaptureCommand(int argc, const char* const* argv) {
    CaptureArguments arguments;
    std::string error;
    if (!ParseCaptureArguments(argc, argv, &arguments, &error)) return Fail(error, kExitUsage);
    if (arguments.help) {
        std::fputs(kCaptureUsage, stdout);
        return 0;
    }
    if (!arguments.texturesFolder.empty()) {
        return ExportIntroTextures(arguments.texturesFolder, &error) ? 0 : Fail(error);
    }
    // Interrupts are caught only for a capture, not for help or the texture export.
    CatchInterrupts();
    return Capture(arguments);
}
