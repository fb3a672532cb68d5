// The saver as a Linux program: GNU-style options, a window of another
// program that it follows, its own window, and one music player among many.
#include <gtest/gtest.h>

#include "saver_process.h"
#include "x_display.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <sys/wait.h>

namespace {

using namespace std::chrono_literals;

constexpr int kPictureBrightness = 150;  // sum of the three channels; the intro's frames are light
constexpr const char* kWindowTitle = "Sparse screen saver";

bool IsIntroPicture(const int rgb[3]) { return rgb[0] + rgb[1] + rgb[2] >= kPictureBrightness; }
bool IsBlack(const int rgb[3]) { return rgb[0] + rgb[1] + rgb[2] == 0; }

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// A scratch folder that goes with the test.
class ScratchFolder {
public:
    ScratchFolder() {
        char pattern[] = "/tmp/sparse-e2e-linux-XXXXXX";
        if (mkdtemp(pattern) != nullptr) {
            path_ = pattern;
        }
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

class LinuxSaverTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr || !RunCommand("command -v xdotool >/dev/null")) {
            GTEST_SKIP() << "needs an X display and xdotool";
        }
        ASSERT_TRUE(x.Open());
    }

    // The single child the saver makes inside parent, 0 if none turns up.
    XWindowId WaitForChild(XWindowId parent) {
        for (int attempt = 0; attempt < 300; ++attempt) {
            std::vector<XWindowId> children = x.Children(parent);
            if (children.size() == 1) {
                return children[0];
            }
            std::this_thread::sleep_for(100ms);
        }
        return 0;
    }

    // Waits until the pixel is (or is not) the intro's picture.
    bool Shows(XWindowId window, int px, int py, bool picture) {
        int rgb[3] = {-1, -1, -1};
        for (int attempt = 0; attempt < 600; ++attempt) {
            if (x.Pixel(window, px, py, rgb) && IsIntroPicture(rgb) == picture && (picture || IsBlack(rgb))) {
                return true;
            }
            std::this_thread::sleep_for(50ms);
        }
        ADD_FAILURE() << px << "," << py << ": " << rgb[0] << " " << rgb[1] << " " << rgb[2];
        return false;
    }

    bool WaitForSize(XWindowId window, int width, int height) {
        WindowGeometry geometry = {0, 0, 0, 0};
        for (int attempt = 0; attempt < 200; ++attempt) {
            if (x.Geometry(window, &geometry) && geometry.width == width && geometry.height == height) {
                return true;
            }
            std::this_thread::sleep_for(50ms);
        }
        ADD_FAILURE() << "size " << geometry.width << "x" << geometry.height;
        return false;
    }

    XDisplayConnection x;
};

TEST(LinuxSaverOptions, HelpVersionAndBadOptions) {
    const std::string saver = Quoted(SPARSE_SAVER_PATH);
    struct Case {
        std::string arguments;
        int exitCode;
        const char* output;  // a piece of standard output, or of standard error for bad options
    };
    for (const Case& c : {Case{"--help", 0, "Settings file: "}, Case{"--version", 0, "sparse-saver "},
                          Case{"--frobnicate", 2, "Try 'sparse-saver --help'"},
                          Case{"--window-id", 2, "needs a window number"},
                          Case{"--window-id 12ab", 2, "not a window number"},
                          Case{"--root --sound=yes", 2, "unrecognized option '--sound=yes'"},
                          Case{"/s --help", 0, "Settings file: "}, Case{"--no-sound /x", 0, ""},
                          Case{"/s --root", 2, "'--root' and '/s' ask for two modes at once"}}) {
        const std::string command = "XDG_CONFIG_HOME=/nonexistent " + saver + " " + c.arguments + " 2>&1";
        std::string output;
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
            output += buffer;
        }
        const int status = pclose(pipe);
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.exitCode) << c.arguments;
        EXPECT_NE(output.find(c.output), std::string::npos) << c.arguments << ": " << output;
    }
}

