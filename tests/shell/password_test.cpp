/*
 * Tests VerifySaverPassword and ChangeSaverPassword against the fake password modules. Each test
 * builds a FakePasswordModules, which reports the Windows 9x platform and points module loading at
 * a chosen folder. It then sets the answer if needed, calls the function under test and compares
 * the fake's call log, one line per call. The log writes the window handle as a number, so a
 * handle shows up in it as digits such as 777.
 */
#include "shell/password.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/fake_password/fake_password_control.h"

namespace {

// The handle is no real window; it only has to appear in the log as 777.
const HWND kWindow = reinterpret_cast<HWND>(static_cast<LONG_PTR>(777));

TEST(VerifySaverPassword, NtPlatformClosesWithoutAsking) {
    FakePasswordModules modules;
    // Overrides the 9x platform the constructor just reported; the fake's destructor sets NT again
    // anyway.
    SetReportedPlatformIdForTesting(VER_PLATFORM_WIN32_NT);
    EXPECT_TRUE(VerifySaverPassword(kWindow));
    EXPECT_TRUE(modules.Calls().empty());
}

TEST(VerifySaverPassword, AsksThePasswordModuleElsewhere) {
    struct Case {
        const char* label;
        FakePasswordModules::Modules modules;
        bool accept;
        bool verified;
        bool asked;
    };
    // A module without the function, or no module at all, is expected to count as verified and to
    // leave the log empty.
    const std::vector<Case> cases = {
        {"accepted", FakePasswordModules::Modules::WithFunctions, true, true, true},
        {"refused", FakePasswordModules::Modules::WithFunctions, false, false, true},
        {"no function counts as verified", FakePasswordModules::Modules::WithoutFunctions, false, true, false},
        {"no module counts as verified", FakePasswordModules::Modules::Missing, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh fake for each case, so the log starts empty and the answer is reset to refuse
        // before SetAnswer.
        FakePasswordModules modules(c.modules);
        modules.SetAnswer(c.accept);
        EXPECT_EQ(VerifySaverPassword(kWindow), c.verified);
        const std::vector<std::string> expected =
            c.asked ? std::vector<std::string>{"VerifyScreenSavePwd 777"} : std::vector<std::string>{};
        EXPECT_EQ(modules.Calls(), expected);
    }
}

TEST(ChangeSaverPassword, CallsTheProviderWithTheParent) {
    {
        FakePasswordModules modules;
        ChangeSaverPassword(reinterpret_cast<HWND>(static_cast<LONG_PTR>(4321)));
        // The line carries the provider name SCRSAVE and the parent handle 4321, followed by the
        // two zeros the fake logs.
        EXPECT_EQ(modules.Calls(), std::vector<std::string>{"PwdChangePasswordA SCRSAVE 4321 0 0"});
    }
    // The change runs whatever the platform says.
    {
        FakePasswordModules modules;
        SetReportedPlatformIdForTesting(VER_PLATFORM_WIN32_NT);
        ChangeSaverPassword(nullptr);
        EXPECT_EQ(modules.Calls(), std::vector<std::string>{"PwdChangePasswordA SCRSAVE 0 0 0"});
    }
    // Without the function or the module, the change reaches nothing that writes to the log.
    for (const auto kind : {FakePasswordModules::Modules::WithoutFunctions, FakePasswordModules::Modules::Missing}) {
        FakePasswordModules modules(kind);
        ChangeSaverPassword(kWindow);
        EXPECT_TRUE(modules.Calls().empty());
    }
}

}  // namespace
