// Full screen at the screen's own resolution: on a 1280 x 960 screen the
// native picture holds detail that a 640 x 480 picture scaled up 2x cannot.
#include <gtest/gtest.h>

#include "saver_process.h"
#include "x_display.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 960;
// Well inside the first scene (about 7.5 s of slowly turning domes), so
// both pictures show the same kind of content.
constexpr auto kIntoTheIntro = 2s;
// A 2x scale-up is smooth at the screen's pixel scale; the native picture's
// one-pixel edges are not. Measured here: 2.9 native, 1.3 original.
constexpr double kFinerBy = 1.3;

// Mean absolute second difference along rows and columns: the part of the
// picture finer than two pixels.
double FineDetail(const std::vector<unsigned char>& rgb, int width, int height) {
    double sum = 0.0;
    long long count = 0;
    const auto at = [&](int x, int y, int c) { return int(rgb[(std::size_t(y) * width + x) * 3 + c]); };
    for (int y = 1; y + 1 < height; ++y) {
        for (int x = 1; x + 1 < width; ++x) {
            for (int c = 0; c < 3; ++c) {
                const int centre = 2 * at(x, y, c);
                sum += std::abs(at(x - 1, y, c) - centre + at(x + 1, y, c));
                sum += std::abs(at(x, y - 1, c) - centre + at(x, y + 1, c));
                count += 2;
            }
        }
    }
    return sum / double(count);
}

class NativeResolutionTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!RunCommand("command -v Xvfb >/dev/null")) {
            GTEST_SKIP() << "needs Xvfb";
        }
        char pattern[] = "/tmp/sparse-e2e-native-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
    }

    // The screen a few seconds into a full-screen run with this "Resolution".
    double DetailWith(const PrivateXServer& server, int resolution) {
        const std::string home = folder + "/" + std::to_string(resolution);
        std::filesystem::create_directories(home + "/sparse-saver");
        std::ofstream(home + "/sparse-saver/registry.reg")
            << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Qe\\Sparse Saver]\n\"Sound\"=dword:00000000\n"
            << "\"Resolution\"=dword:0000000" << resolution << "\n";
        XDisplayConnection screen(server.Name().c_str());
        EXPECT_TRUE(screen.Open());
        SaverProcess saver({"/s"}, {"DISPLAY=" + server.Name(), "XDG_CONFIG_HOME=" + home});
        EXPECT_NE(screen.WaitForNamedWindow("SaverWindow", 30s), 0u);
        std::this_thread::sleep_for(kIntoTheIntro);
        std::vector<unsigned char> rgb;
        EXPECT_TRUE(screen.Image(screen.Root(), kScreenWidth, kScreenHeight, &rgb));
        saver.Signal(SIGTERM);
        EXPECT_EQ(saver.WaitForExit(20s), 0);
        return rgb.empty() ? 0.0 : FineDetail(rgb, kScreenWidth, kScreenHeight);
    }

    std::string folder;
};

TEST_F(NativeResolutionTest, FullScreenNativeDrawsFinerThanAScaleUp) {
    PrivateXServer server(kScreenWidth, kScreenHeight);
    ASSERT_FALSE(server.Name().empty());
    const double original = DetailWith(server, 1);
    const double native = DetailWith(server, 2);
    std::printf("fine detail: original %.3f, native %.3f\n", original, native);
    EXPECT_GT(original, 0.0);
    EXPECT_GT(native, original * kFinerBy);
}

}  // namespace
