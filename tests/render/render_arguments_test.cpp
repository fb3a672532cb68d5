/*
 * Feeds ParseRenderArguments argument lists, each placed behind a program name, and checks either
 * the parsed paths and frame count or that the error holds an expected fragment on a single line.
 * Seconds become frames at 44100 a second, and --help parses with nothing else given.
 */
#include "tools/render/render_arguments.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// ok decides which fields are checked: music, module and frames on success, and the error fragment
// otherwise. An empty module means no --module was given, and frames 0 means no --seconds.
struct Case {
    std::vector<const char*> arguments;
    bool ok;
    const char* music;
    const char* module;
    std::int64_t frames;
    const char* error;  // a part of the message
};

TEST(RenderArguments, ParsesOrNamesTheProblem) {
    // Seconds turn into frames at 44100 a second: 2 gives 88200 and 0.5 gives 22050, while 1e-9,
    // far below one frame, still gives 1. Zero, negatives, words, a unit suffix, nan, inf and
    // 1e300 (too large for a frame count) are refused.
    const Case cases[] = {
        {{"--music", "a.wav", "--module", "s.xm"}, true, "a.wav", "s.xm", 0, ""},
        {{"--module=s.xm", "--music=a.wav", "--seconds", "2"}, true, "a.wav", "s.xm", 88200, ""},
        {{"--music", "a.wav", "--seconds", "0.5"}, true, "a.wav", "", 22050, ""},
        {{"--music", "a.wav", "--seconds", "1e-9"}, true, "a.wav", "", 1, ""},
        {{}, false, "", "", 0, "missing --music"},
        {{"--module", "s.xm"}, false, "", "", 0, "missing --music"},
        {{"--music"}, false, "", "", 0, "--music needs a value"},
        {{"--music", ""}, false, "", "", 0, "non-empty"},
        {{"--music", "a", "--music", "b"}, false, "", "", 0, "more than once"},
        {{"--music", "a", "--loud"}, false, "", "", 0, "unknown argument '--loud'"},
        {{"--music", "a", "--seconds", "0"}, false, "", "", 0, "--seconds must be a positive number"},
        {{"--music", "a", "--seconds", "-3"}, false, "", "", 0, "--seconds"},
        {{"--music", "a", "--seconds", "ten"}, false, "", "", 0, "--seconds"},
        {{"--music", "a", "--seconds", "5s"}, false, "", "", 0, "--seconds"},
        {{"--music", "a", "--seconds", "nan"}, false, "", "", 0, "--seconds"},
        {{"--music", "a", "--seconds", "inf"}, false, "", "", 0, "--seconds"},
        {{"--music", "a", "--seconds", "1e300"}, false, "", "", 0, "--seconds"},
    };
    for (const Case& c : cases) {
        // The parser sees argv as main would, with the program name at index 0, so the cases list
        // only what follows it.
        std::vector<const char*> argv = {"sparse-render"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        RenderArguments parsed;
        std::string error;
        const bool ok = ParseRenderArguments(int(argv.size()), argv.data(), &parsed, &error);
        // A case is labelled by its last argument, or "(none)" for the empty list, so a failing
        // expectation points at its row.
        const std::string label = c.arguments.empty() ? "(none)" : c.arguments.back();
        EXPECT_EQ(ok, c.ok) << label << ": " << error;
        if (c.ok) {
            EXPECT_EQ(parsed.musicPath, c.music) << label;
            EXPECT_EQ(parsed.modulePath, c.module) << label;
            EXPECT_EQ(parsed.frames, c.frames) << label;
        } else {
            EXPECT_NE(error.find(c.error), std::string::npos) << label << ": " << error;
            // Every message must fit on one line, so a printed error is a single line.
            EXPECT_EQ(error.find('\n'), std::string::npos);
        }
    }
}

TEST(RenderArguments, HelpNeedsNothingElse) {
    const char* argv[] = {"sparse-render", "--help"};
    RenderArguments parsed;
    std::string error;
    // --help succeeds alone even though --music is otherwise required.
    ASSERT_TRUE(ParseRenderArguments(2, argv, &parsed, &error));
    EXPECT_TRUE(parsed.help);
}

}  // namespace
