/*
 * Runs the built sparse-render binary, through the shell or as a spawned child, against a scratch
 * folder that holds an eight-row module and a file that is not a module. The checks cover the size
 * and header of a one-pass WAV, exit status 2 for bad arguments and 1 for read, play or write
 * failures with a one-line "sparse-render: " message, the shell's names for standard output, and
 * that SIGINT, SIGTERM or SIGHUP ends a wait on a FIFO with status 130. Each test leaves the
 * folder to be removed in TearDown.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/render/child_process.h"
#include "tests/render/scratch_folder.h"
#include "tools/render/wav_file.h"
#include "tools/xm_writer/xm_writer.h"

namespace {

// These limits only guard against a hang; the renderer ends within a few
// milliseconds of a signal.
constexpr auto kStartLimit = std::chrono::seconds(60);
// Bounds the wait for the renderer to end after it is signalled.
constexpr auto kEndLimit = std::chrono::seconds(30);
// How often a start or an end is checked while waiting.
constexpr auto kPollInterval = std::chrono::milliseconds(10);
// Long enough for the renderer to be waiting on the FIFO, as a rule.
constexpr auto kSettle = std::chrono::milliseconds(300);

// status is the exit code, or -1 when the shell did not exit normally; errors is everything
// written to standard error.
struct CommandRun {
    int status;
    std::string errors;
};

// Runs sparse-render with its standard error captured.
CommandRun RunRender(const std::vector<std::string>& arguments, const std::string& directory) {
    // Single quotes keep each argument one shell word, so paths in the scratch folder pass through
    // unchanged.
    std::string command = SPARSE_RENDER_PATH;
    for (const std::string& argument : arguments) command += " '" + argument + "'";
    command += " 2>" + directory + "/stderr.txt";
    const int status = std::system(command.c_str());
    std::ifstream in(directory + "/stderr.txt");
    // A shell that ends by a signal gives -1, which no case expects.
    CommandRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, std::string(std::istreambuf_iterator<char>(in), {})};
    // The capture file is removed so the entry counts below see only what the renderer left.
    std::remove((directory + "/stderr.txt").c_str());
    return run;
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

class RenderCommandTest : public ::testing::Test {
protected:
    std::string directory;
    void SetUp() override {
        char name[] = "/tmp/render-command-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        directory = name;
        // The song whose single pass the tests take as eight rows, next to a nine-byte file that
        // does not load as a module.
        WriteFile(directory + "/song.xm", xmw::WriteXm(xmw::make_module(2, 1, 8)));
        WriteFile(directory + "/broken.xm", {'n', 'o', 't', ' ', 'a', 'n', ' ', 'X', 'M'});
    }
    void TearDown() override {
        RemoveScratchFolder(directory);
    }
};

TEST_F(RenderCommandTest, RendersOnePassToWav) {
    const CommandRun run = RunRender({"--music", directory + "/out.wav", "--module", directory + "/song.xm"}, directory);
    EXPECT_EQ(run.status, 0) << run.errors;
    std::ifstream in(directory + "/out.wav", std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    // 8 rows × 6 ticks × 882 frames gives 42336 frames.
    const std::uint32_t frames = 8 * 6 * 882;  // eight rows at speed 6, 125 BPM
    ASSERT_EQ(bytes.size(), std::size_t(kWavHeaderBytes) + frames * kWavBytesPerFrame);
    const auto header = WavHeader(frames, 44100);
    EXPECT_TRUE(std::equal(header.begin(), header.end(), reinterpret_cast<const std::uint8_t*>(bytes.data())));
    // Three entries prove no temporary file survived beside out.wav.
    EXPECT_EQ(DirectoryEntries(directory).size(), 3u);  // the two modules and the output, no leftovers
}

TEST_F(RenderCommandTest, FailuresSayWhatIsWrongOnOneLine) {
    const std::string out = directory + "/out.wav";
    struct Case {
        std::vector<std::string> arguments;
        int status;
        const char* message;
    };
    // Status 2 is for arguments refused before any work, and 1 is for a module that cannot be read
    // or played or an output that cannot be written.
    const Case cases[] = {
        {{"--module", directory + "/song.xm"}, 2, "missing --music"},
        {{"--music", out, "--module", directory + "/song.xm", "--seconds", "-1"}, 2, "--seconds must be"},
        {{"--music", out, "--module", directory + "/absent.xm"}, 1, "cannot read"},
        {{"--music", out, "--module", directory + "/broken.xm"}, 1, "cannot play"},
        {{"--music", directory + "/no/such/dir/out.wav", "--module", directory + "/song.xm"}, 1, "cannot write"},
    };
    for (const Case& c : cases) {
        const CommandRun run = RunRender(c.arguments, directory);
        EXPECT_EQ(run.status, c.status) << c.message << ": " << run.errors;
        // rfind at position 0 tests that the message starts with the program's name.
        EXPECT_EQ(run.errors.rfind("sparse-render: ", 0), 0u) << run.errors;
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
        // Exactly one newline, and it is the last character.
        EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << run.errors;
    }
    // Only song.xm and broken.xm remain, so no failed case created out.wav or a leftover.
    EXPECT_EQ(DirectoryEntries(directory).size(), 2u);  // nothing written
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The names a shell gives for a stream write to it, into a pipe or a file.
TEST_F(RenderCommandTest, StreamNamesWriteToTheStream) {
    // Every streamed run renders the same one second, so its bytes can be compared to the file
    // written first.
    const std::string song = " --module '" + directory + "/song.xm' --seconds 1";
    ASSERT_EQ(RunRender({"--music", directory + "/file.wav", "--module", directory + "/song.xm", "--seconds", "1"},
                        directory)
                  .status,
              0);
    const std::string expected = ReadAll(directory + "/file.wav");
    struct Case {
        const char* name;
        const char* redirection;
    };
    // /dev/fd/5 only names standard output because 5>&1, inside the braces, makes descriptor 5 a
    // copy of it.
    for (const Case c : {Case{"-", ""}, Case{"/dev/stdout", ""}, Case{"/dev/fd/1", ""}, Case{"/proc/self/fd/1", ""},
                         Case{"/dev/fd/5", "5>&1"}}) {
        // Each name is tried with standard output first as a pipe into cat and then as a plain
        // file.
        for (const char* into : {" | cat >", " >"}) {
            SCOPED_TRACE(std::string(c.name) + into);
            const std::string out = directory + "/streamed.wav";
            // The braces group the command so that 2>/dev/null and the outer redirection apply to
            // it and its own redirection.
            const std::string command = std::string("{ ") + SPARSE_RENDER_PATH + " --music " + c.name + song + " " +
                                        c.redirection + "; } 2>/dev/null" + into + "'" + out + "'";
            EXPECT_EQ(std::system(command.c_str()), 0);
            // The streamed bytes must equal the named-file render exactly, header included.
            EXPECT_TRUE(ReadAll(out) == expected);
            std::remove(out.c_str());
        }
    }
}

// True once the process catches `signal` (its handlers are in place).
bool Catches(pid_t pid, int signal) {
    // SigCgt in /proc/<pid>/status is a hex mask of caught signals, where bit signal-1 stands for
    // that signal.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1u;
    }
    return false;
}

// A FIFO nobody opens, or whose reader stops reading, never holds the
// renderer past a signal.
TEST_F(RenderCommandTest, ASignalEndsAWaitOnAFifo) {
    const std::string fifo = directory + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Without a reader the renderer blocks opening the FIFO; with a reader that never reads, its
    // open succeeds and it blocks once the pipe buffer is full.
    for (bool reader : {false, true}) {
        for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
            SCOPED_TRACE(std::string(strsignal(signal)) +
                         (reader ? " with a reader that never reads" : " without a reader"));
            // O_NONBLOCK lets the test open the read end before any writer exists, where a plain
            // open would block.
            const int readEnd = reader ? open(fifo.c_str(), O_RDONLY | O_NONBLOCK) : -1;
            const pid_t render = StartChild({SPARSE_RENDER_PATH, "--music", fifo});
            ASSERT_GT(render, 0);
            const auto patience = std::chrono::steady_clock::now() + kStartLimit;
            // Signalling before the handler is in place would end the renderer by the default
            // action, not with status 130.
            while (!Catches(render, signal) && std::chrono::steady_clock::now() < patience) {
                std::this_thread::sleep_for(kPollInterval);
            }
            // The catch mask shows handlers but not that the renderer has reached the blocking
            // open or write, so the test pauses a while longer.
            std::this_thread::sleep_for(kSettle);
            kill(render, signal);
            const int status = WaitForChild(render, kEndLimit);
            // All three signals end the renderer with exit code 130; WaitForChild's -1 after a
            // kill fails this check.
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 130) << status;
            // Closing the read end after each run keeps the next run without a reader blocked on
            // the open.
            if (readEnd >= 0) close(readEnd);
        }
    }
}

}  // namespace
