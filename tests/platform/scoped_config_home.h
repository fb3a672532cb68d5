// Points XDG_CONFIG_HOME (and HOME) at a fresh temporary folder for the life
// of the object, so tests never see or touch the user's real registry file.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

// Copying is deleted because two copies would both restore the environment and both delete the
// same folder.
class ScopedConfigHome {
public:
    // mkdtemp fills in the XXXXXX in place and creates the folder. The old variables are saved
    // before setenv overwrites them. The config and home subfolders are only named here, not
    // created.
    ScopedConfigHome() {
        char pattern[] = "/tmp/sparse-saver-test-XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            std::abort();  // a test must never fall back to the real folder
        }
        root_ = pattern;
        Save("XDG_CONFIG_HOME", savedConfig_, hadConfig_);
        Save("HOME", savedHome_, hadHome_);
        setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
        setenv("HOME", (root_ + "/home").c_str(), 1);
    }

    // Each variable that was absent is unset rather than set to empty. Errors from remove_all go
    // into ignored, so the destructor does not throw on them.
    ~ScopedConfigHome() {
        Restore("XDG_CONFIG_HOME", savedConfig_, hadConfig_);
        Restore("HOME", savedHome_, hadHome_);
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    ScopedConfigHome(const ScopedConfigHome&) = delete;
    ScopedConfigHome& operator=(const ScopedConfigHome&) = delete;

    const std::string& Root() const { return root_; }
    std::string Folder() const { return root_ + "/config/sparse-saver"; }
    std::string File() const { return Folder() + "/registry.reg"; }

    void WriteFile(const std::string& text) const {
        // The folder does not exist until something is written to it.
        std::filesystem::create_directories(Folder());
        std::ofstream(File(), std::ios::binary) << text;
    }

    std::string ReadFile() const {
        std::ifstream file(File(), std::ios::binary);
        // A file that does not exist reads as an empty string.
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    }

private:
    // The flag tells an unset variable apart from one set to the empty string.
    static void Save(const char* name, std::string& value, bool& had) {
        const char* old = std::getenv(name);
        had = old != nullptr;
        value = had ? old : "";
    }

    static void Restore(const char* name, const std::string& value, bool had) {
        if (had) {
            setenv(name, value.c_str(), 1);
        } else {
            unsetenv(name);
        }
    }

    std::string root_;
    std::string savedConfig_, savedHome_;
    bool hadConfig_ = false, hadHome_ = false;
};
