// The configuration dialog of the built saver on the test's X display,
// driven with real input from xdotool; what it stores is read back from the
// registry file.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/src/dialog/dialog_font.h"
#include "saver_process.h"
#include "x_display.h"

// Leak checks of sanitizer builds: the test asks fontconfig for the dialog
// font, and fontconfig keeps its caches to the end. Weak, so that the
// platform's own list wins wherever it is linked in.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

using namespace std::chrono_literals;

constexpr const char* kTitle = "Config dialog";
// Dialog 104 and its controls, dialog units.
constexpr int kDialogWidth = 187;
constexpr int kDialogHeight = 124;
// A control's rectangle in dialog units, turned into pixels with the measured base units before
// Click aims at it.
struct UnitRect {
    int x, y, cx, cy;
};
// These must match the dialog's layout, or the clicks land beside the controls.
constexpr UnitRect kOkButton = {130, 79, 50, 14};
constexpr UnitRect kCancelButton = {130, 100, 50, 14};
constexpr UnitRect kSoundBox = {7, 78, 37, 10};

// The saver's own key; a file created from nothing holds it right after the header.
const std::string kOwnKey = "[HKEY_CURRENT_USER\\Software\\Qe\\Sparse Saver]\n";
// Foreign content around the saver's key: every expected result is built from this text, so the
// cases also check that the comment, the other key and the Other value survive a save unchanged,
// with Sound last.
const std::string kOtherKeys =
    "REGEDIT4\n\n; a comment that stays\n"
    "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Screen Savers]\n"
    "\"Mouse Threshold\"=dword:00000032\n\n" +
    kOwnKey + "\"Other\"=\"kept\"\n";

// Gives an eight-digit dword only for 0 to 9: 1 yields "Sound"=dword:00000001.
std::string SettingsWithSound(int sound) {
    return kOtherKeys + "\"Sound\"=dword:0000000" + std::to_string(sound) + "\n";
}

// Measures the font the template names, MS Sans Serif 8, so expected pixel sizes come from
// measured base units; the failure reason is not looked at.
DialogBaseUnits TemplateBaseUnits() {
    DialogFont font;
    std::string reason;
    MeasureDialogFont("MS Sans Serif", 8, 0, false, &font, &reason);
    return font.baseUnits;
}

class ConfigDialogTest : public ::testing::Test {
protected:
    // Skips before anything is created when there is no display or xdotool, which leaves
    // configHome empty for TearDown.
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr || !RunCommand("command -v xdotool >/dev/null")) {
            GTEST_SKIP() << "needs an X display and xdotool";
        }
        ASSERT_TRUE(x.Open());
        // mkdtemp replaces the X's in place, so pattern then holds the new folder's path.
        char pattern[] = "/tmp/sparse-dialog-e2e-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        configHome = pattern;
        units = TemplateBaseUnits();
    }

    void TearDown() override {
        if (!configHome.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(configHome, ignored);
        }
    }

    // Environment points XDG_CONFIG_HOME at configHome, so this is where the saver's settings
    // land; the no-display test expects the same layout.
    std::string SettingsFile() const { return configHome + "/sparse-saver/registry.reg"; }

    void WriteSettings(const std::string& text) const {
        std::filesystem::create_directories(configHome + "/sparse-saver");
        std::ofstream(SettingsFile(), std::ios::binary) << text;
    }

    // Nothing when there is no file.
    std::optional<std::string> ReadSettings() const {
        std::ifstream file(SettingsFile(), std::ios::binary);
        if (!file) {
            return std::nullopt;
        }
        // The extra parentheses keep this from parsing as a function declaration.
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    }

    std::vector<std::string> Environment() const { return {"XDG_CONFIG_HOME=" + configHome}; }

    // The dialog once it is up, with the keyboard.
    XWindowId WaitForDialog() {
        // Returns 0 after 30 s without the window; EXPECT, since ASSERT cannot be used in a
        // function that returns a value, so callers assert on the result.
        const XWindowId dialog = x.WaitForNamedWindow(kTitle, 30s);
        EXPECT_NE(dialog, 0u);
        if (dialog != 0) {
            x.Focus(dialog);
            std::this_thread::sleep_for(300ms);  // lets GTK see the focus arrive
        }
        return dialog;
    }

    void Click(XWindowId dialog, UnitRect control) {
        WindowGeometry geometry = {};
        ASSERT_TRUE(x.Geometry(dialog, &geometry));
        // The pixel rectangle is relative to the dialog's origin, which Geometry supplies.
        const PixelRect rect = DialogRectToPixels(units, control.x, control.y, control.cx, control.cy);
        // Near the left end, where a check box has its box.
        const int px = geometry.x + rect.x + std::min(rect.width / 2, 6);
        const int py = geometry.y + rect.y + rect.height / 2;
        ASSERT_TRUE(RunCommand("xdotool mousemove " + std::to_string(px) + " " + std::to_string(py) +
                               " click 1"));
        // Gives the dialog time to handle the click before the next click or key.
        std::this_thread::sleep_for(200ms);
    }

    XDisplayConnection x;
    std::string configHome;
    // Replaced by the measured units in SetUp.
    DialogBaseUnits units = kClassicDialogBaseUnits;
};