TEST_F(LinuxSaverTest, WindowIdFollowsTheForeignWindowWithThePictureLetterboxed) {
    XWindowId parent = x.CreateWindow(320, 240);
    // 0x-hex, as XScreenSaver writes window ids.
    char hex[32];
    std::snprintf(hex, sizeof hex, "0x%lx", parent);
    SaverProcess saver({"--window-id", hex, "--no-sound"});
    XWindowId child = WaitForChild(parent);
    ASSERT_NE(child, 0u);
    EXPECT_TRUE(WaitForSize(child, 320, 240));
    EXPECT_TRUE(Shows(child, 160, 120, true));

    // Wider than 4:3: 267 x 200 in the middle, black bars left and right.
    x.Resize(parent, 400, 200);
    EXPECT_TRUE(WaitForSize(child, 400, 200));
    EXPECT_TRUE(Shows(child, 200, 100, true));
    EXPECT_TRUE(Shows(child, 20, 100, false));
    EXPECT_TRUE(Shows(child, 380, 100, false));

    // Taller: 200 x 150 with bars above and below.
    x.Resize(parent, 200, 300);
    EXPECT_TRUE(WaitForSize(child, 200, 300));
    EXPECT_TRUE(Shows(child, 100, 150, true));
    EXPECT_TRUE(Shows(child, 100, 20, false));
    EXPECT_TRUE(Shows(child, 100, 280, false));

    // Input belongs to whoever gave the window.
    ASSERT_TRUE(RunCommand("xdotool mousemove 10 10 mousemove 500 500 key a"));
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(saver.Running());

    saver.Signal(SIGTERM);
    EXPECT_EQ(saver.WaitForExit(20s), 0);
    x.DestroyWindow(parent);
}

TEST_F(LinuxSaverTest, RootTakesTheWindowFromXScreenSaversVariableAndIgnoresGarbage) {
    XWindowId parent = x.CreateWindow(240, 180);
    {
        SaverProcess saver({"--root"}, {"XSCREENSAVER_WINDOW=" + std::to_string(parent)});
        XWindowId child = WaitForChild(parent);
        ASSERT_NE(child, 0u);
        EXPECT_TRUE(Shows(child, 120, 90, true));
        x.DestroyWindow(parent);
        EXPECT_EQ(saver.WaitForExit(20s), 0);
    }
    // Garbage is reported once and --root draws onto the whole screen.
    SaverProcess saver({"--root", "--no-sound"}, {"XSCREENSAVER_WINDOW=12zz"}, true);
    EXPECT_TRUE(Shows(x.Root(), x.ScreenWidth() / 2, x.ScreenHeight() / 2, true));
    saver.Signal(SIGTERM);
    EXPECT_EQ(saver.WaitForExit(20s), 0);
    EXPECT_NE(saver.ErrorOutput().find("XSCREENSAVER_WINDOW is not a window number"), std::string::npos)
        << saver.ErrorOutput();
}

// A screen-saver daemon stops its hack and destroys the window it lent in
// one breath, and a settings program closes its preview the same way;
// whichever lands first, and even in the middle of making the GL context or
// presenting a frame, the saver ends with code 0. Repeated, as the window
// must go at varied moments.
TEST_F(LinuxSaverTest, AWindowDestroyedAsTheSaverIsStoppedEndsItWithCodeZero) {
    constexpr int kRounds = 12;
    for (const char* option : {"--window-id", "/p"}) {
        for (int round = 0; round < kRounds; ++round) {
            XWindowId parent = x.CreateWindow(640, 480);
            SaverProcess saver({option, std::to_string(parent), "--no-sound"});
            const bool early = round % 4 == 3;  // while it starts: before its child shows
            if (early) {
                ASSERT_TRUE(saver.WaitForSignalHandling(10s)) << option << " round " << round;
                std::this_thread::sleep_for(std::chrono::milliseconds(10 * round));
            } else {
                ASSERT_NE(WaitForChild(parent), 0u) << option << " round " << round;
                std::this_thread::sleep_for(std::chrono::milliseconds(100 + 37 * round));
            }
            const bool signalFirst = round % 2 == 0;
            if (signalFirst) saver.Signal(SIGTERM);
            x.DestroyWindow(parent);
            if (!signalFirst) saver.Signal(SIGTERM);
            EXPECT_EQ(saver.WaitForExit(20s), 0)
                << option << " round " << round << (signalFirst ? ", signal first" : ", window first");
        }
    }
}

