#include "settings.h"

#include <cstring>

RunMode runMode = RunMode::None;
HINSTANCE moduleInstance = nullptr;
SaverSettings* saverSettings = nullptr;
DisplayMode SavedDisplayMode = {0, 0, 0, 0};

namespace {

constexpr const char* kSystemSaverKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Screen Savers";
constexpr const char* kOwnKey = kOwnSettingsKey;

constexpr LONG kDefaultPasswordDelaySeconds = 15;
constexpr LONG kDefaultMouseThresholdPixels = 50;
constexpr DWORD kDefaultSound = 1;
// The window procedure compares the delay in 32-bit milliseconds; a longer
// one would wrap to a short delay.
constexpr LONG kMaxPasswordDelaySeconds = static_cast<LONG>(0xFFFFFFFFu / 1000u);

// The value's four bytes as a 32-bit number. A value that is not exactly
// four bytes long counts as not set: a shorter one would fill only part of
// the number.
bool QueryFourByteValue(HKEY key, const char* name, DWORD& number) {
    BYTE bytes[sizeof(DWORD)] = {};
    DWORD size = sizeof bytes;
    if (RegQueryValueExA(key, name, nullptr, nullptr, bytes, &size) != ERROR_SUCCESS || size != sizeof bytes) {
        return false;
    }
    std::memcpy(&number, bytes, sizeof number);
    return true;
}

// A negative delay would read as weeks without a password once the window
// procedure takes it unsigned; a negative threshold would end the saver on
// the smallest mouse message. Both keep the default.
bool IsSensiblePasswordDelay(LONG seconds) { return seconds >= 0 && seconds <= kMaxPasswordDelaySeconds; }

bool IsSensibleMouseThreshold(LONG pixels) { return pixels >= 0; }

}  // namespace

void LoadSystemSaverSettings(SaverSettings* settings) {
    if (settings == nullptr) {
        return;
    }
    settings->passwordDelay = kDefaultPasswordDelaySeconds;
    settings->mouseThreshold = kDefaultMouseThresholdPixels;
    settings->inPasswordCheck = FALSE;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kSystemSaverKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) {
        return;
    }
    DWORD number = 0;
    if (QueryFourByteValue(key, "Password Delay", number) && IsSensiblePasswordDelay(static_cast<LONG>(number))) {
        settings->passwordDelay = static_cast<LONG>(number);
    }
    if (QueryFourByteValue(key, "Mouse Threshold", number) && IsSensibleMouseThreshold(static_cast<LONG>(number))) {
        settings->mouseThreshold = static_cast<LONG>(number);
    }
    RegCloseKey(key);
}

Resolution ResolutionFromNumber(DWORD number) {
    switch (number) {
        case DWORD(Resolution::Original):
            return Resolution::Original;
        case DWORD(Resolution::Native):
            return Resolution::Native;
        default:
            return Resolution::Auto;
    }
}

void LoadOwnSettings(SaverSettings* settings) {
    if (settings == nullptr) {
        return;
    }
    settings->sound = kDefaultSound;
    settings->resolution = Resolution::Auto;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kOwnKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) {
        return;
    }
    DWORD number = 0;
    if (QueryFourByteValue(key, kSoundValueName, number)) {
        settings->sound = number;
    }
    if (QueryFourByteValue(key, kResolutionValueName, number)) {
        settings->resolution = ResolutionFromNumber(number);
    }
    RegCloseKey(key);
}
