// A capture asked to stop, killed or failing part-way leaves the outputs of
// an earlier capture exactly as they were. The limits only guard against a
// hang: a capture stops within a frame, in well under a second.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/render/child_process.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kDrawingLimit = 120s;  // until the first frames are drawn
constexpr auto kEndLimit = 20s;       // from the signal, or for a short capture, to the end
constexpr auto kPollInterval = 20ms;
constexpr int kExitInterrupted = 130;
const std::vector<std::string> kSmall = {"--fps", "10", "--size", "160x120"};

// Every file under the folder, hidden ones too, with its bytes.
using Snapshot = std::map<std::string, std::string>;

Snapshot Take(const fs::path& folder) {
    Snapshot files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).string();
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            files[name] = std::string(std::istreambuf_iterator<char>(in), {});
        } else {
            files[name] = entry.is_directory() ? "(folder)" : "(other)";
        }
    }
    return files;
}

Snapshot WithoutHidden(Snapshot files) {
    std::erase_if(files, [](const auto& file) { return file.first.front() == '.'; });
    return files;
}

// A small, low-rate capture with these further arguments.
pid_t Start(const std::vector<std::string>& arguments) {
    std::vector<std::string> words = {SPARSE_RENDER_PATH};
    words.insert(words.end(), kSmall.begin(), kSmall.end());
    words.insert(words.end(), arguments.begin(), arguments.end());
    return StartChild(words);
}

// The wait status of a capture run to its end, or -1.
int RunCapture(const std::vector<std::string>& arguments) {
    const pid_t child = Start(arguments);
    return child > 0 ? WaitForChild(child, kEndLimit) : -1;
}

// True once the capture has written frames into its fresh hidden folder.
bool WaitForDrawing(const fs::path& folder, pid_t child) {
    const auto end = std::chrono::steady_clock::now() + kDrawingLimit;
    while (std::chrono::steady_clock::now() < end) {
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.path().filename().string().front() == '.' && fs::exists(entry.path() / "frame-000002.png")) {
                return true;
            }
        }
        if (waitpid(child, nullptr, WNOHANG) != 0) return false;
        std::this_thread::sleep_for(kPollInterval);
    }
    return false;
}

class CaptureInterruptTest : public ::testing::Test {
protected:
    fs::path folder;
    void SetUp() override {
        std::string pattern = fs::is_directory("/dev/shm") ? "/dev/shm/capture-interrupt-XXXXXX"
                                                           : "/tmp/capture-interrupt-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override { fs::remove_all(folder); }
    std::string At(const std::string& name) const { return (folder / name).string(); }

    // A short capture's frames and music, and a file of the user's beside them.
    void CaptureEarlierWork(const std::string& shots) {
        const int status = RunCapture({"--to", "1", "--frames", shots});
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        std::ofstream(shots + "/notes.txt") << "mine";
        std::ofstream(At("earlier.mp4")) << "an earlier video";
    }
};

TEST_F(CaptureInterruptTest, ASignalWhileDrawingStopsWithinAFrameAndKeepsTheEarlierCapture) {
    struct Case {
        int signal;
        bool caught;  // ends with 130 after cleaning up, else by the signal itself
    };
    for (const Case c : {Case{SIGINT, true}, Case{SIGTERM, true}, Case{SIGHUP, true}, Case{SIGQUIT, false},
                         Case{SIGUSR1, false}}) {
        SCOPED_TRACE(strsignal(c.signal));
        const std::string shots = At("shots");
        CaptureEarlierWork(shots);
        const Snapshot before = Take(folder);
        // Long enough that it is always drawing when the signal comes.
        const pid_t child = Start({"--to", "30", "--frames", shots, "--video", At("earlier.mp4")});
        ASSERT_GT(child, 0);
        ASSERT_TRUE(WaitForDrawing(shots, child));
        kill(child, c.signal);
        const int status = WaitForChild(child, kEndLimit);
        ASSERT_NE(status, -1) << "still running";
        if (c.caught) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kExitInterrupted) << status;
        } else {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
        }
        EXPECT_TRUE(Take(folder) == before);
        fs::remove_all(shots);
    }
}

// Nothing can clean up after SIGKILL: what was there is still all there, and
// the unfinished frames sit only in a hidden folder of their own.
TEST_F(CaptureInterruptTest, AKilledCaptureLeavesTheVisibleFolderAsItWas) {
    const std::string shots = At("shots");
    CaptureEarlierWork(shots);
    const Snapshot before = Take(shots);
    const pid_t child = Start({"--to", "30", "--frames", shots});
    ASSERT_GT(child, 0);
    ASSERT_TRUE(WaitForDrawing(shots, child));
    kill(child, SIGKILL);
    WaitForChild(child, kEndLimit);
    EXPECT_TRUE(WithoutHidden(Take(shots)) == before);
}

// A name of the new set that cannot be replaced is found before anything
// moves: the capture fails and the earlier frames stay.
TEST_F(CaptureInterruptTest, AFailedCaptureKeepsTheEarlierFrames) {
    const std::string shots = At("shots");
    CaptureEarlierWork(shots);
    fs::create_directory(shots + "/frame-000015.png");
    const Snapshot before = Take(folder);
    const int status = RunCapture({"--to", "2", "--frames", shots});
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_TRUE(Take(folder) == before);
}

// A FIFO under a frame's name never holds the capture: the frame takes its place.
TEST_F(CaptureInterruptTest, AFifoInTheFolderDoesNotBlock) {
    const std::string shots = At("shots");
    fs::create_directory(shots);
    ASSERT_EQ(mkfifo((shots + "/frame-000000.png").c_str(), 0600), 0);
    const int status = RunCapture({"--to", "1", "--frames", shots});
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(fs::is_regular_file(shots + "/frame-000000.png"));
    EXPECT_EQ(Take(shots).size(), 11u);  // ten frames and the music, nothing hidden left
}

}  // namespace
