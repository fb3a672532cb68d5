/*
 * Runs RunSaverEntry on command lines whose modes never open the saver window. Each run has the
 * display variables cleared, a fresh settings home and FakePasswordModules recording every
 * password call. The test then checks the return value, the message printed for Configure, the
 * recorded calls, and the runMode, saverSettings and saverWindow globals left behind.
 */
#include "shell/entry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/scoped_config_home.h"
#include "shell/fake_password/fake_password_control.h"
#include "shell/saver_window.h"
#include "shell/settings.h"

namespace {

// Unsets a variable for the life of the object.
class ScopedUnset {
public:
    // Only the name pointer is stored, so the name must outlive the object. The destructor
    // restores a variable only if it existed before.
    explicit ScopedUnset(const char* name) : name_(name) {
        if (const char* value = std::getenv(name)) {
            saved_ = value;
            had_ = true;
        }
        unsetenv(name);
    }
    ~ScopedUnset() {
        if (had_) {
            setenv(name_, saved_.c_str(), 1);
        }
    }
    ScopedUnset(const ScopedUnset&) = delete;
    ScopedUnset& operator=(const ScopedUnset&) = delete;

private:
    const char* name_;
    std::string saved_;
    bool had_ = false;
};

// Modes that never open the saver window: each returns 0 after the exit step
// and leaves no settings record behind. Without a display the configuration
// dialog only says where the settings are.
TEST(RunSaverEntry, ModesWithoutAWindowReturnZero) {
    // With both display variables cleared, the Configure rows take the no-display path that prints
    // where the settings file is.
    const ScopedUnset noX11("DISPLAY");
    const ScopedUnset noWayland("WAYLAND_DISPLAY");
    struct Case {
        const char* commandLine;
        RunMode mode;
        std::vector<std::string> passwordCalls;
    };
    const std::vector<Case> cases = {
        {"saver /x", RunMode::None, {}},
        {"saver //s", RunMode::None, {}},
        {"saver /", RunMode::None, {}},
        {"saver", RunMode::Configure, {}},
        {"saver /c:5678", RunMode::Configure, {}},
        {"\"/opt/my savers/saver\" /a 4321", RunMode::ChangePassword, {"PwdChangePasswordA SCRSAVE 4321 0 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commandLine);
        ScopedConfigHome home;
        FakePasswordModules modules;
        // The module refuses. The ChangePassword row still expects exactly one recorded call, with
        // provider SCRSAVE, window 4321 and two zeros.
        modules.SetAnswer(false);
        testing::internal::CaptureStderr();
        EXPECT_EQ(RunSaverEntry(nullptr, c.commandLine, SW_SHOWNORMAL), 0);
        const std::string said = testing::internal::GetCapturedStderr();
        if (c.mode == RunMode::Configure) {
            EXPECT_EQ(said, "Config dialog: this dialog needs a display; the settings are kept in " + home.File() +
                                "\n");
        }
        EXPECT_EQ(runMode, c.mode);
        EXPECT_EQ(saverSettings, nullptr);
        EXPECT_EQ(saverWindow, nullptr);
        EXPECT_EQ(modules.Calls(), c.passwordCalls);
    }
}

}  // namespace