TEST_F(ConfigDialogTest, AppearsWithItsTitleAndTheTemplatesSizeCentredOnTheScreen) {
    SaverProcess saver({"/c"}, Environment());
    const XWindowId dialog = WaitForDialog();
    ASSERT_NE(dialog, 0u);
    WindowGeometry geometry = {};
    ASSERT_TRUE(x.Geometry(dialog, &geometry));
    // The template's 187 × 124 units, converted with the measured base units, must give the
    // window's exact size.
    EXPECT_EQ(geometry.width, HorizontalDialogUnitsToPixels(units, kDialogWidth));
    EXPECT_EQ(geometry.height, VerticalDialogUnitsToPixels(units, kDialogHeight));
    // No window manager here, so no window had the focus to own the dialog.
    EXPECT_EQ(x.TransientFor(dialog), 0u);
    // Centres match within one pixel, since halving odd sizes rounds down.
    EXPECT_NEAR(geometry.x + geometry.width / 2, x.ScreenWidth() / 2, 1);
    EXPECT_NEAR(geometry.y + geometry.height / 2, x.ScreenHeight() / 2, 1);
    ASSERT_TRUE(RunCommand("xdotool key Escape"));
    EXPECT_EQ(saver.WaitForExit(20s), 0);
}

// Keys: the case's own key presses end the dialog.
enum class Finish { EnterKey, OkButton, CancelButton, EscapeKey, CloseButton, Keys };

