/*
 * Starts the built saver as a child with posix_spawn and keeps its pid, a scratch folder and its
 * exit code. The child's environment is the test's own, minus SDL_VIDEODRIVER and any replaced
 * names, plus defaults that point its settings and runtime folders at that scratch folder.
 * Running, Signal and the destructor all go through WaitForExit, which reaps the child once and
 * caches the code. The destructor kills a child still running and removes the folder, along with
 * any captured standard error.
 */
#include "saver_process.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include <fcntl.h>

#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

bool Replaced(const std::string& variable, const std::vector<std::string>& replacements) {
    for (const std::string& replacement : replacements) {
        // The name keeps its '=', so "DISPLAY=" matches DISPLAY=... but not DISPLAYX=...; an entry
        // without '=' gives npos + 1 = 0, an empty name that matches every variable.
        std::string name = replacement.substr(0, replacement.find('=') + 1);
        if (variable.rfind(name, 0) == 0) {
            return true;
        }
    }
    return false;
}

std::vector<std::string> SaverEnvironment(const std::string& configHome, const std::vector<std::string>& extra) {
    std::vector<std::string> replacements = extra;
    // Its own runtime folder too: savers of tests that run side by side would
    // otherwise share the lock that lets only one of them play the music.
    for (const std::string& fallback :
         {"XDG_CONFIG_HOME=" + configHome, "XDG_RUNTIME_DIR=" + configHome,
          std::string("SPARSE_SAVER_MESSAGE_BOX=stderr"), std::string("SDL_AUDIODRIVER=dummy")}) {
        // A test's own entry wins over a default, e.g. XDG_RUNTIME_DIR=folder in extra drops the
        // scratch-folder one.
        if (!Replaced(fallback, extra)) {
            replacements.push_back(fallback);
        }
    }
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string variable = *entry;
        // SDL_VIDEODRIVER is dropped whether or not it is replaced, so the saver never inherits
        // the test's choice of video driver.
        if (variable.rfind("SDL_VIDEODRIVER=", 0) != 0 && !Replaced(variable, replacements)) {
            variables.push_back(variable);
        }
    }
    // Replacements go last and their names were filtered out above, so each name appears once.
    variables.insert(variables.end(), replacements.begin(), replacements.end());
    return variables;
}

// The pointers point into strings, which must stay alive and unresized until posix_spawn returns;
// the trailing null ends the list.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& text : strings) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

SaverProcess::SaverProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnvironment,
                           bool captureErrors) {
    char pattern[] = "/tmp/sparse-e2e-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        // pid_ stays -1, so Started is false and the other methods do nothing or return nothing.
        return;
    }
    configHome_ = pattern;
    std::vector<std::string> argv = {SPARSE_SAVER_PATH};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> environment = SaverEnvironment(configHome_, extraEnvironment);
    std::vector<char*> argvPointers = Pointers(argv);
    std::vector<char*> environmentPointers = Pointers(environment);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (captureErrors) {
        errorFile_ = configHome_ + "/stderr.txt";
        // The child opens the file itself; it lives in the scratch folder, so the destructor
        // removes it.
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
    }
    if (posix_spawn(&pid_, argv[0].c_str(), &actions, nullptr, argvPointers.data(), environmentPointers.data()) !=
        0) {
        // The pid is not set reliably on failure, so reset it to keep Started false.
        pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
}

std::string SaverProcess::ErrorOutput() const {
    std::ifstream file(errorFile_, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

SaverProcess::~SaverProcess() {
    if (Running()) {
        Signal(SIGKILL);
        WaitForExit(std::chrono::seconds(5));
    }
    if (!configHome_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(configHome_, ignored);
    }
}

bool SaverProcess::WaitForSignalHandling(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    const std::string statusPath = "/proc/" + std::to_string(pid_) + "/status";
    do {
        // SigCgt: the caught signals as a hexadecimal mask, signal n at bit n - 1.
        std::ifstream status(statusPath);
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("SigCgt:", 0) == 0) {
                // substr(7) skips "SigCgt:"; SIGTERM is 15, so its bit is 1 << 14 = 0x4000.
                const unsigned long long caught = std::stoull(line.substr(7), nullptr, 16);
                if (caught & (1ULL << (SIGTERM - 1))) {
                    return true;
                }
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } while (Running() && std::chrono::steady_clock::now() < deadline);
    return false;
}

bool SaverProcess::Running() {
    // A zero limit makes one non-blocking waitpid.
    return Started() && !WaitForExit(std::chrono::milliseconds(0)).has_value();
}

std::optional<int> SaverProcess::WaitForExit(std::chrono::milliseconds limit) {
    // A reaped pid cannot be waited on again, so the cached code answers every later call.
    if (exitCode_ || !Started()) {
        return exitCode_;
    }
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return exitCode_;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void SaverProcess::Signal(int signal) {
    // No signal after reaping, when the pid may belong to another process.
    if (Started() && !exitCode_) {
        kill(pid_, signal);
    }
}

// std::system returns the wait status, which is 0 only when the shell exited with 0.
bool RunCommand(const std::string& command) { return std::system(command.c_str()) == 0; }
