// sparse-render's capture run as a user runs it: short spans at a low frame
// rate and a small size, so that each run takes about a second.
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}
#include <png.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "intro/intro_resources.h"
#include "intro/intro_textures.h"
#include "intro/noise.h"
#include "intro/texture_store.h"
#include "tools/render/wav_file.h"

namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<std::uint8_t>;

// Result of one renderer run: its exit code and the whole of what it wrote to standard error.
struct CommandRun {
    int status;
    std::string errors;
};

// Builds a shell command with each argument inside single quotes, sends standard error to
// errorsPath, and runs it with std::system. It then reads that file back and deletes it.
CommandRun RunRender(const std::vector<std::string>& arguments, const std::string& errorsPath) {
    std::string command = SPARSE_RENDER_PATH;
    for (const std::string& argument : arguments) command += " '" + argument + "'";
    command += " 2>'" + errorsPath + "'";
    const int status = std::system(command.c_str());
    std::ifstream in(errorsPath);
    // A run ended by a signal gets status -1, so it can never match the 0, 1 or 2 that the tests
    // expect.
    CommandRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, std::string(std::istreambuf_iterator<char>(in), {})};
    // Deleting the error file keeps it out of the folder listings that several tests compare in
    // full.
    fs::remove(errorsPath);
    return run;
}

// Reads the whole file as raw bytes. If the file is missing, the stream fails and the result is
// empty, so a comparison of two missing files still finds them equal.
Bytes ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Sorted file names directly under the folder. A missing folder gives an empty list, so tests can
// check for absence without an exception.
std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    if (!fs::is_directory(folder)) return names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Builds the frame file name, for example 12 becomes "frame-000012.png". The six-digit padding
// makes name order match frame order.
std::string FrameName(int index) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06d.png", index);
    return name;
}

struct DecodedPng {
    bool ok = false;
    int width = 0;
    int height = 0;
    Bytes pixels;
};

// Decodes a PNG with libpng's simplified API into the pixel layout the caller asks for: 3 bytes
// per pixel for RGB, 4 for RGBA. If the header cannot be read, ok stays false and the size stays
// 0x0.
DecodedPng ReadPng(const fs::path& path, png_uint_32 format) {
    DecodedPng decoded;
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return decoded;
    image.format = format;
    decoded.pixels.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 tells libpng to pack rows with no padding. The pixel lookups in the tests
    // rely on that: pixel (x, y) starts at (y * width + x) * bytes per pixel.
    decoded.ok = png_image_finish_read(&image, nullptr, decoded.pixels.data(), 0, nullptr) != 0;
    decoded.width = int(image.width);
    decoded.height = int(image.height);
    return decoded;
}

// What a player sees in the file: the streams and every decoded picture.
struct DecodedVideo {
    // True once the container opened and its stream info was read, even if no picture decodes
    // after that.
    bool opened = false;
    AVCodecID pictureCodec = AV_CODEC_ID_NONE;
    int width = 0;
    int height = 0;
    // Stays 0/1 when the file has no video stream.
    AVRational frameRate = {0, 1};
    AVCodecID musicCodec = AV_CODEC_ID_NONE;
    int musicRate = 0;
    int musicChannels = 0;
    // The audio stream's duration multiplied by its time base. For example, 88200 ticks at a time
    // base of 1/44100 gives 2.0 seconds.
    double musicSeconds = 0.0;
    std::vector<Bytes> pictures;  // the luma and chroma planes of each, without padding
};

// Copies one decoded frame's three planes in the 4:2:0 layout, where each chroma plane is half the
// luma size, rounded up. For a 160x120 frame that is 160x120 luma bytes and two 80x60 chroma
// planes; a width of 161 would give chroma rows of (161+1)>>1 = 81 bytes. Only the visible columns
// of each row are copied, not the linesize padding, so frames from two decodes compare equal byte
// for byte.
void KeepPicture(const AVFrame* frame, DecodedVideo* video) {
    Bytes planes;
    for (int plane = 0; plane < 3; ++plane) {
        const int shift = plane == 0 ? 0 : 1;
        const int rows = (frame->height + shift) >> shift;
        const int columns = (frame->width + shift) >> shift;
        for (int row = 0; row < rows; ++row) {
            const std::uint8_t* start = frame->data[plane] + std::ptrdiff_t(row) * frame->linesize[plane];
            planes.insert(planes.end(), start, start + columns);
        }
    }
    video->pictures.push_back(std::move(planes));
}

