// CPU time (user + system) of whole processes that only start and end:
// what a user pays before sparse-render or the saver does anything. Each
// iteration's time is the child's CPU time; "least_ms" is the best run,
// the steadiest figure on a shared machine.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace {

constexpr double kMicrosecondsPerSecond = 1e6;

// CPU seconds of one run with its output thrown away; negative on failure.
double ChildCpuSeconds(const std::vector<const char*>& argv) {
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execv(argv[0], const_cast<char* const*>(argv.data()));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return -1;
    }
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / kMicrosecondsPerSecond; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void ProcessCpu(benchmark::State& state, std::vector<const char*> argv) {
    argv.push_back(nullptr);
    double least = 1e9;
    for (auto _ : state) {
        const double used = ChildCpuSeconds(argv);
        if (used < 0) {
            state.SkipWithError("the program failed");
            return;
        }
        least = std::min(least, used);
        state.SetIterationTime(used);
    }
    state.counters["least_ms"] = least * 1e3;
}

BENCHMARK_CAPTURE(ProcessCpu, render_help, {SPARSE_RENDER_PATH, "--help"})
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
// The capture's own start, which only --video, --frames and --textures pay.
BENCHMARK_CAPTURE(ProcessCpu, capture_help, {SPARSE_CAPTURE_PATH, "--help"})
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK_CAPTURE(ProcessCpu, saver_version, {SPARSE_SAVER_PATH, "--version"})
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace
