// Time from starting `sparse-saver /s` to what the screen shows, on an X
// server of its own at 640 x 480 with Mesa's software renderer: the first
// presented frame (the black one start-up shows at once) and the first
// picture of the intro. The server's damage reports say when the screen
// changed; the screen is read back then. Wall-clock time, music on through
// SDL's dummy audio driver. On a busy machine the wall-clock figure mostly
// measures the others' load: "cpu_to_picture_ms" gives the saver's own CPU
// time (all its threads) up to the first picture.
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/x_display.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kScreenWidth = 640;   // pixels
constexpr int kScreenHeight = 480;  // pixels
// Centre patch looked at for the intro's picture; the first frame lights
// most of the screen.
constexpr int kPatch = 64;  // pixels square
constexpr auto kGiveUp = std::chrono::seconds(30);

struct Times {
    double firstFrame = -1;    // seconds
    double firstPicture = -1;  // seconds
    double cpu = 0;            // the saver's CPU seconds up to the first picture
};

constexpr double kNanosecondsPerSecond = 1e9;

// CPU time of every thread of the process so far, from the scheduler's own
// count in nanoseconds.
double ProcessCpuSeconds(pid_t pid) {
    double seconds = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream stat(task.path() / "schedstat");
        double nanoseconds = 0;
        if (stat >> nanoseconds) seconds += nanoseconds / kNanosecondsPerSecond;
    }
    return seconds;
}

bool PatchLit(Display* display, Window root) {
    XImage* image = XGetImage(display, root, (kScreenWidth - kPatch) / 2, (kScreenHeight - kPatch) / 2, kPatch, kPatch,
                              AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    bool lit = false;
    for (int y = 0; y < kPatch && !lit; ++y) {
        for (int x = 0; x < kPatch && !lit; ++x) lit = (XGetPixel(image, x, y) & 0xFFFFFF) != 0;
    }
    XDestroyImage(image);
    return lit;
}

pid_t StartSaver(const std::string& display, const std::string& home) {
    std::vector<std::string> variables = {"DISPLAY=" + display, "XDG_CONFIG_HOME=" + home, "XDG_RUNTIME_DIR=" + home,
                                          "SDL_AUDIODRIVER=dummy", "PATH=/usr/bin:/bin"};
    std::vector<char*> environment;
    for (std::string& variable : variables) environment.push_back(variable.data());
    environment.push_back(nullptr);
    const char* argv[] = {SPARSE_SAVER_PATH, "/s", nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, SPARSE_SAVER_PATH, nullptr, nullptr, const_cast<char**>(argv), environment.data()) != 0) {
        return -1;
    }
    return pid;
}

Times TimeOneStart(Display* display, Window root, int damageEvent, const std::string& name, const std::string& home) {
    XSetWindowBackground(display, root, BlackPixel(display, DefaultScreen(display)));
    XClearWindow(display, root);
    const Damage damage = XDamageCreate(display, root, XDamageReportNonEmpty);
    XSync(display, False);
    XEvent event;
    while (XPending(display) > 0) XNextEvent(display, &event);
    XDamageSubtract(display, damage, None, None);
    XSync(display, False);

    Times times;
    const Clock::time_point start = Clock::now();
    const pid_t saver = StartSaver(name, home);
    while (saver > 0 && times.firstPicture < 0 && Clock::now() - start < kGiveUp) {
        pollfd readable = {ConnectionNumber(display), POLLIN, 0};
        if (XPending(display) == 0 && poll(&readable, 1, 100) <= 0) continue;
        bool damaged = false;
        while (XPending(display) > 0) {
            XNextEvent(display, &event);
            damaged = damaged || event.type == damageEvent + XDamageNotify;
        }
        if (!damaged) continue;
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        XDamageSubtract(display, damage, None, None);
        if (times.firstFrame < 0) times.firstFrame = seconds;
        if (PatchLit(display, root)) {
            times.firstPicture = seconds;
            times.cpu = ProcessCpuSeconds(saver);
        }
    }
    XDamageDestroy(display, damage);
    if (saver > 0) {
        kill(saver, SIGTERM);
        int status = 0;
        waitpid(saver, &status, 0);
    }
    return times;
}

void FirstPicture(benchmark::State& state) {
    PrivateXServer server(kScreenWidth, kScreenHeight);
    Display* display = server.Name().empty() ? nullptr : XOpenDisplay(server.Name().c_str());
    int damageEvent = 0;
    int damageError = 0;
    if (display == nullptr || !XDamageQueryExtension(display, &damageEvent, &damageError)) {
        state.SkipWithError("needs Xvfb with the DAMAGE extension");
        if (display != nullptr) XCloseDisplay(display);
        return;
    }
    char folder[] = "/tmp/sparse-first-picture-XXXXXX";
    const std::string home = mkdtemp(folder) != nullptr ? folder : "/tmp";
    double frameTotal = 0;
    double cpuTotal = 0;
    for (auto _ : state) {
        const Times times = TimeOneStart(display, DefaultRootWindow(display), damageEvent, server.Name(), home);
        if (times.firstPicture < 0) {
            state.SkipWithError("no picture within 30 s");
            break;
        }
        frameTotal += times.firstFrame;
        cpuTotal += times.cpu;
        state.SetIterationTime(times.firstPicture);
    }
    if (state.iterations() > 0) {
        state.counters["first_frame_ms"] = frameTotal * 1e3 / double(state.iterations());
        state.counters["cpu_to_picture_ms"] = cpuTotal * 1e3 / double(state.iterations());
    }
    XCloseDisplay(display);
    std::system(("rm -rf '" + home + "'").c_str());
}
BENCHMARK(FirstPicture)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
