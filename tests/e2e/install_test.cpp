// The installed saver: what `cmake --install` lays down, and the installed
// hack run by a real XScreenSaver daemon on a display of its own.
#include <gtest/gtest.h>

#include "saver_process.h"
#include "x_display.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr int kPictureBrightness = 150;  // sum of the three channels; the intro's frames are light
// From -deactivate to the hack's end: only a hang reaches it. The hack ends
// in well under a second; bench/hack_stop.sh measures how long.
constexpr auto kStopLimit = 20s;

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// A scratch folder that others may read and enter (the daemon's user too).
class OpenScratchFolder {
public:
    OpenScratchFolder() {
        char pattern[] = "/tmp/sparse-e2e-install-XXXXXX";
        if (mkdtemp(pattern) != nullptr) {
            path_ = pattern;
            chmod(path_.c_str(), 0755);
        }
    }
    ~OpenScratchFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// The build folder has one install_manifest.txt: installs that run side by
// side take turns, and each keeps a copy of its own manifest beside its prefix.
bool Install(const std::string& prefix) {
    const std::string build = SPARSE_BUILD_DIR;
    const std::string install = "cmake --install " + Quoted(build) + " --prefix " + Quoted(prefix) +
                                " >/dev/null && cp " + Quoted(build + "/install_manifest.txt") + " " +
                                Quoted(prefix + ".manifest");
    return RunCommand("flock " + Quoted(build + "/install.lock") + " sh -c " + Quoted(install));
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

TEST(Install, LaysDownTheProgramTheHackTheSettingsFileTheIconAndTheDesktopEntry) {
    OpenScratchFolder folder;
    const std::string prefix = folder.Path() + "/prefix";
    ASSERT_TRUE(Install(prefix));

    for (const char* file : {"bin/sparse-saver", "libexec/xscreensaver/sparse-saver"}) {
        EXPECT_EQ(access((prefix + "/" + file).c_str(), X_OK), 0) << file;
    }
    EXPECT_TRUE(RunCommand(Quoted(prefix + "/libexec/xscreensaver/sparse-saver") + " --version >/dev/null"));
    // The dialog's module in its private folder, found through the hack's link:
    // with a display that does not answer, the loaded module's toolkit finds
    // none and the dialog says it needs one.
    EXPECT_TRUE(fs::is_regular_file(prefix + "/lib/sparse-saver/sparse-saver-dialog.so"));
    EXPECT_TRUE(RunCommand("DISPLAY=:9999 WAYLAND_DISPLAY= XDG_CONFIG_HOME=" + Quoted(folder.Path()) + " " +
                           Quoted(prefix + "/libexec/xscreensaver/sparse-saver") + " /c 2>&1 | grep -q 'needs a display'"));
    for (const char* file : {"share/xscreensaver/config/sparse-saver.xml", "share/applications/sparse-saver.desktop",
                             "share/icons/hicolor/32x32/apps/sparse-saver.png",
                             "share/icons/hicolor/48x48/apps/sparse-saver.png"}) {
        EXPECT_TRUE(fs::is_regular_file(prefix + "/" + file)) << file;
    }
    const std::string png = ReadFile(prefix + "/share/icons/hicolor/48x48/apps/sparse-saver.png");
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");

    // The settings program's form: the hack's name, --root, and the Sound box
    // that turns into --sound or --no-sound.
    const std::string check =
        "import sys, xml.etree.ElementTree as ET\n"
        "root = ET.parse(sys.argv[1]).getroot()\n"
        "assert root.tag == 'screensaver' and root.get('name') == 'sparse-saver', root.attrib\n"
        "assert root.get('_label')\n"
        "assert [c.get('arg') for c in root.findall('command')] == ['--root']\n"
        "box = root.find(\"boolean[@id='sound']\")\n"
        "assert box is not None and box.get('_label') == 'Sound'\n"
        "assert (box.get('arg-set'), box.get('arg-unset')) == ('--sound', '--no-sound'), box.attrib\n"
        "assert root.find('_description').text.strip()\n";
    std::ofstream(folder.Path() + "/check.py") << check;
    EXPECT_TRUE(RunCommand("python3 " + Quoted(folder.Path() + "/check.py") + " " +
                           Quoted(prefix + "/share/xscreensaver/config/sparse-saver.xml")));

    const std::string desktop = ReadFile(prefix + "/share/applications/sparse-saver.desktop");
    for (const char* line : {"[Desktop Entry]\n", "Type=Application\n", "Exec=sparse-saver --window\n",
                             "Icon=sparse-saver\n"}) {
        EXPECT_NE(desktop.find(line), std::string::npos) << line;
    }
}

// An uninstall removes what the manifest lists: the hack's link among them,
// so that none is left dangling in XScreenSaver's hack folder.
TEST(Install, ListsTheHackLinkInTheManifestSoThatAnUninstallLeavesNothing) {
    OpenScratchFolder folder;
    const std::string prefix = folder.Path() + "/prefix";
    ASSERT_TRUE(Install(prefix));
    const std::string hack = prefix + "/libexec/xscreensaver/sparse-saver";
    struct stat link = {};
    ASSERT_EQ(lstat(hack.c_str(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode));

    const std::vector<std::string> listed = Lines(ReadFile(prefix + ".manifest"));
    EXPECT_NE(std::find(listed.begin(), listed.end(), hack), listed.end());
    for (const std::string& file : listed) EXPECT_EQ(unlink(file.c_str()), 0) << file;
    for (const auto& entry : fs::recursive_directory_iterator(prefix)) {
        EXPECT_TRUE(fs::is_directory(fs::symlink_status(entry.path()))) << entry.path() << " is left";
    }
}

// The daemon refuses to run as root: as root the test runs it as nobody.
class XScreenSaverDaemonTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!RunCommand("command -v xscreensaver >/dev/null && command -v xscreensaver-command >/dev/null")) {
            GTEST_SKIP() << "needs XScreenSaver (Debian package xscreensaver, see scripts/install-deps.sh)";
        }
        if (!RunCommand("command -v Xvfb >/dev/null")) {
            GTEST_SKIP() << "needs Xvfb";
        }
        if (getuid() == 0) {
            const passwd* nobody = getpwnam("nobody");
            if (nobody == nullptr || !RunCommand("command -v runuser >/dev/null")) {
                GTEST_SKIP() << "as root the daemon needs the user nobody and runuser";
            }
            asUser_ = "runuser -u nobody -- ";
            userId_ = nobody->pw_uid;
        }
    }

