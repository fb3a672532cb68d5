// sparse-compose writing its song through the shared output files.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/render/scratch_folder.h"

namespace {

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The exit code of sparse-compose run through the shell after `setup`.
int Compose(const std::string& setup, const std::string& output, const std::string& redirections) {
    const std::string command = setup + " '" + SPARSE_COMPOSE_PATH + "' '" + output + "' " + redirections;
    const int status = std::system(("/bin/sh -c \"" + command + "\"").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ComposeCommand, WritesTheSongToAFileOrStandardOutputAndFailsWithoutHarm) {
    char name[] = "/tmp/compose-command-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    const std::string directory = name;
    const std::string song = directory + "/song.xm";
    const std::string errors = directory + "/errors";
    ASSERT_EQ(Compose("", song, ""), 0);
    const std::string composed = ReadText(song);
    ASSERT_GT(composed.size(), 1000u);

    ASSERT_EQ(Compose("", "-", "| cat > '" + directory + "/piped'"), 0);
    EXPECT_EQ(ReadText(directory + "/piped"), composed);

    EXPECT_EQ(Compose("", "/dev/full", "2> '" + errors + "'"), 1);
    EXPECT_EQ(ReadText(errors), "sparse-compose: cannot write /dev/full: No space left on device\n");

    // A full disk, as far as the process can tell: the old song stays.
    std::ofstream(song, std::ios::binary) << "the old song";
    EXPECT_EQ(Compose("ulimit -f 8; trap '' XFSZ;", song, "2> '" + errors + "'"), 1);
    EXPECT_NE(ReadText(errors).find("File too large"), std::string::npos) << ReadText(errors);
    EXPECT_EQ(ReadText(song), "the old song");
    EXPECT_EQ(DirectoryEntries(directory).size(), 3u);  // song, piped, errors
    RemoveScratchFolder(directory);
}

}  // namespace
