#include <gtest/gtest.h>

#include "saver_process.h"
#include "x_display.h"

#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Every frame of the intro starts on light grey and adds light to it; only
// the start-up frame and the bars beside the picture are black.
constexpr int kPictureBrightness = 150;  // sum of the three channels, at least
constexpr int kMouseThreshold = 50;   // pixels, the default

bool IsIntroPicture(const int rgb[3]) { return rgb[0] + rgb[1] + rgb[2] >= kPictureBrightness; }

class SaverRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr || !RunCommand("command -v xdotool >/dev/null")) {
            GTEST_SKIP() << "needs an X display and xdotool";
        }
        ASSERT_TRUE(x.Open());
        // The pointer starts well inside the screen, so moves are not clipped.
        centreX = x.ScreenWidth() / 2;
        centreY = x.ScreenHeight() / 2;
        pointerX = centreX;
        pointerY = centreY;
        ASSERT_TRUE(RunCommand("xdotool mousemove " + std::to_string(centreX) + " " + std::to_string(centreY)));
    }

    // Starts /s and waits until its window is up and has the keyboard.
    XWindowId StartFullScreen(SaverProcess& saver) {
        EXPECT_TRUE(saver.Started());
        XWindowId window = x.WaitForNamedWindow("SaverWindow", 30s);
        EXPECT_NE(window, 0u);
        EXPECT_TRUE(x.WaitForFocus(window, 10s));
        std::this_thread::sleep_for(300ms);  // lets the saver drain the events of its start
        return window;
    }

    // The saver's first frames may take a moment on a software renderer.
    bool ShowsTheIntro(XWindowId window, int px, int py) {
        int rgb[3] = {0, 0, 0};
        for (int attempt = 0; attempt < 600; ++attempt) {
            if (x.Pixel(window, px, py, rgb) && IsIntroPicture(rgb)) {
                return true;
            }
            std::this_thread::sleep_for(50ms);
        }
        ADD_FAILURE() << "pixel " << rgb[0] << " " << rgb[1] << " " << rgb[2];
        return false;
    }

    // To an absolute place: the server warps the pointer there, as remote
    // desktops and input sharing move it, with no device event behind it.
    void MovePointer(int dx, int dy) {
        pointerX += dx;
        pointerY += dy;
        ASSERT_TRUE(RunCommand("xdotool mousemove " + std::to_string(pointerX) + " " + std::to_string(pointerY)));
        std::this_thread::sleep_for(500ms);
    }

    XDisplayConnection x;
    int centreX = 0;
    int centreY = 0;
    int pointerX = 0;
    int pointerY = 0;
};

// A scratch folder with a FIFO that nobody reads.
class UnreadFifo {
public:
    UnreadFifo() {
        char pattern[] = "/tmp/sparse-e2e-fifo-XXXXXX";
        if (mkdtemp(pattern) != nullptr) {
            folder_ = pattern;
            path_ = folder_ + "/audio";
            mkfifo(path_.c_str(), 0600);
        }
    }
    ~UnreadFifo() {
        unlink(path_.c_str());
        rmdir(folder_.c_str());
    }
    const std::string& Path() const { return path_; }

private:
    std::string folder_;
    std::string path_;
};

TEST_F(SaverRunTest, KeyPressEndsTheFullScreenSaverWithCodeZero) {
    SaverProcess saver({"/s"});
    XWindowId window = StartFullScreen(saver);
    WindowGeometry geometry;
    ASSERT_TRUE(x.Geometry(window, &geometry));
    EXPECT_EQ(geometry.width, x.ScreenWidth());
    EXPECT_EQ(geometry.height, x.ScreenHeight());
    EXPECT_TRUE(ShowsTheIntro(x.Root(), centreX, centreY));

    ASSERT_TRUE(RunCommand("xdotool key a"));
    EXPECT_EQ(saver.WaitForExit(20s), 0);
    EXPECT_EQ(x.WaitForNamedWindow("SaverWindow", 0ms), 0u);
}