// Each case starts from its own settings state, may click the box, ends the dialog one way and
// compares the whole file, or its absence.
TEST_F(ConfigDialogTest, TheBoxShowsTheSettingAndOnlyOkStoresIt) {
    struct Case {
        const char* label;
        std::optional<int> soundBefore;  // nothing: no settings file at all
        bool clickBox;
        Finish finish;
        std::optional<std::string> after;  // nothing: no file
        const char* keys = nullptr;        // for xdotool key
    };
    // What OK writes when no file existed: the header and the saver's key with Sound on, as the
    // box starts checked.
    const std::string created = "REGEDIT4\n\n" + kOwnKey + "\"Sound\"=dword:00000001\n\n";
    const std::vector<Case> cases = {
        // No value shows the box checked; Enter presses OK, which creates the folder and the file.
        {"missing, Enter", std::nullopt, false, Finish::EnterKey, created},
        // 0 shows it unchecked, so a click checks it; 1 the other way round.
        {"0, click, OK", 0, true, Finish::OkButton, SettingsWithSound(1)},
        {"1, click, OK", 1, true, Finish::OkButton, SettingsWithSound(0)},
        {"1, click, Enter", 1, true, Finish::EnterKey, SettingsWithSound(0)},
        {"1, click, Cancel", 1, true, Finish::CancelButton, SettingsWithSound(1)},
        {"1, click, Escape", 1, true, Finish::EscapeKey, SettingsWithSound(1)},
        {"1, click, close button", 1, true, Finish::CloseButton, SettingsWithSound(1)},
        {"missing, click, Cancel", std::nullopt, true, Finish::CancelButton, std::nullopt},
        // The focus starts on OK and Tab follows the template: Cancel, then the box.
        {"1, Tab to the box, Space, Enter", 1, false, Finish::Keys, SettingsWithSound(0), "Tab Tab space Return"},
        {"1, Tab to the box, Space, Tab round to OK, Space", 1, false, Finish::Keys, SettingsWithSound(0),
         "Tab Tab space Tab space"},
        // Enter presses a focused push button rather than the default one.
        {"1, Tab to the box, Space, Shift+Tab to Cancel, Enter", 1, false, Finish::Keys, SettingsWithSound(1),
         "Tab Tab space shift+Tab Return"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Clears the previous case's file so that the missing-file cases start with none.
        std::filesystem::remove_all(configHome + "/sparse-saver");
        if (c.soundBefore) {
            WriteSettings(SettingsWithSound(*c.soundBefore));
        }
        SaverProcess saver({"/c"}, Environment());
        const XWindowId dialog = WaitForDialog();
        ASSERT_NE(dialog, 0u);
        if (c.clickBox) {
            Click(dialog, kSoundBox);
        }
        switch (c.finish) {
        case Finish::EnterKey:
            ASSERT_TRUE(RunCommand("xdotool key Return"));
            break;
        case Finish::OkButton:
            Click(dialog, kOkButton);
            break;
        case Finish::CancelButton:
            Click(dialog, kCancelButton);
            break;
        case Finish::EscapeKey:
            ASSERT_TRUE(RunCommand("xdotool key Escape"));
            break;
        case Finish::CloseButton:
            x.RequestClose(dialog);
            break;
        case Finish::Keys:
            // 50 ms between keys, so each reaches the dialog before the next.
            ASSERT_TRUE(RunCommand(std::string("xdotool key --delay 50 ") + c.keys));
            break;
        }
        // Every way of ending, Cancel and Escape included, exits with code 0.
        EXPECT_EQ(saver.WaitForExit(20s), 0);
        // nullopt equals only a missing file; otherwise the text must match byte for byte.
        EXPECT_EQ(ReadSettings(), c.after);
    }
}

// SDL's disk audio driver writes the sound to a file: the first run must produce one, and after
// the dialog turns Sound off the second run must not create it at all.
TEST_F(ConfigDialogTest, SoundSwitchedOffInTheDialogSilencesTheNextStart) {
    const std::string audioFile = configHome + "/audio.raw";
    auto runSaverBriefly = [&] {
        std::vector<std::string> environment = Environment();
        environment.push_back("SDL_AUDIODRIVER=disk");
        environment.push_back("SDL_DISKAUDIOFILE=" + audioFile);
        SaverProcess saver({"/s"}, environment);
        // Waiting for the saver's window makes the 5 s count from when it is up.
        ASSERT_NE(x.WaitForNamedWindow("SaverWindow", 30s), 0u);
        std::this_thread::sleep_for(5s);  // the sound starts well within this
        // The saver is ended with SIGTERM and must still exit with code 0.
        saver.Signal(SIGTERM);
        EXPECT_EQ(saver.WaitForExit(20s), 0);
    };
    runSaverBriefly();
    ASSERT_TRUE(std::filesystem::exists(audioFile));
    EXPECT_GT(std::filesystem::file_size(audioFile), 0u);
    // Removed so that the check after the second run sees only new output.
    std::filesystem::remove(audioFile);

    {
        SaverProcess dialogRun({"/c"}, Environment());
        const XWindowId dialog = WaitForDialog();
        ASSERT_NE(dialog, 0u);
        // This click turns Sound off, as the stored value checked below confirms.
        Click(dialog, kSoundBox);
        Click(dialog, kOkButton);
        EXPECT_EQ(dialogRun.WaitForExit(20s), 0);
    }
    const auto settings = ReadSettings();
    ASSERT_TRUE(settings.has_value());
    EXPECT_NE(settings->find("\"Sound\"=dword:00000000"), std::string::npos) << *settings;

    runSaverBriefly();
    EXPECT_FALSE(std::filesystem::exists(audioFile));
}

// A window number after /c names the owner: the dialog must be transient for it and centred over
// it rather than the screen.
TEST_F(ConfigDialogTest, AWindowNumberMakesTheDialogTransientForThatWindowAndCentredOverIt) {
    constexpr int kOwnerWidth = 500;
    constexpr int kOwnerHeight = 400;
    const XWindowId owner = x.CreateWindow(kOwnerWidth, kOwnerHeight);
    WindowGeometry ownerGeometry = {};
    ASSERT_TRUE(x.Geometry(owner, &ownerGeometry));
    // The owner's X window ID goes in as a decimal argument.
    SaverProcess saver({"/c", std::to_string(owner)}, Environment());
    const XWindowId dialog = WaitForDialog();
    ASSERT_NE(dialog, 0u);
    EXPECT_EQ(x.TransientFor(dialog), owner);
    WindowGeometry geometry = {};
    ASSERT_TRUE(x.Geometry(dialog, &geometry));
    EXPECT_NEAR(geometry.x + geometry.width / 2, ownerGeometry.x + kOwnerWidth / 2, 1);
    EXPECT_NEAR(geometry.y + geometry.height / 2, ownerGeometry.y + kOwnerHeight / 2, 1);
    ASSERT_TRUE(RunCommand("xdotool key Escape"));
    EXPECT_EQ(saver.WaitForExit(20s), 0);
    x.DestroyWindow(owner);
}

// With DISPLAY and WAYLAND_DISPLAY empty, /c prints the settings path built from XDG_CONFIG_HOME
// and still exits with 0.
TEST(ConfigDialogWithoutADisplay, SaysWhereTheSettingsAreAndEndsWithCodeZero) {
    SaverProcess saver({"/c"}, {"DISPLAY=", "WAYLAND_DISPLAY=", "XDG_CONFIG_HOME=/tmp/sparse-nowhere"}, true);
    EXPECT_EQ(saver.WaitForExit(20s), 0);
    EXPECT_EQ(saver.ErrorOutput(), "Config dialog: this dialog needs a display; the settings are kept in "
                                   "/tmp/sparse-nowhere/sparse-saver/registry.reg\n");
}

// What the dynamic loader would load for a program or a module, without
// running it.
std::string LoadedLibraries(const std::string& file) {
    std::string listed;
    // Empty output when ldd cannot be started; the path is put in single quotes for the shell.
    if (FILE* pipe = popen(("ldd '" + file + "'").c_str(), "r")) {
        char chunk[4096];
        // Reads the whole listing in 4096-byte pieces until fread returns 0.
        for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) listed.append(chunk, got);
        pclose(pipe);
    }
    return listed;
}

