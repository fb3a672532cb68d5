#include "tools/output/output_file.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "tests/render/scratch_folder.h"

namespace {

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

class OutputFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/output-file-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        directory = name;
    }
    void TearDown() override { RemoveScratchFolder(directory); }
    // Sorted so the comparisons do not depend on the order the folder is read in.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names = DirectoryEntries(directory);
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string directory;
};

TEST_F(OutputFileTest, ReplacesWholeWithEitherKindOfStandIn) {
    const std::string path = directory + "/out.bin";
    WriteText(path, "old");
    // An unusual mode, so the check after finishing shows the replacement kept the old file's
    // permission bits rather than getting a default.
    ASSERT_EQ(chmod(path.c_str(), 0604), 0);
    for (OutputTemporary temporary : {OutputTemporary::Unnamed, OutputTemporary::Named}) {
        OutputFile output;
        std::string error;
        ASSERT_TRUE(OpenOutputFile(path, &output, &error, temporary)) << error;
        ASSERT_TRUE(WriteOutput(&output, "new text", 8, &error));
        // Patches bytes already written: byte 0 becomes 'N', giving "New text".
        ASSERT_TRUE(RewriteOutput(&output, 0, "N", 1, &error));
        EXPECT_EQ(ReadText(path), "old");  // until finished
        ASSERT_TRUE(FinishOutputFile(&output, &error)) << error;
        EXPECT_EQ(ReadText(path), "New text");
        struct stat info = {};
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0604u);
        EXPECT_EQ(Entries(), std::vector<std::string>{"out.bin"});
        // Restores the old content so the second kind of temporary starts from the same state.
        WriteText(path, "old");
    }
}

// The named stand-in is the fallback where unnamed files cannot be made.
TEST_F(OutputFileTest, NamedStandInIsRemovedWhenASignalEndsTheProcess) {
    const std::string path = directory + "/out.bin";
    WriteText(path, "old");
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        // Each signal is raised in a forked child so it ends only that process. The parent then
        // checks that the old file is untouched and that the named temporary is gone.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            OutputFile output;
            std::string error;
            if (!OpenOutputFile(path, &output, &error, OutputTemporary::Named) ||
                !WriteOutput(&output, "partial", 7, &error) || output.temporaryPath.empty()) {
                _exit(1);
            }
            raise(signal);
            // Reached only if the signal did not end the process; the parent reports that as a
            // failure.
            _exit(2);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        EXPECT_EQ(ReadText(path), "old");
        EXPECT_EQ(Entries(), std::vector<std::string>{"out.bin"});
    }
}

TEST_F(OutputFileTest, AbandonedOutputLeavesWhatWasThere) {
    const std::string path = directory + "/out.bin";
    WriteText(path, "old");
    for (OutputTemporary temporary : {OutputTemporary::Unnamed, OutputTemporary::Named}) {
        OutputFile output;
        std::string error;
        ASSERT_TRUE(OpenOutputFile(path, &output, &error, temporary)) << error;
        ASSERT_TRUE(WriteOutput(&output, "new", 3, &error));
        AbandonOutputFile(&output);
        EXPECT_EQ(ReadText(path), "old");
        EXPECT_EQ(Entries(), std::vector<std::string>{"out.bin"});
    }
}

TEST_F(OutputFileTest, FileInAFolderAndThroughADanglingLink) {
    std::string error;
    // The link's target does not exist yet. Writing through the link must create named.bin and
    // keep the link entry in place.
    ASSERT_EQ(symlink("named.bin", (directory + "/dangling").c_str()), 0);
    ASSERT_TRUE(WriteWholeOutputFile(directory + "/dangling", {'a', 'b'}, &error)) << error;
    EXPECT_EQ(ReadText(directory + "/named.bin"), "ab");
    OutputFile output;
    // The folder, given with a trailing slash, and the name together give frame.png inside the
    // scratch folder.
    ASSERT_TRUE(OpenOutputFileInFolder(directory + "/", "frame.png", &output, &error)) << error;
    ASSERT_TRUE(WriteOutput(&output, "png", 3, &error));
    ASSERT_TRUE(FinishOutputFile(&output, &error)) << error;
    EXPECT_EQ(ReadText(directory + "/frame.png"), "png");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"dangling", "frame.png", "named.bin"}));
}

TEST_F(OutputFileTest, RefusalsNameThePlaceAndTheReason) {
    struct Case {
        std::string folder;
        std::string name;
        std::string message;
    };
    // An empty name, a name with a slash and ".." are refused with EINVAL. A missing folder gives
    // ENOENT, and an existing folder as the target gives EISDIR. Every message names the full path
    // except for "..", where only the reason is checked.
    const Case cases[] = {
        {directory, "", "cannot write " + directory + "/: " + std::strerror(EINVAL)},
        {directory, "a/b", "cannot write " + directory + "/a/b: " + std::strerror(EINVAL)},
        {directory, "..", std::strerror(EINVAL)},
        {directory + "/missing", "x", "cannot write " + directory + "/missing/x: " + std::strerror(ENOENT)},
        {"/", "tmp", "cannot write /tmp: " + std::string(std::strerror(EISDIR))},
    };
    for (const Case& c : cases) {
        OutputFile output;
        std::string error;
        EXPECT_FALSE(OpenOutputFileInFolder(c.folder, c.name, &output, &error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        // A refused open leaves the descriptor at -1.
        EXPECT_EQ(output.descriptor, -1);
    }
    // No refused open may leave a file or a temporary behind.
    EXPECT_TRUE(Entries().empty());
}

TEST_F(OutputFileTest, DirectOutputIsWrittenInOrderAndCannotBeRevisited) {
    OutputFile output;
    std::string error;
    // For /dev/null the output is marked direct. Rewriting byte 0 is then refused with the ESPIPE
    // text, yet finishing still succeeds.
    ASSERT_TRUE(OpenOutputFile("/dev/null", &output, &error)) << error;
    EXPECT_TRUE(output.direct);
    ASSERT_TRUE(WriteOutput(&output, "x", 1, &error));
    EXPECT_FALSE(RewriteOutput(&output, 0, "y", 1, &error));
    EXPECT_NE(error.find(std::strerror(ESPIPE)), std::string::npos) << error;
    EXPECT_TRUE(FinishOutputFile(&output, &error)) << error;
}

}  // namespace
