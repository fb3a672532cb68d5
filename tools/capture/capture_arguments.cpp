/*
 * Parses the capture's command line into a CaptureArguments. CollectOptions first splits argv into
 * one value per known option, taken from "--name=value" or from the next argument, and rejects
 * unknown, repeated, empty or song-render options. ParseCaptureArguments then fills in the
 * defaults and lets --textures stand only on its own. Otherwise it requires --video or --frames,
 * checks --fps, --size and --samples, and requires even sides for a video. CheckSpan runs last
 * because it needs the parsed fps to check that the --from..--to span holds at least one frame.
 */
#include "tools/capture/capture_arguments.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

const char kCaptureUsage[] =
    "usage: sparse-render --video OUT.mp4 | --frames DIR [--fps N] [--from S] [--to S] [--size WxH]\n"
    "                     [--samples N]\n"
    "       sparse-render --textures DIR\n"
    "Captures the intro with no display: H.264 video with the music in AAC, or\n"
    "numbered PNG frames plus DIR/music.wav. Frame n shows intro time n/fps\n"
    "(default 60); the span is --from..--to seconds (default one loop of the\n"
    "intro); --size defaults to 640x480: a larger size draws the same picture\n"
    "finer, and a size that is not 4:3 gets the 4:3 picture between black bars.\n"
    "--samples N (1 to 16, default 1) multisamples the frames where the GL can.\n"
    "--textures writes the procedural textures as dome.png, environment.png,\n"
    "work.png and image.png.\n";

namespace {

// Indexes both kCaptureOptionNames and the options array, so the two must list the options in the
// same order.
enum OptionIndex { kVideo, kFrames, kTextures, kFps, kFrom, kTo, kSize, kSamples, kOptionCount };

struct Option {
    const char* name;
    std::string value;
    bool seen;
};

const char* const kCaptureOptionNames[kOptionCount] = {"--video", "--frames", "--textures", "--fps",
                                                       "--from",  "--to",     "--size", "--samples"};
// Options of the song render that mean nothing to a capture.
const char* const kSongOptionNames[] = {"--music", "--module", "--seconds"};

// Matches the exact name or the name followed by '='. For example, "--size=8x8" names --size, but
// "--sizes" does not.
bool NamesOption(const std::string& argument, const char* name) {
    const std::size_t length = std::strlen(name);
    return argument.compare(0, length, name) == 0 && (argument.size() == length || argument[length] == '=');
}

// Accepts decimal digits only. "08" gives 8, while "1e3", "12px" and values beyond long fail.
// Out-of-range values fail without writing *value.
bool ParseWhole(const std::string& text, long minimum, long maximum, int* value) {
    // strtol would also take a sign or leading blanks.
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return false;
    char* end = nullptr;
    errno = 0;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || parsed < minimum || parsed > maximum) return false;
    *value = int(parsed);
    return true;
}

// Accepts strtod's forms, such as "1.5" or "2e1". Text with trailing characters, NaN, infinity,
// negatives and values over kMaxCaptureSeconds are rejected.
bool ParseSecondsValue(const std::string& text, double* seconds) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const double parsed = std::strtod(text.c_str(), &end);
    if (errno != 0 || end == text.c_str() || *end != '\0' || !std::isfinite(parsed)) return false;
    if (parsed < 0.0 || parsed > kMaxCaptureSeconds) return false;
    *seconds = parsed;
    return true;
}

// Splits at the first lower-case 'x'. "640x480" gives 640 and 480, while "640X480" and "640x480x2"
// fail. Each side must be 16 to 4096.
bool ParseSize(const std::string& text, int* width, int* height) {
    const std::size_t cross = text.find('x');
    if (cross == std::string::npos) return false;
    return ParseWhole(text.substr(0, cross), kMinCaptureSide, kMaxCaptureSide, width) &&
           ParseWhole(text.substr(cross + 1), kMinCaptureSide, kMaxCaptureSide, height);
}

// %g gives the shortest form, so 3600 prints as "3600" and 2.5 as "2.5".
std::string SecondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}

// Splits the command line into the options' values.
bool CollectOptions(int argc, const char* const* argv, Option* options, bool* help, std::string* error) {
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // Help ends the scan at once. Arguments after it are not checked, but earlier ones have
        // already been checked.
        if (argument == "-h" || argument == "--help") {
            *help = true;
            return true;
        }
        // Song-render options are tested before the capture names so they get their own message,
        // including the "--music=x" form.
        for (const char* name : kSongOptionNames) {
            if (NamesOption(argument, name)) {
                *error = std::string(name) + " cannot be combined with --video, --frames or --textures";
                return false;
            }
        }
        Option* option = nullptr;
        // Names never prefix one another up to '=' or the end, so at most one option matches.
        for (int k = 0; k < kOptionCount; ++k) {
            if (NamesOption(argument, options[k].name)) option = &options[k];
        }
        if (!option) {
            *error = "unknown argument '" + argument + "' (try --help)";
            return false;
        }
        std::string value;
        const std::size_t length = std::strlen(option->name);
        // "--fps=30" gives "30" and "--fps=" gives an empty value, which is rejected below. "--fps
        // 30" consumes the next argument, whatever it is.
        if (argument.size() > length) {
            value = argument.substr(length + 1);
        } else if (i + 1 < argc) {
            value = argv[++i];
        } else {
            *error = std::string(option->name) + " needs a value";
            return false;
        }
        if (option->seen) {
            *error = std::string(option->name) + " is given more than once";
            return false;
        }
        if (value.empty()) {
            *error = std::string(option->name) + " needs a non-empty value";
            return false;
        }
        option->seen = true;
        option->value = value;
    }
    return true;
}

