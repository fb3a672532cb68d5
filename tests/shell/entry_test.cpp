#include "shell/entry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/scoped_config_home.h"
#include "shell/fake_password/fake_password_control.h"
#include "shell/saver_window.h"
#include "shell/settings.h"

namespace {

// Modes that never open the saver window: each returns 0 after the exit step
// and leaves no settings record behind.
TEST(RunSaverEntry, ModesWithoutAWindowReturnZero) {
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
        modules.SetAnswer(false);
        EXPECT_EQ(RunSaverEntry(nullptr, c.commandLine, SW_SHOWNORMAL), 0);
        EXPECT_EQ(runMode, c.mode);
        EXPECT_EQ(saverSettings, nullptr);
        EXPECT_EQ(saverWindow, nullptr);
        EXPECT_EQ(modules.Calls(), c.passwordCalls);
    }
}

}  // namespace