    // The command run as the daemon's user, with its home and display, and
    // with hackFolder_ first on its PATH when one is set.
    std::string AsDaemonUser(const std::string& command) const {
        std::string path;
        if (!hackFolder_.empty()) {
            const char* inherited = std::getenv("PATH");
            path = " PATH=" + Quoted(hackFolder_ + ":" + (inherited ? inherited : "/usr/bin:/bin"));
        }
        return asUser_ + "env HOME=" + Quoted(home_) + " DISPLAY=" + display_ + " XDG_RUNTIME_DIR=" + Quoted(home_) +
               path + " " + command;
    }

    // The daemon's home in the scratch folder, with a ~/.xscreensaver that
    // runs only the hack this programs entry names, at once and unlocked.
    void MakeHome(const OpenScratchFolder& folder, const std::string& programsEntry) {
        home_ = folder.Path() + "/home";
        ASSERT_TRUE(fs::create_directory(home_));
        ASSERT_EQ(chown(home_.c_str(), userId_, static_cast<gid_t>(-1)), 0);
        std::ofstream(home_ + "/.xscreensaver") << "mode: one\nselected: 0\nlock: False\nsplash: False\n"
                                                << "fade: False\nunfade: False\ntimeout: 0:30:00\n"
                                                << programsEntry << "\n";
        ASSERT_EQ(chown((home_ + "/.xscreensaver").c_str(), userId_, static_cast<gid_t>(-1)), 0);
    }