TEST_F(LinuxSaverTest, AWindowThatIsNoneEndsAtOnceWithCodeZero) {
    SaverProcess saver({"--window-id", "0x7ffffff0"}, {}, true);
    EXPECT_EQ(saver.WaitForExit(20s), 0);
    EXPECT_EQ(saver.ErrorOutput(), "");
}

TEST_F(LinuxSaverTest, WindowModeIsAnOrdinaryTopLevelWindowThatEscapeEnds) {
    for (const char* option : {"--window", "/w"}) {
        SaverProcess saver({option, "--no-sound"});
        XWindowId window = x.WaitForNamedWindow(kWindowTitle, 30s);
        ASSERT_NE(window, 0u) << option;
        EXPECT_FALSE(x.OverrideRedirect(window));
        WindowGeometry geometry;
        ASSERT_TRUE(x.Geometry(window, &geometry));
        EXPECT_EQ(geometry.width, 640);
        EXPECT_EQ(geometry.height, 480);
        EXPECT_TRUE(Shows(window, 320, 240, true));
        // The icon for the title bar: 32 x 32 pixels, the largest image of icon group 1.
        EXPECT_TRUE(RunCommand("xprop -id " + std::to_string(window) + " _NET_WM_ICON | grep -q 'Icon (32 x 32)'"))
            << option;
        x.Focus(window);
        // Moves and other keys leave it alone.
        ASSERT_TRUE(RunCommand("xdotool mousemove 10 10 mousemove 600 400 key a"));
        std::this_thread::sleep_for(300ms);
        EXPECT_TRUE(saver.Running()) << option;
        ASSERT_TRUE(RunCommand("xdotool key Escape"));
        EXPECT_EQ(saver.WaitForExit(20s), 0) << option;
    }
}

// Drawn at its own resolution, the picture follows the window's new size:
// 900 x 400 holds a 533 x 400 picture between bars 183 pixels wide.
TEST_F(LinuxSaverTest, NativeWindowModeFollowsTheWindowsSize) {
    SaverProcess saver({"--window", "--no-sound", "--resolution", "native"});
    XWindowId window = x.WaitForNamedWindow(kWindowTitle, 30s);
    ASSERT_NE(window, 0u);
    EXPECT_TRUE(Shows(window, 320, 240, true));
    x.Resize(window, 900, 400);
    // Beyond the old 640 pixels: only a frame drawn at the new size shows there.
    EXPECT_TRUE(Shows(window, 710, 200, true));
    EXPECT_TRUE(Shows(window, 190, 200, true));
    EXPECT_TRUE(Shows(window, 176, 200, false));  // where the old picture was
    EXPECT_TRUE(Shows(window, 724, 200, false));
    saver.Signal(SIGTERM);
    EXPECT_EQ(saver.WaitForExit(20s), 0);
}

TEST_F(LinuxSaverTest, WindowModeEndsWhenItsWindowIsClosed) {
    SaverProcess saver({"--window", "--no-sound"});
    XWindowId window = x.WaitForNamedWindow(kWindowTitle, 30s);
    ASSERT_NE(window, 0u);
    x.RequestClose(window);
    EXPECT_EQ(saver.WaitForExit(20s), 0);
}

