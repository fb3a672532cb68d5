// Where sparse-render's WAV goes: a file is replaced whole or not at all,
// anything else is written straight through, and nothing named is left
// behind however the render ends.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/render/scratch_folder.h"
#include "tools/render/wav_file.h"
#include "tools/xm_writer/xm_writer.h"

extern char** environ;

namespace {

// Frames per second for every render here.
constexpr std::uint32_t kRate = 44100;
// 8 × 6 × 882 gives 42336 frames.
constexpr std::uint32_t kOnePassFrames = 8 * 6 * 882;  // eight rows at speed 6, 125 BPM
// 1 << 20 is 1048576 bytes, so the renderer is well into writing when signalled.
constexpr std::int64_t kWrittenBeforeSignal = 1 << 20;  // bytes in the unnamed file
const std::string kOldContent = "what was there";

// Reads until end of file or a read error, so it returns only after every writer has closed.
std::vector<std::uint8_t> ReadAll(int descriptor) {
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[65536];
    for (ssize_t count; (count = read(descriptor, buffer, sizeof buffer)) > 0;) {
        bytes.insert(bytes.end(), buffer, buffer + count);
    }
    return bytes;
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The expected 44-byte header for `frames` frames at kRate.
std::vector<std::uint8_t> Header(std::uint32_t frames) {
    const auto header = WavHeader(frames, kRate);
    return {header.begin(), header.end()};
}

// sparse-render after `setup` (shell commands such as ulimit), standard
// output to `standardOutput` when given, standard error into `errors`.
pid_t StartRender(const std::vector<std::string>& arguments, const std::string& errors,
                  const std::string& setup = "", int standardOutput = -1) {
    // The shell turns off core files, so a SIGQUIT leaves no core in the folder, and runs `setup`
    // in the same process. exec then replaces the shell with sparse-render ($0 is
    // SPARSE_RENDER_PATH), so the returned pid, its signals and its /proc entries are the
    // renderer's own, and ulimit settings and ignored signals carry over.
    std::vector<std::string> argv = {"/bin/sh", "-c", "ulimit -c 0; " + setup + " exec \"$0\" \"$@\"",
                                     SPARSE_RENDER_PATH};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> pointers;
    for (std::string& argument : argv) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The errors file is truncated at each start, so it holds only the latest run's messages.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The caller's descriptor becomes standard output; the caller still owns and closes its own
    // copy.
    if (standardOutput >= 0) posix_spawn_file_actions_adddup2(&actions, standardOutput, STDOUT_FILENO);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, pointers.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// The exit code, or 128 + the signal that ended it.
int WaitForEnd(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    // Matches the shell's convention, so 128 + SIGKILL and the renderer's own 130 can be compared
    // alike.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// True once the process has written this much into an unnamed file in `folder`.
bool HasWrittenUnnamedFile(pid_t pid, const std::string& folder) {
    // Each fd link in /proc reads as the open file's path, with " (deleted)" appended once the
    // file has been unlinked.
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    for (const std::string& name : DirectoryEntries(fds)) {
        char target[4096];
        // One byte is held back from the buffer so a path of any length still fits.
        const ssize_t length = readlink((fds + "/" + name).c_str(), target, sizeof target - 1);
        if (length <= 0) continue;
        const std::string path(target, std::size_t(length));
        struct stat info = {};
        if (path.rfind(folder + "/", 0) == 0 && path.find("(deleted)") != std::string::npos &&
            stat((fds + "/" + name).c_str(), &info) == 0 && info.st_size >= kWrittenBeforeSignal) {
            return true;
        }
    }
    return false;
}

class RenderOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/render-output-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        directory = name;
        song = directory + "/song.xm";
        const std::vector<std::uint8_t> module = xmw::WriteXm(xmw::make_module(2, 1, 8));
        std::ofstream(song, std::ios::binary).write(reinterpret_cast<const char*>(module.data()),
                                                    std::streamsize(module.size()));
        // A sibling of the folder, so it is not counted among the folder's entries and is removed
        // separately.
        errors = directory + ".stderr";
    }
    void TearDown() override {
        RemoveScratchFolder(directory);
        std::remove(errors.c_str());
    }
    std::vector<std::string> Entries() const {
        std::vector<std::string> names = DirectoryEntries(directory);
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string directory;
    std::string song;
    std::string errors;  // kept outside the folder, whose entries the tests count
};

TEST_F(RenderOutputTest, StreamsToAFifoAndToStandardOutputInOrder) {
    struct Case {
        const char* name;
        bool standardOutput;
        std::vector<std::string> length;
        std::uint32_t frames;
        std::uint32_t announcedFrames;  // a stream announces its length before it is known
    };
    const Case cases[] = {
        {"FIFO, one second", false, {"--seconds", "1"}, kRate, kRate},
        {"standard output, one pass", true, {}, kOnePassFrames, kMaxWavFrames},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments = {"--module", song, "--music"};
        std::vector<std::uint8_t> bytes;
        pid_t pid = -1;
        if (c.standardOutput) {
            int ends[2];
            ASSERT_EQ(pipe(ends), 0);
            arguments.push_back("-");
            arguments.insert(arguments.end(), c.length.begin(), c.length.end());
            pid = StartRender(arguments, errors, "", ends[1]);
            // The parent closes its write end so ReadAll sees end of file once the renderer exits.
            close(ends[1]);
            bytes = ReadAll(ends[0]);
            close(ends[0]);
        } else {
            const std::string fifo = directory + "/fifo";
            ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
            arguments.push_back(fifo);
            arguments.insert(arguments.end(), c.length.begin(), c.length.end());
            pid = StartRender(arguments, errors);
            // This open blocks until the renderer opens the FIFO for writing.
            const int reader = open(fifo.c_str(), O_RDONLY);
            ASSERT_GE(reader, 0);
            bytes = ReadAll(reader);
            close(reader);
        }
        ASSERT_GT(pid, 0);
        EXPECT_EQ(WaitForEnd(pid), 0) << ReadText(errors);
        // The body holds exactly the frames rendered, whatever the header announced.
        ASSERT_EQ(bytes.size(), std::size_t(kWavHeaderBytes) + std::size_t(c.frames) * kWavBytesPerFrame);
        EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + kWavHeaderBytes), Header(c.announcedFrames));
    }
    // The FIFO is still a FIFO, written through rather than replaced by a file.
    EXPECT_EQ(std::filesystem::status(directory + "/fifo").type(), std::filesystem::file_type::fifo);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"fifo", "song.xm"}));
}

