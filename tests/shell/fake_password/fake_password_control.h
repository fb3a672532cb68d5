// For tests: while a FakePasswordModules lives, GetVersionExA reports the
// Windows 9x platform (so the saver asks for a password at all) and
// LoadLibraryA finds the fake PASSWORD.CPL and MPR.DLL; it answers as told
// and keeps a log of the calls. Needs the definitions FAKE_PASSWORD_DIR and
// FAKE_PASSWORD_EMPTY_DIR that fake_password/CMakeLists.txt gives shell_tests.
#pragma once

#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform_testing.h"

class FakePasswordModules {
public:
    enum class Modules { WithFunctions, WithoutFunctions, Missing };

    explicit FakePasswordModules(Modules modules = Modules::WithFunctions) {
        char pattern[] = "/tmp/fake-password-XXXXXX";
        ownsFolder_ = mkdtemp(pattern) != nullptr;
        folder_ = ownsFolder_ ? pattern : "/nonexistent-fake-password-folder";
        logPath_ = folder_ + "/calls.log";
        // A folder with nothing in it stands for a system without the modules.
        const std::string modulePath = modules == Modules::WithFunctions      ? FAKE_PASSWORD_DIR
                                       : modules == Modules::WithoutFunctions ? FAKE_PASSWORD_EMPTY_DIR
                                                                              : folder_;
        SaveAndSet("SPARSE_SAVER_MODULE_PATH", modulePath);
        SaveAndSet("FAKE_PASSWORD_LOG", logPath_);
        SaveAndSet("FAKE_PASSWORD_ANSWER", "refuse");
        SetReportedPlatformIdForTesting(VER_PLATFORM_WIN32_WINDOWS);
    }

    ~FakePasswordModules() {
        SetReportedPlatformIdForTesting(VER_PLATFORM_WIN32_NT);
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->wasSet) {
                setenv(it->name.c_str(), it->value.c_str(), 1);
            } else {
                unsetenv(it->name.c_str());
            }
        }
        if (ownsFolder_) {
            std::error_code ignored;
            std::filesystem::remove_all(folder_, ignored);
        }
    }

    FakePasswordModules(const FakePasswordModules&) = delete;
    FakePasswordModules& operator=(const FakePasswordModules&) = delete;

    void SetAnswer(bool accept) { setenv("FAKE_PASSWORD_ANSWER", accept ? "accept" : "refuse", 1); }

    // One line per call, oldest first.
    std::vector<std::string> Calls() const {
        std::vector<std::string> lines;
        std::ifstream log(logPath_);
        for (std::string line; std::getline(log, line);) {
            lines.push_back(line);
        }
        return lines;
    }

private:
    struct SavedVariable {
        std::string name;
        bool wasSet;
        std::string value;
    };

    void SaveAndSet(const char* name, const std::string& value) {
        const char* old = std::getenv(name);
        saved_.push_back({name, old != nullptr, old != nullptr ? old : ""});
        setenv(name, value.c_str(), 1);
    }

    bool ownsFolder_ = false;
    std::string folder_;
    std::string logPath_;
    std::vector<SavedVariable> saved_;
};