    // The daemon on its own display, told to blank the screen now.
    void StartAndActivate(const std::string& displayName) {
        display_ = displayName;
        StartDaemon();
        ASSERT_GT(daemon_, 0);
        bool activated = false;
        for (int attempt = 0; attempt < 50 && !activated; ++attempt) {
            std::this_thread::sleep_for(200ms);
            activated = RunCommand(AsDaemonUser("xscreensaver-command -activate >/dev/null 2>&1"));
        }
        ASSERT_TRUE(activated) << ReadFile(home_ + "/daemon.log");
    }

    void StartDaemon() {
        const std::string command =
            AsDaemonUser("SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + Quoted(home_ + "/audio.raw") +
                         " xscreensaver -no-splash >" + Quoted(home_ + "/daemon.log") + " 2>&1");
        const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
        if (posix_spawn(&daemon_, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
            daemon_ = -1;
        }
    }

    void StopDaemon() {
        if (daemon_ <= 0) {
            return;
        }
        RunCommand(AsDaemonUser("xscreensaver-command -exit >/dev/null 2>&1"));
        for (int attempt = 0; attempt < 100; ++attempt) {
            if (waitpid(daemon_, nullptr, WNOHANG) == daemon_) {
                daemon_ = -1;
                return;
            }
            std::this_thread::sleep_for(50ms);
        }
        kill(daemon_, SIGKILL);
        waitpid(daemon_, nullptr, 0);
        daemon_ = -1;
    }

    void TearDown() override { StopDaemon(); }

    std::string asUser_;
    uid_t userId_ = getuid();
    std::string home_;
    std::string display_;
    std::string hackFolder_;
    pid_t daemon_ = -1;
};

std::optional<std::string> WaitForFile(const std::string& path, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    do {
        std::string text = ReadFile(path);
        if (!text.empty() && text.back() == '\n') {
            return text;
        }
        std::this_thread::sleep_for(20ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
}

// Our picture on the root window (the daemon's window covers it): light,
// as the intro's frames are, and changing.
void ShowsMovingPicture(XDisplayConnection& x) {
    struct Spot {
        int x;
        int y;
    };
    const Spot spots[] = {{320, 240}, {160, 120}, {480, 360}, {100, 400}, {540, 80}};
    auto sample = [&](std::vector<int>* values) {
        values->clear();
        for (const Spot& spot : spots) {
            int rgb[3] = {0, 0, 0};
            x.Pixel(x.Root(), spot.x, spot.y, rgb);
            values->insert(values->end(), rgb, rgb + 3);
        }
    };
    bool bright = false;
    std::vector<int> first;
    for (int attempt = 0; attempt < 300 && !bright; ++attempt) {
        std::this_thread::sleep_for(100ms);
        sample(&first);
        bright = first[0] + first[1] + first[2] >= kPictureBrightness;
    }
    EXPECT_TRUE(bright);
    bool changed = false;
    std::vector<int> later;
    for (int attempt = 0; attempt < 50 && !changed; ++attempt) {
        std::this_thread::sleep_for(100ms);
        sample(&later);
        changed = later != first;
    }
    EXPECT_TRUE(changed);
}

TEST_F(XScreenSaverDaemonTest, RunsTheInstalledHackInItsWindowAndStopsItOnDeactivation) {
    OpenScratchFolder folder;
    const std::string prefix = folder.Path() + "/prefix";
    ASSERT_TRUE(Install(prefix));
    home_ = folder.Path() + "/home";

    // The hack as the daemon starts it, in a shell that keeps its exit code.
    const std::string hack = folder.Path() + "/hack.sh";
    std::ofstream(hack) << "#!/bin/sh\n"
                        << Quoted(prefix + "/libexec/xscreensaver/sparse-saver") << " --root &\n"
                        << "child=$!\n"
                        << "echo $child > " << Quoted(home_ + "/hack.pid") << "\n"
                        << "trap 'kill -TERM $child; stopped=1' TERM\n"
                        << "wait $child; code=$?\n"
                        << "if [ -n \"$stopped\" ]; then wait $child; code=$?; fi\n"
                        << "echo $code > " << Quoted(home_ + "/hack.exit") << "\n";
    ASSERT_EQ(chmod(hack.c_str(), 0755), 0);
    ASSERT_NO_FATAL_FAILURE(MakeHome(folder, "programs: \"Sparse Saver\" " + hack + " \\n"));

    PrivateXServer server(640, 480);
    ASSERT_FALSE(server.Name().empty());
    XDisplayConnection x(server.Name().c_str());
    ASSERT_TRUE(x.Open());
    ASSERT_NO_FATAL_FAILURE(StartAndActivate(server.Name()));
    const std::optional<std::string> pid = WaitForFile(home_ + "/hack.pid", 30s);
    ASSERT_TRUE(pid.has_value()) << ReadFile(home_ + "/daemon.log");

    // Our picture on the daemon's window, and it moves.
    ShowsMovingPicture(x);

    // Stopped the daemon's way: SIGTERM, and gone within the limit.
    const auto stopAsked = std::chrono::steady_clock::now();
    ASSERT_TRUE(RunCommand(AsDaemonUser("xscreensaver-command -deactivate >/dev/null 2>&1")));
    const std::optional<std::string> code = WaitForFile(home_ + "/hack.exit", kStopLimit + 1s);
    ASSERT_TRUE(code.has_value()) << ReadFile(home_ + "/daemon.log");
    EXPECT_LE(std::chrono::steady_clock::now() - stopAsked, kStopLimit);
    EXPECT_EQ(*code, "0\n");
    // No process left behind, and so no thread or sound device either.
    const bool gone = kill(static_cast<pid_t>(std::stol(*pid)), 0) != 0 && errno == ESRCH;
    EXPECT_TRUE(gone);
    // It was the one player.
    EXPECT_TRUE(fs::exists(home_ + "/audio.raw"));
}

// The processes whose program is this file.
std::vector<pid_t> ProcessesRunning(const fs::path& program) {
    std::vector<pid_t> found;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::error_code gone;
        if (fs::read_symlink(entry.path() / "exe", gone) == program) {
            found.push_back(static_cast<pid_t>(std::stol(name)));
        }
    }
    return found;
}

// The package unpacked, and the programs line its manual page and the README
// give, word for word: the daemon finds the hack on its PATH, as it finds it
// in its own hack folder once the package is installed.
TEST_F(XScreenSaverDaemonTest, RunsThePackagedHackFromTheDocumentedProgramsLine) {
#ifndef SPARSE_PACKAGE_TESTS
    GTEST_SKIP() << "a package holds the plain build, not this one";
#endif
    if (!RunCommand("command -v dpkg-deb >/dev/null && command -v dpkg-shlibdeps >/dev/null")) {
        GTEST_SKIP() << "needs dpkg-deb and dpkg-shlibdeps (Debian package dpkg-dev)";
    }
    OpenScratchFolder folder;
    const std::string root = folder.Path() + "/root";
    ASSERT_TRUE(RunCommand(Quoted(SPARSE_SOURCE_DIR "/scripts/package/deb.sh") + " " + Quoted(SPARSE_BUILD_DIR) +
                           " " + Quoted(folder.Path() + "/dist") + " >/dev/null"));
    ASSERT_TRUE(RunCommand("dpkg-deb -x " + Quoted(folder.Path()) + "/dist/*.deb " + Quoted(root)));
    hackFolder_ = root + "/usr/libexec/xscreensaver";
    ASSERT_NO_FATAL_FAILURE(MakeHome(folder, "programs: \"Sparse Saver\" sparse-saver --root \\n"));

    PrivateXServer server(640, 480);
    ASSERT_FALSE(server.Name().empty());
    XDisplayConnection x(server.Name().c_str());
    ASSERT_TRUE(x.Open());
    ASSERT_NO_FATAL_FAILURE(StartAndActivate(server.Name()));

    ShowsMovingPicture(x);
    const fs::path program = fs::canonical(root + "/usr/bin/sparse-saver");
    EXPECT_EQ(ProcessesRunning(program).size(), 1u) << ReadFile(home_ + "/daemon.log");

    ASSERT_TRUE(RunCommand(AsDaemonUser("xscreensaver-command -deactivate >/dev/null 2>&1")));
    const auto deadline = std::chrono::steady_clock::now() + kStopLimit;
    while (!ProcessesRunning(program).empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_TRUE(ProcessesRunning(program).empty());
}

}  // namespace
