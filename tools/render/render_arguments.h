// The renderer's command line.
#pragma once

#include <cstdint>
#include <string>

constexpr int kRenderRate = 44100;
// The most a WAV file's 32-bit sizes can hold at 44100 Hz, 16-bit stereo.
constexpr double kMaxRenderSeconds = 24000.0;

struct RenderArguments {
    std::string musicPath;   // the WAV file to write
    std::string modulePath;  // empty: the built-in song
    std::int64_t frames;     // 0: one pass of the song
    bool help;
};

// False with a one-line message when the arguments are wrong.
bool ParseRenderArguments(int argc, const char* const* argv, RenderArguments* arguments, std::string* error);
// Frames for a --seconds value; false unless it is a positive number within the limit.
bool ParseSeconds(const std::string& text, std::int64_t* frames);

extern const char kRenderUsage[];