// Opens the file with libavformat, records the video and audio stream parameters, and then decodes
// every video packet in file order with libavcodec, keeping each picture through KeepPicture.
DecodedVideo DecodeVideo(const fs::path& path) {
    DecodedVideo video;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return video;
    if (avformat_find_stream_info(format, nullptr) < 0) {
        avformat_close_input(&format);
        return video;
    }
    video.opened = true;
    // av_find_best_stream returns a negative index when there is no such stream, which is why both
    // uses below check for >= 0.
    const int pictureIndex = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const int musicIndex = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (musicIndex >= 0) {
        const AVStream* music = format->streams[musicIndex];
        video.musicCodec = music->codecpar->codec_id;
        video.musicRate = music->codecpar->sample_rate;
        video.musicChannels = music->codecpar->ch_layout.nb_channels;
        video.musicSeconds = double(music->duration) * av_q2d(music->time_base);
    }
    if (pictureIndex >= 0) {
        const AVStream* stream = format->streams[pictureIndex];
        video.pictureCodec = stream->codecpar->codec_id;
        video.width = stream->codecpar->width;
        video.height = stream->codecpar->height;
        video.frameRate = stream->avg_frame_rate;
        const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
        AVCodecContext* decoder = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(decoder, stream->codecpar);
        decoder->thread_count = 1;
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        // If the decoder does not open, no pictures are kept, but the stream fields above are
        // still filled in.
        if (avcodec_open2(decoder, codec, nullptr) == 0) {
            bool reading = true;
            // Packets from other streams, such as audio, are dropped without being sent. When
            // av_read_frame fails at the end of the file, one last pass sends a null packet to
            // drain the decoder, collects the remaining frames, and then the loop ends.
            while (reading) {
                reading = av_read_frame(format, packet) >= 0;
                if (reading && packet->stream_index != pictureIndex) {
                    av_packet_unref(packet);
                    continue;
                }
                avcodec_send_packet(decoder, reading ? packet : nullptr);
                av_packet_unref(packet);
                while (avcodec_receive_frame(decoder, frame) == 0) KeepPicture(frame, &video);
            }
        }
        // The frame, packet and context are freed whether or not the decoder opened.
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&decoder);
    }
    avformat_close_input(&format);
    return video;
}

// Gives each test a fresh private folder for its outputs and the renderer's error file, and
// removes it with everything in it afterwards.
class CaptureCommandTest : public ::testing::Test {
protected:
    fs::path folder;
    void SetUp() override {
        // In memory where there is such a place: every file is synced to disk.
        std::string pattern = fs::is_directory("/dev/shm") ? "/dev/shm/capture-command-XXXXXX"
                                                           : "/tmp/capture-command-XXXXXX";
        // mkdtemp rewrites the Xs in place inside pattern's buffer, so folder must be set from
        // name while pattern is still in scope.
        char* name = pattern.data();
        // If no folder can be made, the test stops here before any run.
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
    }
    void TearDown() override { fs::remove_all(folder); }

    CommandRun Run(const std::vector<std::string>& arguments) {
        // The error file goes inside the test folder, and RunRender deletes it after reading.
        return RunRender(arguments, (folder / "stderr.txt").string());
    }
    std::string At(const std::string& name) const { return (folder / name).string(); }
};

// Must match the "10" given after --fps in kSmall; expected frame counts are computed from it.
constexpr int kTestFps = 10;
const std::vector<std::string> kSmall = {"--fps", "10", "--size", "160x120"};

