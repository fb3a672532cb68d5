// Full screen on two monitors (Xorg's dummy driver with two outputs): the
// intro plays on the primary one, the other is covered in black, and input
// on either ends the saver; monitors that come, go or change while it runs
// are followed.
#include <gtest/gtest.h>

#include "saver_process.h"
#include "x_display.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using namespace std::chrono_literals;

constexpr int kPictureBrightness = 150;  // sum of the three channels
constexpr const char* kDummyDriver = "/usr/lib/xorg/modules/drivers/dummy_drv.so";
constexpr const char* kConfig = R"(Section "Device"
  Identifier "d"
  Driver "dummy"
  VideoRam 256000
EndSection
Section "Monitor"
  Identifier "m"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
EndSection
Section "Screen"
  Identifier "s"
  Device "d"
  Monitor "m"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual 3000 1200
  EndSubSection
EndSection
)";

class TwoMonitorTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (getuid() != 0 || access(kDummyDriver, R_OK) != 0 ||
            !RunCommand("command -v Xorg >/dev/null && command -v xrandr >/dev/null && command -v xsetroot >/dev/null")) {
            GTEST_SKIP() << "needs root, Xorg with the dummy driver and xrandr "
                            "(xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils)";
        }
        char pattern[] = "/tmp/sparse-e2e-xorg-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        std::ofstream(folder_ + "/xorg.conf") << kConfig;
        for (int number = 82; number < 100 && display_.empty(); ++number) {
            if (access(("/tmp/.X11-unix/X" + std::to_string(number)).c_str(), F_OK) == 0) {
                continue;
            }
            display_ = ":" + std::to_string(number);
        }
        ASSERT_FALSE(display_.empty());
        const std::string config = folder_ + "/xorg.conf";
        const std::string log = folder_ + "/xorg.log";
        const char* argv[] = {"Xorg", display_.c_str(), "-config", config.c_str(), "-noreset", "-nolisten", "tcp",
                              "-logfile", log.c_str(), nullptr};
        ASSERT_EQ(posix_spawnp(&server_, "Xorg", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
        bool up = false;
        for (int attempt = 0; attempt < 200 && !up; ++attempt) {
            std::this_thread::sleep_for(100ms);
            up = RunCommand("DISPLAY=" + display_ + " xrandr >/dev/null 2>&1");
        }
        ASSERT_TRUE(up) << "Xorg did not start";
        const std::string xrandr = "DISPLAY=" + display_ + " xrandr ";
        ASSERT_TRUE(RunCommand(xrandr + "--newmode 800x600_60 38.25 800 832 912 1024 600 603 607 624 -hsync +vsync"));
        ASSERT_TRUE(RunCommand(xrandr + "--addmode DUMMY1 800x600_60"));
        ASSERT_TRUE(RunCommand(xrandr + "--output DUMMY0 --mode 1024x768 --pos 0x0 "
                                        "--output DUMMY1 --mode 800x600_60 --pos 1024x0"));
        // No full query of the outputs follows (as a desktop would make): the
        // saver must find the second monitor without one.
        // A white desktop, so that a monitor left uncovered shows.
        ASSERT_TRUE(RunCommand("DISPLAY=" + display_ + " xsetroot -solid white"));
    }

    void TearDown() override {
        if (server_ > 0) {
            kill(server_, SIGTERM);
            waitpid(server_, nullptr, 0);
        }
        if (!folder_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(folder_, ignored);
        }
    }

    bool Pixel(XDisplayConnection& x, int px, int py, int rgb[3]) { return x.Pixel(x.Root(), px, py, rgb); }

    // Waits until the screen shows the intro (or black) at this point.
    bool Shows(XDisplayConnection& x, int px, int py, bool picture) {
        int rgb[3] = {-1, -1, -1};
        for (int attempt = 0; attempt < 150; ++attempt) {
            const int sum = rgb[0] + rgb[1] + rgb[2];
            if (attempt > 0 && (picture ? sum >= kPictureBrightness : sum == 0)) {
                return true;
            }
            std::this_thread::sleep_for(100ms);
            Pixel(x, px, py, rgb);
        }
        ADD_FAILURE() << px << "," << py << (picture ? " not the intro: " : " not black: ") << rgb[0] << " "
                      << rgb[1] << " " << rgb[2];
        return false;
    }

    bool Xrandr(const std::string& arguments) { return RunCommand("DISPLAY=" + display_ + " xrandr " + arguments); }

    std::string folder_;
    std::string display_;
    pid_t server_ = -1;
};

