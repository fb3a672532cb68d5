/*
 * Fills RenderArguments from argv. Each option is accepted as "--name value" or "--name=value", at
 * most once, and never with an empty value. --seconds is kept as text during the loop and turned
 * into frames only once --music has been checked.
 */
#include "tools/render/render_arguments.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

const char kRenderUsage[] =
    "usage: sparse-render --music OUT.wav [--module SONG.xm] [--seconds N]\n"
    "Renders the song to a 44100 Hz 16-bit stereo WAV file: N seconds, or one\n"
    "pass of its order list up to where it repeats.\n";

namespace {

struct Option {
    const char* name;
    std::string* value;
    bool seen;
};

}  // namespace

bool ParseSeconds(const std::string& text, std::int64_t* frames) {
    if (text.empty()) return false;
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    // The whole text must be a number: trailing characters, overflow, infinities and NaN are all
    // refused by the two checks that follow.
    const double seconds = std::strtod(begin, &end);
    if (errno != 0 || end == begin || *end != '\0') return false;
    if (!std::isfinite(seconds) || seconds <= 0.0 || seconds > kMaxRenderSeconds) return false;
    // For example, "0.5" gives llround(0.5*44100) = 22050 frames, and the upper limit 24000 gives
    // 1058400000 frames.
    const auto count = std::int64_t(std::llround(seconds * kRenderRate));
    *frames = count < 1 ? 1 : count;
    return true;
}

bool ParseRenderArguments(int argc, const char* const* argv, RenderArguments* arguments, std::string* error) {
    *arguments = RenderArguments{};
    std::string seconds;
    Option options[] = {
        {"--music", &arguments->musicPath, false},
        {"--module", &arguments->modulePath, false},
        {"--seconds", &seconds, false},
    };
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "-h" || argument == "--help") {
            arguments->help = true;
            return true;
        }
        Option* option = nullptr;
        std::string value;
        bool hasValue = false;
        // A candidate matches the exact name or the name followed by '=', so "--musicx" matches
        // nothing and is reported as unknown.
        for (Option& candidate : options) {
            const std::size_t length = std::strlen(candidate.name);
            if (argument == candidate.name) {
                option = &candidate;
            } else if (argument.compare(0, length, candidate.name) == 0 && argument.size() > length &&
                       argument[length] == '=') {
                option = &candidate;
                value = argument.substr(length + 1);
                hasValue = true;
            }
        }
        if (!option) {
            *error = "unknown argument '" + argument + "' (try --help)";
            return false;
        }
        if (!hasValue) {
            if (i + 1 >= argc) {
                *error = std::string(option->name) + " needs a value";
                return false;
            }
            // The next argument is taken as the value even when it begins with dashes, so "--music
            // --seconds" writes to a file named "--seconds".
            value = argv[++i];
        }
        if (option->seen) {
            *error = std::string(option->name) + " is given more than once";
            return false;
        }
        // This also rejects "--music=" and an empty separate argument.
        if (value.empty()) {
            *error = std::string(option->name) + " needs a non-empty value";
            return false;
        }
        option->seen = true;
        *option->value = value;
    }
    if (arguments->musicPath.empty()) {
        *error = "missing --music OUT.wav (try --help)";
        return false;
    }
    // options[2] is --seconds; when it is absent, frames stays 0 and the song is rendered for one
    // pass.
    if (options[2].seen && !ParseSeconds(seconds, &arguments->frames)) {
        *error = "--seconds must be a positive number of at most " + std::to_string(int(kMaxRenderSeconds)) +
                 ", not '" + seconds + "'";
        return false;
    }
    return true;
}
