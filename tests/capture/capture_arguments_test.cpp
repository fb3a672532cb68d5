/*
 * Tests the render tool's capture command line and the timing helpers that capture uses. Parse
 * puts a program name in front of each argument list before calling ParseCaptureArguments.
 * Accepted lists must give the expected fields, with 60 fps, a span from 0 with -1 as the unset
 * end, and 640x480 as defaults. Rejected lists must give a one-line message containing a known
 * fragment. IsCaptureCommand must accept only the capture options. LoopFrameCount, FrameAtSeconds,
 * MusicFrameAt and CaptureFrameTime are checked against worked numbers, and the shared beat clock
 * and intro clock must be left as they were found.
 */
#include "tools/capture/capture_arguments.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <mmsystem.h>

#include <vector>

#include "intro/beat_clock.h"
#include "audio/intro_clock.h"
#include "tools/capture/capture_span.h"

namespace {

// The vector is taken by value, so inserting argv[0] leaves the caller's list alone. Its data()
// pointers stay valid for the parse call.
bool Parse(std::vector<const char*> arguments, CaptureArguments* parsed, std::string* error) {
    arguments.insert(arguments.begin(), "sparse-render");
    return ParseCaptureArguments(int(arguments.size()), arguments.data(), parsed, error);
}

TEST(CaptureArguments, TakesTheCaptureOptionsWithTheirDefaults) {
    struct Case {
        std::vector<const char*> arguments;
        const char* video;
        const char* frames;
        int fps;
        double from, to;
        int width, height;
    };
    // Both the "--name value" and "--name=value" forms are covered. The fourth case sits on the
    // accepted upper limits: 240 fps, 3600 s and a 4096-pixel width.
    const Case cases[] = {
        {{"--video", "a.mp4"}, "a.mp4", "", 60, 0.0, -1.0, 640, 480},
        {{"--frames=f", "--fps=10", "--size=161x121"}, "", "f", 10, 0.0, -1.0, 161, 121},
        {{"--video", "a.mp4", "--frames", "f", "--from", "1.5", "--to", "2"}, "a.mp4", "f", 60, 1.5, 2.0, 640, 480},
        {{"--frames", "f", "--fps", "240", "--to", "3600", "--size", "4096x16"}, "", "f", 240, 0.0, 3600.0, 4096, 16},
    };
    for (const Case& c : cases) {
        CaptureArguments parsed;
        std::string error;
        ASSERT_TRUE(Parse(c.arguments, &parsed, &error)) << c.arguments[0] << ": " << error;
        EXPECT_EQ(parsed.videoPath, c.video);
        EXPECT_EQ(parsed.framesFolder, c.frames);
        EXPECT_EQ(parsed.fps, c.fps);
        EXPECT_EQ(parsed.fromSeconds, c.from);
        EXPECT_EQ(parsed.toSeconds, c.to);
        EXPECT_EQ(parsed.width, c.width);
        EXPECT_EQ(parsed.height, c.height);
    }
}

TEST(CaptureArguments, NamesWhatIsWrongOnOneLine) {
    struct Case {
        std::vector<const char*> arguments;
        const char* error;  // a part of the message
    };
    // The accepted ranges shown here are fps 1 to 240 as a whole number, and from/to 0 to 3600 s
    // and finite. The end must come after the start, and a 0.01 s span at 10 fps, where frames are
    // 0.1 s apart, is rejected. Width and height must be 16 to 4096 with no sign or spaces, and
    // even for a video.
    const Case cases[] = {
        {{"--fps", "30"}, "needs --video OUT.mp4 or --frames DIR"},
        {{"--video"}, "--video needs a value"},
        {{"--video", ""}, "non-empty"},
        {{"--video", "a", "--video", "b"}, "more than once"},
        {{"--video", "a", "--loud"}, "unknown argument '--loud'"},
        {{"--video", "a", "--music", "m.wav"}, "--music cannot be combined"},
        {{"--textures", "t", "--fps", "10"}, "--textures cannot be combined with --fps"},
        {{"--video", "a", "--fps", "0"}, "--fps must be a whole number from 1 to 240"},
        {{"--video", "a", "--fps", "241"}, "--fps"},
        {{"--video", "a", "--fps", "25.5"}, "--fps"},
        {{"--video", "a", "--fps", "-5"}, "--fps"},
        {{"--video", "a", "--from", "-1"}, "--from must be a number of seconds from 0 to 3600"},
        {{"--video", "a", "--from", "nan"}, "--from"},
        {{"--video", "a", "--to", "inf"}, "--to must be"},
        {{"--video", "a", "--to", "3601"}, "--to must be"},
        {{"--video", "a", "--from", "2", "--to", "1"}, "--to (1 s) must come after --from (2 s)"},
        {{"--video", "a", "--from", "2", "--to", "2"}, "must come after"},
        {{"--video", "a", "--fps", "10", "--from", "1", "--to", "1.01"}, "holds no frame at 10 frames per second"},
        {{"--video", "a", "--size", "640"}, "--size must be WIDTHxHEIGHT"},
        {{"--video", "a", "--size", "8x8"}, "from 16 to 4096"},
        {{"--video", "a", "--size", "640x+480"}, "--size"},
        {{"--video", "a", "--size", "640x 480"}, "--size"},
        {{"--video", "a", "--fps", " 30"}, "--fps"},
        {{"--video", "a", "--size", "641x480"}, "a video needs an even width and height"},
        {{"--video", "a", "--size", "640x479"}, "even"},
    };
    for (const Case& c : cases) {
        CaptureArguments parsed;
        std::string error;
        EXPECT_FALSE(Parse(c.arguments, &parsed, &error)) << c.error;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.error << ": " << error;
        // Each message must contain its fragment and fit on one line.
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

TEST(CaptureArguments, SamplesAreOneUnlessGiven) {
    struct Case {
        std::vector<const char*> arguments;
        bool accepted;
        int samples;
    };
    // --samples takes a whole number from 1 to 16 and is 1 when not given. Zero, 17, words,
    // negative numbers and a missing value must each be rejected with a message naming --samples.
    const Case cases[] = {
        {{"--frames", "f"}, true, 1},
        {{"--frames", "f", "--samples", "4"}, true, 4},
        {{"--frames", "f", "--samples=16"}, true, 16},
        {{"--frames", "f", "--samples", "1"}, true, 1},
        {{"--frames", "f", "--samples", "0"}, false, 0},
        {{"--frames", "f", "--samples", "17"}, false, 0},
        {{"--frames", "f", "--samples", "four"}, false, 0},
        {{"--frames", "f", "--samples", "-4"}, false, 0},
        {{"--frames", "f", "--samples"}, false, 0},
    };
    for (const Case& c : cases) {
        CaptureArguments parsed;
        std::string error;
        ASSERT_EQ(Parse(c.arguments, &parsed, &error), c.accepted) << c.arguments.back() << ": " << error;
        if (c.accepted) {
            EXPECT_EQ(parsed.samples, c.samples);
        } else {
            EXPECT_NE(error.find("--samples"), std::string::npos) << error;
            EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        }
    }
}

// The even width and height rule applies only to --video, so odd sizes pass with --frames.
TEST(CaptureArguments, OddSizesAreFineForFrames) {
    CaptureArguments parsed;
    std::string error;
    EXPECT_TRUE(Parse({"--frames", "f", "--size", "161x121"}, &parsed, &error)) << error;
}

TEST(CaptureArguments, OnlyCaptureOptionsMakeACaptureCommand) {
    // --music makes a capture command only when paired with a capture option such as --to. On its
    // own it, like --help, is a song export. Names that only begin like an option, such as
    // --videos and --tox, are not options.
    const std::vector<const char*> capture[] = {{"--video", "a"}, {"--frames=f"}, {"--textures", "t"},
                                                {"--music", "m.wav", "--to", "3"}};
    const std::vector<const char*> song[] = {{"--music", "m.wav"}, {"--help"}, {"--videos", "x"}, {"--tox"}};
    for (std::vector<const char*> arguments : capture) {
        arguments.insert(arguments.begin(), "sparse-render");
        EXPECT_TRUE(IsCaptureCommand(int(arguments.size()), arguments.data())) << arguments[1];
    }
    for (std::vector<const char*> arguments : song) {
        arguments.insert(arguments.begin(), "sparse-render");
        EXPECT_FALSE(IsCaptureCommand(int(arguments.size()), arguments.data())) << arguments[1];
    }
}

TEST(CaptureSpan, OneLoopEndsWhereTheBeatClockStartsOver) {
    // A beat is counted on the first frame more than 0.47 s after the last:
    // every 29 frames at 60 fps, every 5 at 10 fps; the 208th restarts.
    EXPECT_EQ(LoopFrameCount(60, 100000), 208 * 29);
    EXPECT_EQ(LoopFrameCount(10, 100000), 208 * 5);
    // With 1000 as the second argument the result is -1, since 6032 frames don't fit.
    EXPECT_EQ(LoopFrameCount(60, 1000), -1);
    // Computing the loop must leave the shared beat clock and intro clock as it found them.
    EXPECT_EQ(beatClock.beatCount, 0);
    EXPECT_EQ(beatClock.sceneNumber, 0);
    EXPECT_EQ(clockOffset, 0.0f);
    EXPECT_TRUE(musicPlaying);
}

TEST(CaptureSpan, FramesAndMusicShareOneTimeLine) {
    // 1.5 s at 60 fps is frame 90. 0.049 s at 10 fps is 0.49 frames, so frame 0.
    EXPECT_EQ(FrameAtSeconds(1.5, 60), 90);
    EXPECT_EQ(FrameAtSeconds(0.049, 10), 0);
    // Music frames are frame * 44100 / fps: 60 at 60 fps gives 44100, 1 at 60 fps gives 735, and 1
    // at 7 fps gives exactly 6300.
    EXPECT_EQ(MusicFrameAt(60, 60), 44100);
    EXPECT_EQ(MusicFrameAt(1, 60), 735);
    EXPECT_EQ(MusicFrameAt(1, 7), 6300);
    // Frame 6032, the end of one 60 fps loop, is 100.53 s, computed in double and then converted
    // to float.
    EXPECT_EQ(CaptureFrameTime(6032, 60), float(6032.0 / 60.0));
}

}  // namespace