// As XScreenSaver starts one saver per monitor: the first to take the lock
// opens the sound device, the other runs silent.
TEST_F(LinuxSaverTest, OfTwoSaversStartedAtOnceExactlyOneOpensTheSoundDevice) {
    ScratchFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    XWindowId first = x.CreateWindow(160, 120);
    XWindowId second = x.CreateWindow(160, 120);
    x.Move(second, 400, 100);  // side by side: a covered window's pixels cannot be read
    auto environment = [&](const char* name) {
        return std::vector<std::string>{"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + folder.Path() + "/" + name,
                                        "XDG_RUNTIME_DIR=" + folder.Path()};
    };
    SaverProcess one({"--window-id", std::to_string(first), "--sound"}, environment("one.raw"));
    SaverProcess two({"--window-id", std::to_string(second), "--sound"}, environment("two.raw"));
    XWindowId firstChild = WaitForChild(first);
    XWindowId secondChild = WaitForChild(second);
    ASSERT_NE(firstChild, 0u);
    ASSERT_NE(secondChild, 0u);
    EXPECT_TRUE(Shows(firstChild, 80, 60, true));
    EXPECT_TRUE(Shows(secondChild, 80, 60, true));
    std::this_thread::sleep_for(1s);

    int opened = 0;
    for (const char* name : {"one.raw", "two.raw"}) {
        std::error_code error;
        opened += std::filesystem::exists(folder.Path() + "/" + name, error) ? 1 : 0;
    }
    EXPECT_EQ(opened, 1);
    one.Signal(SIGTERM);
    two.Signal(SIGTERM);
    EXPECT_EQ(one.WaitForExit(20s), 0);
    EXPECT_EQ(two.WaitForExit(20s), 0);
    x.DestroyWindow(first);
    x.DestroyWindow(second);
}

// As XScreenSaver cycles its hack, or its preview hands over to full
// screen: the next saver starts while the one before is still ending, and
// plays once that one has let go of the music.
TEST_F(LinuxSaverTest, ASaverStartedAsTheOneBeforeItEndsGetsTheMusic) {
    ScratchFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    XWindowId window = x.CreateWindow(160, 120);
    auto environment = [&](const char* name) {
        return std::vector<std::string>{"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + folder.Path() + "/" + name,
                                        "XDG_RUNTIME_DIR=" + folder.Path()};
    };
    auto playing = [&](const char* name) {
        for (int attempt = 0; attempt < 300; ++attempt) {  // 30 s: only a saver that never plays takes it all
            std::error_code error;
            if (std::filesystem::file_size(folder.Path() + "/" + name, error) > 0 && !error) return true;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    };
    SaverProcess ending({"--window-id", std::to_string(window), "--sound"}, environment("ending.raw"));
    ASSERT_TRUE(playing("ending.raw"));
    ending.Signal(SIGTERM);
    SaverProcess next({"--window-id", std::to_string(window), "--sound"}, environment("next.raw"));
    EXPECT_EQ(ending.WaitForExit(20s), 0);
    EXPECT_TRUE(playing("next.raw"));
    next.Signal(SIGTERM);
    EXPECT_EQ(next.WaitForExit(20s), 0);
    x.DestroyWindow(window);
}

// A machine without a sound card: the sound library's own complaints stay
// off standard error (XScreenSaver keeps it in its log), and one line of
// ours says why the saver is silent. ALSA asked for a device it does not
// know complains the same way on any machine.
TEST_F(LinuxSaverTest, WithoutASoundDeviceOneLineSaysTheSaverIsSilent) {
    XWindowId window = x.CreateWindow(160, 120);
    SaverProcess saver({"--window-id", std::to_string(window), "--sound"},
                       {"SDL_AUDIODRIVER=alsa", "AUDIODEV=sparse-no-such-device"}, true);
    ASSERT_NE(WaitForChild(window), 0u);
    const std::string line = "sparse-saver: no audio device could be opened; running without sound\n";
    for (int attempt = 0; attempt < 300 && saver.ErrorOutput().empty(); ++attempt) {  // 30 s, only if it hangs
        std::this_thread::sleep_for(100ms);
    }
    std::this_thread::sleep_for(500ms);  // anything printed after our line shows too
    EXPECT_EQ(saver.ErrorOutput(), line);
    saver.Signal(SIGTERM);
    EXPECT_EQ(saver.WaitForExit(20s), 0);
    x.DestroyWindow(window);
}

}  // namespace