TEST_F(SaverRunTest, EachMouseButtonEndsTheSaver) {
    for (const char* button : {"1", "2", "3"}) {
        SaverProcess saver({"/s"});
        StartFullScreen(saver);
        ASSERT_TRUE(RunCommand(std::string("xdotool click ") + button));
        EXPECT_EQ(saver.WaitForExit(20s), 0) << "button " << button;
    }
}

TEST_F(SaverRunTest, LosingTheFocusToAnotherWindowEndsTheSaver) {
    SaverProcess saver({"/s"});
    StartFullScreen(saver);
    XWindowId other = x.CreateWindow(50, 50);
    x.Focus(other);
    EXPECT_EQ(saver.WaitForExit(20s), 0);
    x.DestroyWindow(other);
}

TEST_F(SaverRunTest, MovesUpToTheThresholdKeepItRunningAndOnePixelMoreEndsIt) {
    SaverProcess saver({"/s"});
    StartFullScreen(saver);
    MovePointer(10, -10);
    EXPECT_TRUE(saver.Running());
    MovePointer(kMouseThreshold - 10, 10);  // now exactly the threshold on x
    EXPECT_TRUE(saver.Running());
    MovePointer(1, 0);
    EXPECT_EQ(saver.WaitForExit(20s), 0);
}

TEST_F(SaverRunTest, TerminationSignalsEndTheSaverPromptlyWithCodeZero) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SaverProcess saver({"/s"});
        StartFullScreen(saver);
        saver.Signal(signal);
        EXPECT_EQ(saver.WaitForExit(20s), 0) << signal;
    }
}

TEST_F(SaverRunTest, PreviewDrawsIntoAChildOfTheGivenWindowAndEndsWithIt) {
    XWindowId parent = x.CreateWindow(200, 150);
    SaverProcess saver({"/p", std::to_string(parent)});
    ASSERT_TRUE(saver.Started());

    std::vector<XWindowId> children;
    for (int attempt = 0; attempt < 300 && children.empty(); ++attempt) {
        std::this_thread::sleep_for(100ms);
        children = x.Children(parent);
    }
    ASSERT_EQ(children.size(), 1u);
    WindowGeometry geometry;
    ASSERT_TRUE(x.Geometry(children[0], &geometry));
    EXPECT_EQ(geometry.x, 0);
    EXPECT_EQ(geometry.y, 0);
    EXPECT_EQ(geometry.width, 200);
    EXPECT_EQ(geometry.height, 150);
    EXPECT_TRUE(ShowsTheIntro(children[0], 100, 75));

    // Input does not end a preview.
    MovePointer(kMouseThreshold * 2, 0);
    EXPECT_TRUE(saver.Running());

    x.DestroyWindow(parent);
    EXPECT_EQ(saver.WaitForExit(20s), 0);
}

TEST(SaverOnAWideScreen, ThePictureKeepsItsShapeBetweenBlackBars) {
    if (!RunCommand("command -v Xvfb >/dev/null")) {
        GTEST_SKIP() << "needs Xvfb";
    }
    PrivateXServer server(1280, 720);
    ASSERT_FALSE(server.Name().empty());
    XDisplayConnection wide(server.Name().c_str());
    ASSERT_TRUE(wide.Open());
    SaverProcess saver({"/s"}, {"DISPLAY=" + server.Name()});
    ASSERT_NE(wide.WaitForNamedWindow("SaverWindow", 30s), 0u);

    // 640 x 480 scaled to 960 x 720, centred: bars 160 pixels wide.
    struct Spot {
        int x;
        int y;
        bool picture;
    };
    for (Spot spot : {Spot{640, 360, true}, Spot{161, 10, true}, Spot{1118, 710, true}, Spot{10, 360, false},
                      Spot{158, 360, false}, Spot{1122, 10, false}, Spot{1270, 710, false}}) {
        int rgb[3] = {-1, -1, -1};
        for (int attempt = 0; attempt < 600; ++attempt) {
            if (wide.Pixel(wide.Root(), spot.x, spot.y, rgb) && IsIntroPicture(rgb) == spot.picture) {
                break;
            }
            std::this_thread::sleep_for(50ms);
        }
        EXPECT_EQ(IsIntroPicture(rgb), spot.picture) << spot.x << "," << spot.y;
        if (!spot.picture) {
            EXPECT_EQ(rgb[0] + rgb[1] + rgb[2], 0) << spot.x << "," << spot.y;
        }
    }
    saver.Signal(SIGTERM);
    EXPECT_EQ(saver.WaitForExit(20s), 0);
}

TEST(SaverWithoutADisplay, SaysSoInOneLineAndEndsAtOnceWithCodeZero) {
    for (const char* mode : {"/s", "/p"}) {
        SaverProcess saver({mode, "1234"}, {"DISPLAY=", "WAYLAND_DISPLAY="}, true);
        EXPECT_EQ(saver.WaitForExit(20s), 0) << mode;
        EXPECT_EQ(saver.ErrorOutput(), "sparse-saver: no display to draw on\n") << mode;
    }
}

TEST_F(SaverRunTest, PreviewOfANumberThatIsNoWindowEndsAtOnce) {
    SaverProcess saver({"/p", "12345"});
    EXPECT_EQ(saver.WaitForExit(20s), 0);
}

// A sound system that never answers (a disk device on a FIFO nobody reads,
// as a hung sound server would) costs the start a few seconds of waiting and
// then the music; keys and signals end the saver as always.
TEST_F(SaverRunTest, SoundSystemThatDoesNotAnswerHoldsUpNeitherKeysNorSignals) {
    for (const bool byKey : {true, false}) {
        UnreadFifo fifo;
        SaverProcess saver({"/s"}, {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + fifo.Path()});
        StartFullScreen(saver);
        if (byKey) {
            ASSERT_TRUE(RunCommand("xdotool key a"));
        } else {
            saver.Signal(SIGTERM);
        }
        EXPECT_EQ(saver.WaitForExit(20s), 0) << (byKey ? "key" : "SIGTERM");
    }
}

// Sent while the saver cannot take it yet (its start holds the signal
// blocked, as the moments before its handlers are in place would), the signal
// is taken as soon as it can be and ends the saver in order.
TEST_F(SaverRunTest, SignalSentAtTheVeryStartEndsTheSaverWithCodeZero) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        sigset_t blocked;
        sigset_t previous;
        sigemptyset(&blocked);
        sigaddset(&blocked, signal);
        // The saver inherits the mask it is started with.
        pthread_sigmask(SIG_BLOCK, &blocked, &previous);
        SaverProcess saver({"/s"});
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        saver.Signal(signal);
        EXPECT_EQ(saver.WaitForExit(20s), 0) << signal;
    }
}

TEST(SaverOnALostDisplay, EndsWithCodeZero) {
    if (!RunCommand("command -v Xvfb >/dev/null")) {
        GTEST_SKIP() << "needs Xvfb";
    }
    std::optional<PrivateXServer> server(std::in_place, 640, 480);
    ASSERT_FALSE(server->Name().empty());
    SaverProcess saver({"/s"}, {"DISPLAY=" + server->Name()});
    {
        // Closed before the server goes: this process would lose its display too.
        XDisplayConnection display(server->Name().c_str());
        ASSERT_TRUE(display.Open());
        ASSERT_NE(display.WaitForNamedWindow("SaverWindow", 30s), 0u);
    }
    server.reset();
    EXPECT_EQ(saver.WaitForExit(20s), 0);
}

TEST(SaverOnAnEightBitDisplay, SaysNoSuitableVisualWasFound) {
    if (!RunCommand("command -v Xvfb >/dev/null")) {
        GTEST_SKIP() << "needs Xvfb";
    }
    PrivateXServer server(640, 480, 8);
    ASSERT_FALSE(server.Name().empty());
    XDisplayConnection display(server.Name().c_str());
    ASSERT_TRUE(display.Open());
    const XWindowId parent = display.CreateWindow(200, 150);
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"/s"},
                                                      std::vector<std::string>{"/p", std::to_string(parent)}}) {
        SaverProcess saver(arguments, {"DISPLAY=" + server.Name()}, true);
        EXPECT_EQ(saver.WaitForExit(20s), 0) << arguments[0];
        EXPECT_NE(saver.ErrorOutput().find("Error: No suitable visual was found"), std::string::npos)
            << arguments[0] << ": " << saver.ErrorOutput();
    }
}

}  // namespace
