// What the sparse-render process loads: a song render starts with the C++
// runtime alone, and a capture is handed to sparse-capture beside it.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/render/scratch_folder.h"

namespace {

// Returns everything the command writes to standard output; status becomes -1 when the command did
// not exit normally and stays unset when popen fails.
std::string CommandOutput(const std::string& command, int* status) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return output;
    char chunk[4096];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) output.append(chunk, got);
    const int raw = pclose(pipe);
    *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return output;
}

TEST(RenderProcess, LinksNoEncoderDisplayOrToolkitLibrary) {
    int status = -1;
    // The dynamic loader lists what it would load and runs nothing.
    const std::string loaded =
        CommandOutput(std::string("LD_TRACE_LOADED_OBJECTS=1 '") + SPARSE_RENDER_PATH + "'", &status);
    ASSERT_EQ(status, 0);
    // libc in the list shows that the trace actually ran.
    ASSERT_NE(loaded.find("libc.so"), std::string::npos) << loaded;
    for (const char* library : {"libavcodec", "libavformat", "libswscale", "libpng", "libSDL2", "libX11", "libGL",
                                "libfreetype", "libfontconfig", "libgtk"}) {
        EXPECT_EQ(loaded.find(library), std::string::npos) << library << " in\n" << loaded;
    }
}

TEST(RenderProcess, ACaptureWithoutTheCaptureProgramSaysSoOnOneLine) {
    char name[] = "/tmp/render-process-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    const std::string folder = name;
    // A copy alone in a fresh folder has no sparse-capture beside it.
    const std::string alone = folder + "/sparse-render";
    std::filesystem::copy_file(SPARSE_RENDER_PATH, alone);
    int status = -1;
    const std::string errors = CommandOutput("'" + alone + "' --frames '" + folder + "/frames' 2>&1", &status);
    EXPECT_EQ(status, 1);
    // The message names the sparse-capture path in the copy's own folder.
    EXPECT_EQ(errors.rfind("sparse-render: cannot start " + folder + "/sparse-capture", 0), 0u) << errors;
    EXPECT_EQ(errors.find('\n'), errors.size() - 1) << errors;
    // No frames folder is made when the capture program cannot start.
    EXPECT_FALSE(std::filesystem::exists(folder + "/frames"));
    RemoveScratchFolder(folder);
}

}  // namespace
