/*
 * Tests the two settings loaders against a registry file written into a temporary configuration
 * home. LoadSystemSaverSettings reads Password Delay and Mouse Threshold from the system Screen
 * Savers key. LoadOwnSettings reads Sound and Resolution from the saver's own key. In the cases
 * shown, a value is kept only when it is exactly four bytes and in range; otherwise the default
 * remains.
 */
#include "shell/settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/scoped_config_home.h"

namespace {

const std::string kSystemKey =
    "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Screen Savers]\n";
const std::string kOwnKey = "[HKEY_CURRENT_USER\\Software\\Qe\\Sparse Saver]\n";

struct Case {
    const char* label;
    std::string file;  // empty: no registry file at all
    LONG passwordDelay;
    LONG mouseThreshold;
    DWORD sound;
};

TEST(Settings, LoadersReadTheRegistryOrKeepTheDefaults) {
    // The defaults are a 15 s delay, a 50 pixel threshold and sound 1. The value's type is
    // ignored: hex 1e,00,00,00 reads little-endian as 30, and "abc" with its terminating zero is
    // four bytes, 0x00636261. The delay limit is 4294967 s, which is 4294967000 ms and just under
    // 2^32. 4294968 s would be 4294968000 ms, so it is dropped.
    const std::vector<Case> cases = {
        {"no file", "", 15, 50, 1},
        {"keys without values", "REGEDIT4\n" + kSystemKey + kOwnKey, 15, 50, 1},
        {"all set",
         "REGEDIT4\n" + kSystemKey + "\"Password Delay\"=dword:00000000\n\"Mouse Threshold\"=dword:00000005\n" +
             kOwnKey + "\"Sound\"=dword:00000000\n",
         0, 5, 0},
        {"sound is any non-zero number", "REGEDIT4\n" + kOwnKey + "\"Sound\"=dword:00000002\n", 15, 50, 2},
        {"type is not examined",
         "REGEDIT4\n" + kSystemKey + "\"Password Delay\"=hex:1e,00,00,00\n\"Mouse Threshold\"=\"abc\"\n", 30,
         0x00636261, 1},
        {"values shorter than four bytes",
         "REGEDIT4\n" + kSystemKey + "\"Password Delay\"=hex:05\n\"Mouse Threshold\"=hex(4):05,00\n" + kOwnKey +
             "\"Sound\"=hex:00\n",
         15, 50, 1},
        {"values longer than four bytes",
         "REGEDIT4\n" + kSystemKey + "\"Password Delay\"=hex:05,00,00,00,00\n" + kOwnKey +
             "\"Sound\"=hex:00,00,00,00,00,00,00,00\n",
         15, 50, 1},
        {"negative numbers",
         "REGEDIT4\n" + kSystemKey + "\"Password Delay\"=dword:ffffffff\n\"Mouse Threshold\"=dword:fffffffb\n",
         15, 50, 1},
        {"longest delay that fits in 32-bit milliseconds",
         "REGEDIT4\n" + kSystemKey + "\"Password Delay\"=dword:00418937\n", 4294967, 50, 1},
        {"longer delay", "REGEDIT4\n" + kSystemKey + "\"Password Delay\"=dword:00418938\n", 15, 50, 1},
        {"malformed file", "REGEDIT4\n" + kOwnKey + "Sound=0\n", 15, 50, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh configuration home for each case, so no case sees another case's file.
        ScopedConfigHome home;
        if (!c.file.empty()) {
            home.WriteFile(c.file);
        }
        SaverSettings settings;
        // Set beforehand so the check below proves that loading clears it.
        settings.inPasswordCheck = TRUE;
        LoadSystemSaverSettings(&settings);
        LoadOwnSettings(&settings);
        EXPECT_EQ(settings.passwordDelay, c.passwordDelay);
        EXPECT_EQ(settings.mouseThreshold, c.mouseThreshold);
        EXPECT_EQ(settings.sound, c.sound);
        EXPECT_FALSE(settings.inPasswordCheck);
    }
}

// Resolution is taken only from a four-byte value equal to 1 or 2. 0x102 is not cut down to its
// low byte, a single byte is too short, and a string is not read. The Sound line shows that the
// rest of the key is still read.
TEST(Settings, ResolutionIsAutoUnlessOneOrTwo) {
    struct ResolutionCase {
        const char* value;  // null: no value
        Resolution resolution;
    };
    const std::vector<ResolutionCase> cases = {
        {nullptr, Resolution::Auto},
        {"dword:00000000", Resolution::Auto},
        {"dword:00000001", Resolution::Original},
        {"dword:00000002", Resolution::Native},
        {"dword:00000003", Resolution::Auto},
        {"dword:ffffffff", Resolution::Auto},
        {"dword:00000102", Resolution::Auto},
        {"hex:02,00,00,00", Resolution::Native},
        {"hex:02", Resolution::Auto},
        {"\"native\"", Resolution::Auto},
    };
    for (const ResolutionCase& c : cases) {
        SCOPED_TRACE(c.value == nullptr ? "none" : c.value);
        ScopedConfigHome home;
        std::string file = "REGEDIT4\n" + kOwnKey + "\"Sound\"=dword:00000000\n";
        if (c.value != nullptr) file += std::string("\"Resolution\"=") + c.value + "\n";
        home.WriteFile(file);
        SaverSettings settings;
        // Starting from Native shows that any other value resets the setting to Auto instead of
        // leaving the earlier choice.
        settings.resolution = Resolution::Native;
        LoadOwnSettings(&settings);
        EXPECT_EQ(settings.resolution, c.resolution);
        // Sound is read from the same key in every case, whatever Resolution holds.
        EXPECT_EQ(settings.sound, 0u);
    }
}

// Both loaders must accept a null record; the test passes if nothing crashes.
TEST(Settings, LoadersAcceptNoRecord) {
    ScopedConfigHome home;
    LoadSystemSaverSettings(nullptr);
    LoadOwnSettings(nullptr);
}

}  // namespace
