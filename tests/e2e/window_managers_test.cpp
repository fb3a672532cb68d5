// The full-screen saver under a window manager, which decides where the
// focus goes: an X one (openbox) on a virtual display, and a Wayland desktop,
// where X programs run through Xwayland under the compositor's own X window
// manager (weston with its headless back end). That one takes back a focus a
// program took on its own. Either way the saver must run on until the user
// acts or switches away, not end by itself.
#include <gtest/gtest.h>

#include "saver_process.h"
#include "x_display.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using namespace std::chrono_literals;

constexpr int kPictureBrightness = 150;  // sum of the three channels
constexpr int kOutputWidth = 1280;       // pixels
constexpr int kOutputHeight = 960;       // pixels

class WaylandDesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!RunCommand("command -v weston >/dev/null && command -v Xwayland >/dev/null")) {
            GTEST_SKIP() << "needs weston and Xwayland (weston xwayland)";
        }
        char pattern[] = "/tmp/sparse-e2e-weston-XXXXXX";  // mode 700, as a runtime folder must be
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        const std::string log = folder_ + "/weston.log";
        const std::string width = "--width=" + std::to_string(kOutputWidth);
        const std::string height = "--height=" + std::to_string(kOutputHeight);
        const char* argv[] = {"weston", "--backend=headless-backend.so", "--xwayland", "--socket=sparse-e2e",
                              "--no-config", "--idle-time=0", width.c_str(), height.c_str(), nullptr};
        std::vector<std::string> variables = {"XDG_RUNTIME_DIR=" + folder_};
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string variable = *entry;
            if (variable.rfind("XDG_RUNTIME_DIR=", 0) != 0 && variable.rfind("WAYLAND_DISPLAY=", 0) != 0) {
                variables.push_back(variable);
            }
        }
        std::vector<char*> environment;
        for (std::string& variable : variables) environment.push_back(variable.data());
        environment.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        const int spawned = posix_spawnp(&compositor_, "weston", &actions, nullptr, const_cast<char**>(argv),
                                         environment.data());
        posix_spawn_file_actions_destroy(&actions);
        ASSERT_EQ(spawned, 0);
        // Its log names the X display it offers once it listens.
        const std::regex listening("xserver listening on display (:[0-9]+)");
        for (int attempt = 0; attempt < 300 && display_.empty(); ++attempt) {
            std::this_thread::sleep_for(100ms);
            std::stringstream text;
            text << std::ifstream(log).rdbuf();
            std::smatch match;
            const std::string contents = text.str();
            if (std::regex_search(contents, match, listening)) display_ = match[1];
        }
        ASSERT_FALSE(display_.empty()) << "weston did not offer an X display";
    }

    void TearDown() override {
        if (compositor_ > 0) {
            kill(compositor_, SIGTERM);  // it ends Xwayland with it
            waitpid(compositor_, nullptr, 0);
        }
        if (!folder_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(folder_, ignored);
        }
    }

    std::string folder_;
    std::string display_;
    pid_t compositor_ = -1;
};

TEST_F(WaylandDesktopTest, TheFullScreenSaverRunsUntilTheUserActs) {
    // Xwayland of Debian 12 crashes on a warped pointer when the compositor
    // has no seat, so only keys and clicks stand for the user here.
    for (const char* input : {"click 1", "key a"}) {
        SaverProcess saver({"/s"}, {"DISPLAY=" + display_});
        XDisplayConnection x(display_.c_str());
        ASSERT_TRUE(x.Open());
        const XWindowId window = x.WaitForNamedWindow("SaverWindow", 30s, true);
        ASSERT_NE(window, 0u) << input;
        WindowGeometry geometry = {0, 0, 0, 0};
        int rgb[3] = {0, 0, 0};
        bool full = false;
        for (int attempt = 0; attempt < 150 && !full; ++attempt) {
            std::this_thread::sleep_for(100ms);
            full = x.Geometry(window, &geometry) && geometry.width == kOutputWidth &&
                   geometry.height == kOutputHeight && x.Pixel(window, kOutputWidth / 2, kOutputHeight / 2, rgb) &&
                   rgb[0] + rgb[1] + rgb[2] >= kPictureBrightness;
        }
        EXPECT_TRUE(full) << input << ": " << geometry.width << "x" << geometry.height << ", " << rgb[0] << " "
                          << rgb[1] << " " << rgb[2];
        // Taken back by the manager, a focus the saver took itself ended it
        // half a second in.
        std::this_thread::sleep_for(3s);
        ASSERT_TRUE(saver.Running()) << input << ": the saver ended by itself";
        ASSERT_TRUE(RunCommand("DISPLAY=" + display_ + " xdotool " + input));
        EXPECT_EQ(saver.WaitForExit(20s), 0) << input;
    }
}

class XWindowManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!RunCommand("command -v openbox >/dev/null && command -v Xvfb >/dev/null")) {
            GTEST_SKIP() << "needs openbox and Xvfb (openbox xvfb)";
        }
        server_.emplace(kScreenWidth, kScreenHeight);
        ASSERT_FALSE(server_->Name().empty());
        const std::string display = "DISPLAY=" + server_->Name();
        std::vector<std::string> variables = {display};
        for (char** entry = environ; *entry != nullptr; ++entry) {
            if (std::string(*entry).rfind("DISPLAY=", 0) != 0) variables.emplace_back(*entry);
        }
        std::vector<char*> environment;
        for (std::string& variable : variables) environment.push_back(variable.data());
        environment.push_back(nullptr);
        const char* argv[] = {"openbox", "--sm-disable", nullptr};
        ASSERT_EQ(posix_spawnp(&manager_, "openbox", nullptr, nullptr, const_cast<char**>(argv), environment.data()),
                  0);
        bool managed = false;
        for (int attempt = 0; attempt < 300 && !managed; ++attempt) {
            std::this_thread::sleep_for(100ms);
            managed = RunCommand(display + " xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'");
        }
        ASSERT_TRUE(managed) << "openbox did not start";
    }

    void TearDown() override {
        if (manager_ > 0) {
            kill(manager_, SIGTERM);
            waitpid(manager_, nullptr, 0);
        }
    }

    static constexpr int kScreenWidth = 1024;  // pixels
    static constexpr int kScreenHeight = 768;  // pixels
    std::optional<PrivateXServer> server_;
    pid_t manager_ = -1;
};

TEST_F(XWindowManagerTest, TheFullScreenSaverGetsTheFocusAndRunsUntilTheUserActsOrSwitchesAway) {
    for (const char* ending : {"key a", "another window takes the focus"}) {
        SaverProcess saver({"/s"}, {"DISPLAY=" + server_->Name()});
        XDisplayConnection x(server_->Name().c_str());
        ASSERT_TRUE(x.Open());
        const XWindowId window = x.WaitForNamedWindow("SaverWindow", 30s, true);
        ASSERT_NE(window, 0u) << ending;
        EXPECT_TRUE(x.WaitForFocus(window, 10s)) << ending;
        WindowGeometry geometry = {0, 0, 0, 0};
        ASSERT_TRUE(x.Geometry(window, &geometry));
        EXPECT_EQ(geometry.width, kScreenWidth) << ending;
        EXPECT_EQ(geometry.height, kScreenHeight) << ending;
        std::this_thread::sleep_for(2s);
        ASSERT_TRUE(saver.Running()) << ending << ": the saver ended by itself";
        if (std::string(ending) == "key a") {
            ASSERT_TRUE(RunCommand("DISPLAY=" + server_->Name() + " xdotool key a"));
        } else {
            x.Focus(x.CreateWindow(200, 200));
        }
        EXPECT_EQ(saver.WaitForExit(20s), 0) << ending;
    }
}

}  // namespace