// Without --from, fromSeconds keeps its zero. Without --to, toSeconds stays at -1, which means the
// end of the intro's first loop.
bool CheckSpan(const Option* options, CaptureArguments* arguments, std::string* error) {
    const std::string range = " must be a number of seconds from 0 to " + SecondsText(kMaxCaptureSeconds);
    if (options[kFrom].seen && !ParseSecondsValue(options[kFrom].value, &arguments->fromSeconds)) {
        *error = "--from" + range + ", not '" + options[kFrom].value + "'";
        return false;
    }
    if (!options[kTo].seen) return true;
    if (!ParseSecondsValue(options[kTo].value, &arguments->toSeconds)) {
        *error = "--to" + range + ", not '" + options[kTo].value + "'";
        return false;
    }
    if (arguments->toSeconds <= arguments->fromSeconds) {
        *error = "--to (" + SecondsText(arguments->toSeconds) + " s) must come after --from (" +
                 SecondsText(arguments->fromSeconds) + " s)";
        return false;
    }
    // Close times can round to the same frame. At 60 fps, --from 0.001 --to 0.005 gives frames 0
    // and 0, so the span holds nothing.
    if (FrameAtSeconds(arguments->toSeconds, arguments->fps) <=
        FrameAtSeconds(arguments->fromSeconds, arguments->fps)) {
        *error = "the span from " + SecondsText(arguments->fromSeconds) + " s to " +
                 SecondsText(arguments->toSeconds) + " s holds no frame at " + std::to_string(arguments->fps) +
                 " frames per second";
        return false;
    }
    return true;
}

}  // namespace

// Rounds to the nearest frame, with halves away from zero. For example, 0.5 s at 25 fps gives
// 12.5, which rounds to frame 13.
std::int64_t FrameAtSeconds(double seconds, int fps) { return std::llround(seconds * fps); }

// True if any argument, in any position, names a capture option exactly or with '='.
bool IsCaptureCommand(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        for (const char* name : kCaptureOptionNames) {
            if (NamesOption(argv[i], name)) return true;
        }
    }
    return false;
}

bool ParseCaptureArguments(int argc, const char* const* argv, CaptureArguments* arguments, std::string* error) {
    *arguments = CaptureArguments{};
    arguments->fps = kDefaultCaptureFps;
    arguments->toSeconds = -1.0;
    arguments->width = kDefaultCaptureWidth;
    arguments->height = kDefaultCaptureHeight;
    arguments->samples = 1;
    Option options[kOptionCount];
    for (int k = 0; k < kOptionCount; ++k) options[k] = {kCaptureOptionNames[k], std::string(), false};
    if (!CollectOptions(argc, argv, options, &arguments->help, error)) return false;
    if (arguments->help) return true;

    arguments->videoPath = options[kVideo].value;
    arguments->framesFolder = options[kFrames].value;
    arguments->texturesFolder = options[kTextures].value;
    // --textures must stand alone. No other option's value is parsed, and the first other option
    // seen is reported.
    if (options[kTextures].seen) {
        for (int k = 0; k < kOptionCount; ++k) {
            if (k != kTextures && options[k].seen) {
                *error = std::string("--textures cannot be combined with ") + options[k].name;
                return false;
            }
        }
        return true;
    }
    if (!options[kVideo].seen && !options[kFrames].seen) {
        *error = "a capture needs --video OUT.mp4 or --frames DIR (try --help)";
        return false;
    }
    if (options[kFps].seen && !ParseWhole(options[kFps].value, 1, kMaxCaptureFps, &arguments->fps)) {
        *error = "--fps must be a whole number from 1 to " + std::to_string(kMaxCaptureFps) + ", not '" +
                 options[kFps].value + "'";
        return false;
    }
    if (options[kSize].seen && !ParseSize(options[kSize].value, &arguments->width, &arguments->height)) {
        *error = "--size must be WIDTHxHEIGHT with each side from " + std::to_string(kMinCaptureSide) + " to " +
                 std::to_string(kMaxCaptureSide) + " pixels, not '" + options[kSize].value + "'";
        return false;
    }
    if (options[kSamples].seen && !ParseWhole(options[kSamples].value, 1, kMaxCaptureSamples, &arguments->samples)) {
        *error = "--samples must be a whole number from 1 to " + std::to_string(kMaxCaptureSamples) + ", not '" +
                 options[kSamples].value + "'";
        return false;
    }
    // Checked after the size is parsed. The default 640x480 is even, so this only fails for a
    // --size such as 641x480 together with --video.
    if (options[kVideo].seen && (arguments->width % 2 != 0 || arguments->height % 2 != 0)) {
        *error = "--size " + options[kSize].value + ": a video needs an even width and height";
        return false;
    }
    // Last, because the frame check inside it uses the fps parsed above.
    return CheckSpan(options, arguments, error);
}