TEST_F(RenderOutputTest, WritesIntoADeviceAndLeavesTheNode) {
    const std::string node = directory + "/null";
    // Making a device node usually needs privilege, so the test skips when mknod fails.
    if (mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
        GTEST_SKIP() << "cannot make a device node here; the FIFO test covers direct writes";
    }
    const pid_t pid = StartRender({"--module", song, "--music", node}, errors);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(WaitForEnd(pid), 0) << ReadText(errors);
    struct stat info = {};
    ASSERT_EQ(lstat(node.c_str(), &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
    // The node is still a character device with the same numbers, so it was written into, not
    // replaced.
    EXPECT_EQ(info.st_rdev, makedev(1, 3));
    EXPECT_EQ(Entries(), (std::vector<std::string>{"null", "song.xm"}));
}

TEST_F(RenderOutputTest, ReplacesTheFileWholeKeepingLinkAndMode) {
    const std::string real = directory + "/real.wav";
    const std::string link = directory + "/link.wav";
    WriteText(real, kOldContent);
    ASSERT_EQ(chmod(real.c_str(), 0640), 0);
    ASSERT_EQ(symlink("real.wav", link.c_str()), 0);
    // 246 + 4 gives 250 characters, close to the 255-byte name limit common to Linux file systems.
    const std::string longName = std::string(246, 'n') + ".wav";  // 250 characters
    for (const std::string& target : {link, directory + "/" + longName}) {
        SCOPED_TRACE(target.size());
        const pid_t pid = StartRender({"--module", song, "--music", target}, errors);
        ASSERT_GT(pid, 0);
        EXPECT_EQ(WaitForEnd(pid), 0) << ReadText(errors);
        // Both targets hold one full pass: 44 header bytes plus 42336 frames of 4 bytes.
        EXPECT_EQ(std::filesystem::file_size(target),
                  std::uintmax_t(kWavHeaderBytes) + std::uintmax_t(kOnePassFrames) * kWavBytesPerFrame);
    }
    struct stat info = {};
    ASSERT_EQ(lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    ASSERT_EQ(stat(real.c_str(), &info), 0);
    // The replacement keeps the old file's permission bits of 0640.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    // The link and the long name are the only new entries; no temporary file is left.
    EXPECT_EQ(Entries(), (std::vector<std::string>{"link.wav", longName, "real.wav", "song.xm"}));
}

TEST_F(RenderOutputTest, FailedWritesLeaveWhatWasThere) {
    const std::string out = directory + "/out.wav";
    WriteText(out, kOldContent);
    struct Case {
        const char* name;
        std::string destination;
        std::string setup;
        const char* message;
    };
    std::vector<Case> cases = {
        {"a full device", "/dev/full", "", "cannot write /dev/full: No space left on device"},
        // A full disk, as far as this process can tell.
        {"file size limit", out, "ulimit -f 64; trap '' XFSZ;", "File too large"},
    };
    // Root ignores file permissions, so the read-only case runs only for other users.
    if (geteuid() != 0) {
        ASSERT_EQ(chmod(out.c_str(), 0444), 0);
        cases.push_back({"read-only file", out, "", "Permission denied"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Ten seconds, 1764000 data bytes, passes the 64-block file size limit.
        const pid_t pid = StartRender({"--module", song, "--music", c.destination, "--seconds", "10"}, errors, c.setup);
        ASSERT_GT(pid, 0);
        EXPECT_EQ(WaitForEnd(pid), 1);
        EXPECT_NE(ReadText(errors).find(c.message), std::string::npos) << ReadText(errors);
        // out.wav keeps its old content after every failure, including the /dev/full case, which
        // never touches it.
        EXPECT_EQ(ReadText(out), kOldContent);
        EXPECT_EQ(Entries(), (std::vector<std::string>{"out.wav", "song.xm"}));
    }
}

TEST_F(RenderOutputTest, NothingNamedIsLeftWhateverEndsTheRender) {
    const std::string out = directory + "/out.wav";
    WriteText(out, kOldContent);
    for (int signal : {SIGKILL, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(signal));
        // 20000 seconds of audio cannot finish before the signal arrives.
        const pid_t pid = StartRender({"--module", song, "--music", out, "--seconds", "20000"}, errors);
        ASSERT_GT(pid, 0);
        bool writing = false;
        const auto patience = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!(writing = HasWrittenUnnamedFile(pid, directory)) && std::chrono::steady_clock::now() < patience) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        kill(pid, signal);
        const int end = WaitForEnd(pid);
        // Checked after the wait so the child is reaped even when it never got into writing.
        ASSERT_TRUE(writing);
        // SIGINT, SIGTERM and SIGHUP end with exit code 130; the other signals end the process by
        // their own action, SIGKILL being impossible to catch.
        EXPECT_EQ(end, signal == SIGINT || signal == SIGTERM || signal == SIGHUP ? 130 : 128 + signal);
        EXPECT_EQ(ReadText(out), kOldContent);
        // Whatever the signal, the unnamed file never becomes an entry and no temporary name is
        // left.
        EXPECT_EQ(Entries(), (std::vector<std::string>{"out.wav", "song.xm"}));
    }
}

}  // namespace