// Takes the base arguments by value and appends the extra ones, so kSmall is never changed.
std::vector<std::string> With(std::vector<std::string> arguments, const std::vector<std::string>& more) {
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

// Renders the same span twice into separate outputs and checks that every frame, the music and the
// video are identical, and that their sizes and formats are as expected.
TEST_F(CaptureCommandTest, TheSameSpanGivesTheSameFramesVideoAndMusic) {
    for (const char* run : {"a", "b"}) {
        const CommandRun result = Run(With(kSmall, {"--from", "1", "--to", "3", "--video", At(std::string(run) + ".mp4"),
                                                    "--frames", At(run)}));
        ASSERT_EQ(result.status, 0) << result.errors;
        EXPECT_EQ(result.errors, "");
    }
    // The span from 1 to 3 lasts 2 seconds, so at 10 fps it gives 20 frames, numbered 0 to 19.
    const int frames = 2 * kTestFps;
    std::vector<std::string> expected = {"music.wav"};
    for (int i = 0; i < frames; ++i) expected.push_back(FrameName(i));
    // Sorted to match the order Names returns.
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(Names(At("a")), expected);
    ASSERT_EQ(Names(At("b")), expected);
    for (const std::string& name : expected) {
        EXPECT_EQ(ReadBytes(At("a") + "/" + name), ReadBytes(At("b") + "/" + name)) << name;
    }
    const DecodedPng first = ReadPng(At("a") + "/" + FrameName(0), PNG_FORMAT_RGB);
    ASSERT_TRUE(first.ok);
    EXPECT_EQ(first.width, 160);
    EXPECT_EQ(first.height, 120);

    // The music of seconds 1 to 3 exactly.
    const Bytes music = ReadBytes(At("a") + "/music.wav");
    // Two seconds at 44100 Hz is 88200 sample frames.
    const std::uint32_t musicFrames = 2 * 44100;
    // The expected size is the header plus 88200 frames times the bytes per frame, so the music
    // holds exactly the span, neither more nor less.
    ASSERT_EQ(music.size(), std::size_t(kWavHeaderBytes) + musicFrames * kWavBytesPerFrame);
    const auto header = WavHeader(musicFrames, 44100);
    EXPECT_TRUE(std::equal(header.begin(), header.end(), music.begin()));

    const DecodedVideo a = DecodeVideo(At("a.mp4"));
    const DecodedVideo b = DecodeVideo(At("b.mp4"));
    ASSERT_TRUE(a.opened);
    EXPECT_EQ(a.pictureCodec, AV_CODEC_ID_H264);
    EXPECT_EQ(a.width, 160);
    EXPECT_EQ(a.height, 120);
    EXPECT_EQ(a.frameRate.num, kTestFps);
    EXPECT_EQ(a.frameRate.den, 1);
    EXPECT_EQ(a.pictures.size(), std::size_t(frames));
    EXPECT_EQ(a.musicCodec, AV_CODEC_ID_AAC);
    EXPECT_EQ(a.musicRate, 44100);
    EXPECT_EQ(a.musicChannels, 2);
    // A tolerance, because the duration stored for the AAC stream need not be exactly two seconds.
    EXPECT_NEAR(a.musicSeconds, 2.0, 0.05);
    EXPECT_TRUE(a.pictures == b.pictures);
    EXPECT_TRUE(ReadBytes(At("a.mp4")) == ReadBytes(At("b.mp4")));
    // Only the four requested outputs remain; no error file or partial output is left in the
    // folder.
    EXPECT_EQ(Names(folder), (std::vector<std::string>{"a", "a.mp4", "b", "b.mp4"}));
}

// A size of another shape than 4:3 shows the 4:3 picture between black bars,
// as the saver does on such a screen; multisampling smooths its edges.
TEST_F(CaptureCommandTest, AWideSizeIsLetterboxedAndSamplesSmoothTheEdges) {
    // The span from 3 to 3.1 at 10 fps gives exactly one frame, at 320x180.
    const std::vector<std::string> wide = {"--fps", "10", "--from", "3", "--to", "3.1", "--size", "320x180"};
    ASSERT_EQ(Run(With(wide, {"--frames", At("plain")})).status, 0);
    // Same frame with 4 samples per pixel, to compare against the plain one.
    ASSERT_EQ(Run(With(wide, {"--frames", At("smooth"), "--samples", "4"})).status, 0);
    const DecodedPng plain = ReadPng(At("plain") + "/" + FrameName(0), PNG_FORMAT_RGB);
    const DecodedPng smooth = ReadPng(At("smooth") + "/" + FrameName(0), PNG_FORMAT_RGB);
    ASSERT_TRUE(plain.ok);
    ASSERT_TRUE(smooth.ok);
    ASSERT_EQ(plain.width, 320);
    ASSERT_EQ(plain.height, 180);
    // 180 high holds a 240-wide picture: bars of 40 on either side.
    const auto sum = [&](const DecodedPng& png, int x, int y) {
        // Index of pixel (x, y) in the packed RGB rows. For example, (160, 9) gives (9 * 320 +
        // 160) * 3 = 9120.
        const std::size_t at = (std::size_t(y) * png.width + x) * 3;
        // The sum of red, green and blue, from 0 to 765; 0 means pure black.
        return int(png.pixels[at]) + png.pixels[at + 1] + png.pixels[at + 2];
    };
    // Checks every ninth row, 20 rows in all, from 0 to 171.
    for (int y = 0; y < 180; y += 9) {
        // The outer and inner edge columns of each 40-pixel bar: 0 to 39 on the left, 280 to 319
        // on the right.
        for (int x : {0, 39, 280, 319}) {
            EXPECT_EQ(sum(plain, x, y), 0) << x << "," << y;
        }
        EXPECT_GT(sum(plain, 160, y), 150) << "the light picture at row " << y;
    }
    // Multisampling must change at least one byte of the frame.
    EXPECT_NE(plain.pixels, smooth.pixels);
}

TEST_F(CaptureCommandTest, LaterStartsShowWhatACaptureFromTheStartShows) {
    // At 5 fps a beat is 3 frames (0.6 s) and a scene 9.6 s: the whole loop
    // in as few frames as can be.
    const std::vector<std::string> tiny = {"--fps", "5", "--size", "160x120"};
    // Running to 108.2 s at 5 fps gives 541 frames, numbered 0 to 540, which covers the last case
    // below.
    ASSERT_EQ(Run(With(tiny, {"--to", "108.2", "--frames", At("whole")})).status, 0);
    const struct {
        int frame;
        const char* what;
    } cases[] = {
        {12, "slow domes"},
        {74, "domes and the image ripple flashing on the beat"},
        {170, "the ripple fading beat by beat"},
        {206, "letters of the first fact lines"},
        {275, "sphere chains"},
        {350, "the mesh gliding into its first shape"},
        {495, "the knot"},
        {540, "glow spheres in the box"},
    };
    for (const auto& c : cases) {
        // One frame's span from its own start. For example, frame 74 gives --from "14.800000" and
        // --to "15.000000".
        const std::string from = std::to_string(c.frame / 5.0);
        const std::string to = std::to_string((c.frame + 1) / 5.0);
        ASSERT_EQ(Run(With(tiny, {"--from", from, "--to", to, "--frames", At("later")})).status, 0) << c.what;
        ASSERT_EQ(Names(At("later")).size(), 2u) << c.what;  // one frame and the music
        // The frame drawn by a run that starts partway must match, byte for byte, the same frame
        // drawn by the run from the start.
        EXPECT_TRUE(ReadBytes(At("whole") + "/" + FrameName(c.frame)) == ReadBytes(At("later") + "/" + FrameName(0)))
            << c.what;
        // Removed so that the next case starts with no "later" folder.
        fs::remove_all(At("later"));
    }
}

TEST_F(CaptureCommandTest, FailuresSayWhyOnOneLineAndLeaveNothing) {
    const std::string video = At("out.mp4");
    // A plain file placed where a folder is expected.
    std::ofstream(At("file")) << "not a folder";
    struct Case {
        std::vector<std::string> arguments;
        int status;
        const char* message;
    };
    // In this table, bad arguments are expected to exit with 2, and outputs that cannot be written
    // with 1.
    const Case cases[] = {
        {With(kSmall, {"--video", video, "--from", "-1", "--to", "1"}), 2, "--from must be"},
        {With(kSmall, {"--video", video, "--from", "2", "--to", "1"}), 2, "must come after --from"},
        {{"--video", video, "--size", "161x120"}, 2, "even width and height"},
        {{"--video", video, "--fps", "0"}, 2, "--fps must be"},
        {With(kSmall, {"--video", video, "--from", "3000"}), 2, "beyond the intro's first loop"},
        {With(kSmall, {"--video", At("no/such/folder/out.mp4"), "--to", "1"}), 1, "cannot write"},
        {With(kSmall, {"--video", folder.string(), "--to", "1"}), 1, "cannot write"},
        {With(kSmall, {"--frames", At("file"), "--to", "1"}), 1, "cannot write into"},
        {With(kSmall, {"--frames", At("no/such/folder"), "--to", "1"}), 1, "cannot make the folder"},
        {{"--textures", At("file")}, 1, "cannot write into"},
        {With(kSmall, {"--video", "/dev/full", "--to", "10"}), 1, "No space left on device"},
    };
    for (const Case& c : cases) {
        const CommandRun run = Run(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.message << ": " << run.errors;
        // rfind with position 0 returns 0 only if the errors begin with the program's prefix.
        EXPECT_EQ(run.errors.rfind("sparse-render: ", 0), 0u) << run.errors;
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
        // The first newline must be the last character, so there is exactly one line. If the
        // errors are empty, size() - 1 wraps around to npos and matches find's npos, so it is the
        // prefix check above that rejects empty output.
        EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << run.errors;
    }
    // No failed run leaves any output behind; only the test's own file remains.
    EXPECT_EQ(Names(folder), std::vector<std::string>{"file"});
}

TEST_F(CaptureCommandTest, VideoToStandardOutputIsStreamed) {
    // The video goes to standard output through a pipe into cat, which gives the renderer an
    // output it cannot seek on. This is tried with both names for standard output.
    for (const char* name : {"-", "/dev/stdout"}) {
        SCOPED_TRACE(name);
        const std::string command = std::string(SPARSE_RENDER_PATH) + " --fps 10 --size 160x120 --to 1 --video " +
                                    name + " | cat >'" + At("piped.mp4") + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        const DecodedVideo video = DecodeVideo(At("piped.mp4"));
        ASSERT_TRUE(video.opened);
        // One second at 10 fps gives ten pictures.
        EXPECT_EQ(video.pictures.size(), std::size_t(kTestFps));
        EXPECT_EQ(video.musicCodec, AV_CODEC_ID_AAC);
    }
}

TEST_F(CaptureCommandTest, AnInterruptedCaptureLeavesNothing) {
    // Long enough that the signal always comes in the middle.
    const std::string command = std::string(SPARSE_RENDER_PATH) + " --size 160x120 --fps 10 --to 3000 --video '" +
                                At("out.mp4") + "' --frames '" + At("frames") +
                                "' 2>/dev/null & sleep 1; kill -INT $!; wait $!";
    const int status = std::system(command.c_str());
    // 130 is the exit status expected after an interrupt.
    EXPECT_EQ(WEXITSTATUS(status), 130);
    // Neither the video nor the frames folder may remain after the interrupt.
    EXPECT_EQ(Names(folder), std::vector<std::string>{});
}

// Each texel as the start-up makes it, clamped and rounded to 8 bits.
Bytes TexelBytes(const StoredTexture& texture) {
    Bytes bytes;
    // size * size texels in index order, 4 bytes each in RGBA order, matching PNG_FORMAT_RGBA.
    for (int i = 0; i < texture.size * texture.size; ++i) {
        for (float value : {texture.texels[i].r, texture.texels[i].g, texture.texels[i].b, texture.texels[i].a}) {
            // For example, 0.5 becomes 127.5 and rounds to 128, while -0.2 clamps to 0.
            bytes.push_back(std::uint8_t(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f)));
        }
    }
    return bytes;
}

TEST_F(CaptureCommandTest, TexturesAreWhatTheStartUpBuilds) {
    // --textures alone writes the texture PNGs into the named folder.
    const CommandRun run = Run({"--textures", At("textures")});
    ASSERT_EQ(run.status, 0) << run.errors;
    ASSERT_EQ(Names(At("textures")),
              (std::vector<std::string>{"dome.png", "environment.png", "image.png", "work.png"}));

    // Rebuilds in this process what the renderer wrote: first the noise tables, then the textures,
    // into a fresh resources object.
    BuildNoiseTables();
    IntroResources resources;
    BuildIntroTextures(&resources, false);
    const struct {
        const char* file;
        int slot;
    } stored[] = {{"dome.png", resources.domeTexture},
                  {"environment.png", resources.environmentTexture},
                  {"work.png", resources.workTexture}};
    for (const auto& texture : stored) {
        const DecodedPng png = ReadPng(At("textures") + "/" + texture.file, PNG_FORMAT_RGBA);
        ASSERT_TRUE(png.ok) << texture.file;
        EXPECT_EQ(png.width, 128);
        EXPECT_EQ(png.height, 128);
        // The slot numbers recorded in resources pick the textures out of the shared textureStore.
        EXPECT_TRUE(png.pixels == TexelBytes(*GetTexture(&textureStore, texture.slot))) << texture.file;
    }
    // Released only after every comparison has used the store.
    ReleaseTextures(&textureStore);
    const DecodedPng image = ReadPng(At("textures") + "/image.png", PNG_FORMAT_RGBA);
    ASSERT_TRUE(image.ok);
    EXPECT_EQ(image.width, kImageSize);
    // Compares as many bytes of ImagePixels() as the decoded PNG holds. Only the width is checked
    // against kImageSize.
    EXPECT_TRUE(std::equal(image.pixels.begin(), image.pixels.end(), ImagePixels()));
}

}  // namespace