// The toolkit must appear only in the dialog module's dependencies, never in the saver's own.
TEST(ConfigDialogModule, TheSaverLoadsNoToolkitUntilADialogIsShown) {
    const std::string saver = LoadedLibraries(SPARSE_SAVER_PATH);
    // libc must be listed, which shows ldd really read the program, so the absence checks below
    // mean something.
    ASSERT_NE(saver.find("libc.so"), std::string::npos) << saver;
    const std::string module = LoadedLibraries(std::string(SPARSE_BUILD_DIR) + "/sparse-saver-dialog.so");
    for (const char* library : {"libgtk-3", "libgdk-3", "libglib-2.0", "libpango"}) {
        EXPECT_EQ(saver.find(library), std::string::npos) << library << " in\n" << saver;
    }
    EXPECT_NE(module.find("libgtk-3"), std::string::npos) << module;
}

// The saver copied alone, with no dialog module beside it, must report the missing module on one
// line and exit with 0.
TEST(ConfigDialogModule, WithoutItTheDialogSaysSoOnOneLineAndEndsWithCodeZero) {
    if (std::getenv("DISPLAY") == nullptr) {
        GTEST_SKIP() << "needs an X display";
    }
    char pattern[] = "/tmp/sparse-dialog-alone-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    // Only the program is copied, so the module path it reports lies inside this folder.
    std::filesystem::copy_file(SPARSE_SAVER_PATH, folder + "/sparse-saver");
    // The message goes to standard error, which is redirected into a file in the folder.
    const std::string command = "XDG_CONFIG_HOME='" + folder + "' SPARSE_SAVER_MESSAGE_BOX=stderr '" + folder +
                                "/sparse-saver' /c 2>'" + folder + "/errors'";
    EXPECT_TRUE(RunCommand(command));  // exit code 0
    std::ifstream file(folder + "/errors");
    const std::string errors((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // rfind from position 0 is a starts-with test: the message must begin with this prefix and
    // path.
    EXPECT_EQ(errors.rfind("Config dialog: cannot be shown: " + folder + "/sparse-saver-dialog.so", 0), 0u) << errors;
    // The first newline is the last character, so the message is exactly one line.
    EXPECT_EQ(errors.find('\n'), errors.size() - 1) << errors;
    // A dialog that cannot be shown stores no settings.
    EXPECT_FALSE(std::filesystem::exists(folder + "/sparse-saver/registry.reg"));
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

}  // namespace
