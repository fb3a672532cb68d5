// The capture's command line: the intro to a video file or to numbered PNG
// frames, or its procedural textures to PNG files.
#pragma once

#include <cstdint>
#include <string>

constexpr int kDefaultCaptureFps = 60;
constexpr int kMaxCaptureFps = 240;
constexpr int kDefaultCaptureWidth = 640;
constexpr int kDefaultCaptureHeight = 480;
constexpr int kMinCaptureSide = 16;    // pixels
constexpr int kMaxCaptureSide = 4096;  // pixels
constexpr int kMaxCaptureSamples = 16;  // samples per pixel
// Seconds of intro time; the intro loops every 100 s or so.
constexpr double kMaxCaptureSeconds = 3600.0;

struct CaptureArguments {
    std::string videoPath;       // empty: no video
    std::string framesFolder;    // empty: no frames
    std::string texturesFolder;  // set: only the textures are written
    int fps;
    double fromSeconds;
    double toSeconds;  // negative: to the end of the intro's first loop
    int width;
    int height;
    int samples;  // per pixel; 1 draws without multisampling
    bool help;
};

// True when the command line asks for a capture rather than a song render.
bool IsCaptureCommand(int argc, const char* const* argv);
// False with a one-line message when the arguments are wrong.
bool ParseCaptureArguments(int argc, const char* const* argv, CaptureArguments* arguments, std::string* error);

// The span's frames: frame n shows intro time n / fps.
std::int64_t FrameAtSeconds(double seconds, int fps);

extern const char kCaptureUsage[];
