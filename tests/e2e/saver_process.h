// The built saver as a child process.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

class SaverProcess {
public:
    // Starts the saver with these arguments and its own empty settings and
    // runtime folder. extraEnvironment holds NAME=value entries that replace
    // the test's own and the defaults (XDG_CONFIG_HOME and XDG_RUNTIME_DIR
    // among them). With captureErrors the saver's standard error goes to a
    // file that ErrorOutput reads.
    explicit SaverProcess(const std::vector<std::string>& arguments,
                          const std::vector<std::string>& extraEnvironment = {}, bool captureErrors = false);
    ~SaverProcess();
    SaverProcess(const SaverProcess&) = delete;
    SaverProcess& operator=(const SaverProcess&) = delete;

    bool Started() const { return pid_ > 0; }
    bool Running();
    // The exit code once the process has ended within the time; -1 when a
    // signal ended it; nothing while it still runs.
    std::optional<int> WaitForExit(std::chrono::milliseconds limit);
    void Signal(int signal);
    // Whether the saver catches SIGTERM within the time; before it does, the
    // signal would end it the default way, as it ends any program.
    bool WaitForSignalHandling(std::chrono::milliseconds limit);
    std::string ErrorOutput() const;

private:
    pid_t pid_ = -1;
    std::optional<int> exitCode_;
    std::string configHome_;
    std::string errorFile_;
};

// Runs a command through the shell; true when it exits with 0.
bool RunCommand(const std::string& command);