TEST_F(TwoMonitorTest, ThePrimaryShowsTheIntroTheOtherIsBlackAndInputOnEitherEndsIt) {
    XDisplayConnection x(display_.c_str());
    ASSERT_TRUE(x.Open());
    const std::string xdotool = "DISPLAY=" + display_ + " xdotool ";
    for (const char* input : {"mousemove 1400 300 click 1", "key a"}) {
        SaverProcess saver({"/s"}, {"DISPLAY=" + display_});
        ASSERT_NE(x.WaitForNamedWindow("SaverWindow", 30s), 0u);
        int primary[3] = {0, 0, 0};
        int other[3] = {255, 255, 255};
        bool seen = false;
        for (int attempt = 0; attempt < 300 && !seen; ++attempt) {
            std::this_thread::sleep_for(100ms);
            seen = Pixel(x, 512, 384, primary) && Pixel(x, 1424, 300, other) &&
                   primary[0] + primary[1] + primary[2] >= kPictureBrightness && other[0] + other[1] + other[2] == 0;
        }
        EXPECT_TRUE(seen) << primary[0] << " " << primary[1] << " " << primary[2] << " / " << other[0] << " "
                          << other[1] << " " << other[2];
        std::this_thread::sleep_for(300ms);
        ASSERT_TRUE(RunCommand(xdotool + input));
        EXPECT_EQ(saver.WaitForExit(20s), 0) << input;
    }
}

TEST_F(TwoMonitorTest, MonitorsThatComeGoOrChangeWhileItRunsAreFollowedAndOnlyInputEndsIt) {
    XDisplayConnection x(display_.c_str());
    ASSERT_TRUE(x.Open());
    ASSERT_TRUE(Xrandr("--output DUMMY1 --off"));
    // Near the primary's corner, where its smaller mode below will not reach:
    // the server moves the pointer then, and that move is not the user's.
    ASSERT_TRUE(RunCommand("DISPLAY=" + display_ + " xdotool mousemove 1000 700"));
    SaverProcess saver({"/s"}, {"DISPLAY=" + display_});
    const XWindowId window = x.WaitForNamedWindow("SaverWindow", 30s);
    ASSERT_NE(window, 0u);
    EXPECT_TRUE(Shows(x, 512, 384, true));

    // A monitor switched on while it runs, with no full query of the screen.
    ASSERT_TRUE(Xrandr("--output DUMMY1 --mode 800x600_60 --pos 1024x0"));
    EXPECT_TRUE(Shows(x, 1424, 300, false)) << "the new monitor is not covered";
    // The primary moves: the intro follows it and the old one is covered.
    ASSERT_TRUE(Xrandr("--output DUMMY1 --primary"));
    EXPECT_TRUE(Shows(x, 1424, 300, true)) << "the intro did not move to the new primary";
    EXPECT_TRUE(Shows(x, 512, 384, false)) << "the old primary is not covered";
    // One switched off, then the primary's mode changed under the pointer.
    ASSERT_TRUE(Xrandr("--output DUMMY0 --primary --output DUMMY1 --off"));
    ASSERT_TRUE(Xrandr("--output DUMMY0 --mode 800x600"));
    EXPECT_TRUE(Shows(x, 700, 500, true));
    WindowGeometry geometry = {0, 0, 0, 0};
    for (int attempt = 0; attempt < 100 && !(geometry.width == 800 && geometry.height == 600); ++attempt) {
        std::this_thread::sleep_for(100ms);
        x.Geometry(window, &geometry);
    }
    EXPECT_EQ(geometry.x, 0);
    EXPECT_EQ(geometry.y, 0);
    EXPECT_EQ(geometry.width, 800);
    EXPECT_EQ(geometry.height, 600);

    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(saver.Running()) << "the saver ended without input";
    ASSERT_TRUE(RunCommand("DISPLAY=" + display_ + " xdotool key a"));
    EXPECT_EQ(saver.WaitForExit(20s), 0);
}

}  // namespace
