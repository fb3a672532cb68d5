/*
 * Keeps the configuration dialog's check box and the stored "Sound" value in step.
 * ConfigDialogProc shows the current saverSettings value when the dialog opens. On OK it writes
 * the box back into saverSettings and has SaveOwnSettings store it under the saver's registry key.
 * Cancel leaves both unchanged.
 */
#include "config_dialog.h"

#include <cstdio>

namespace {

// Three registry statuses have a sentence. Any other status gives null, and ReportNotSaved prints
// the bare code instead.
const char* WhyNotSaved(LSTATUS status) {
    switch (status) {
    case ERROR_BADDB:
        return "the settings file cannot be parsed, so it is left as it is";
    case ERROR_ACCESS_DENIED:
        return "the settings file cannot be read or written";
    case ERROR_DISK_FULL:
        return "the disk is full";
    default:
        return nullptr;
    }
}

void ReportNotSaved(LSTATUS status) {
    if (const char* why = WhyNotSaved(status)) {
        std::fprintf(stderr, "\"Sound\" not saved: %s\n", why);
    } else {
        std::fprintf(stderr, "\"Sound\" not saved: registry error %ld\n", static_cast<long>(status));
    }
}

}  // namespace

void SaveOwnSettings(const SaverSettings* settings) {
    if (settings == nullptr) {
        return;
    }
    HKEY key = nullptr;
    // Opens the key, creating it when absent. A failure here is reported, and the function returns
    // before anything is written.
    const LSTATUS created = RegCreateKeyExA(HKEY_CURRENT_USER, kOwnSettingsKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                            KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (created != ERROR_SUCCESS) {
        ReportNotSaved(created);
        return;
    }
    const DWORD sound = settings->sound;
    const LSTATUS written =
        RegSetValueExA(key, kSoundValueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&sound), sizeof sound);
    if (written != ERROR_SUCCESS) {
        ReportNotSaved(written);
    }
    // The key is closed whether or not the write succeeded.
    RegCloseKey(key);
}

INT_PTR CALLBACK ConfigDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM /*lParam*/) {
    switch (message) {
    case WM_INITDIALOG:
        // Any non-zero "Sound" plays the music, so any shows as checked.
        CheckDlgButton(dialog, kSoundCheckBoxId,
                       saverSettings != nullptr && saverSettings->sound != 0 ? BST_CHECKED : BST_UNCHECKED);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            if (saverSettings != nullptr) {
                // The stored value is normalised: a non-zero value such as 5 shows as checked and
                // comes back as 1 once OK is pressed.
                saverSettings->sound = IsDlgButtonChecked(dialog, kSoundCheckBoxId) == BST_CHECKED ? 1 : 0;
                SaveOwnSettings(saverSettings);
            }
            EndDialog(dialog, IDOK);
            return FALSE;
        case IDCANCEL:
            EndDialog(dialog, IDCANCEL);
            return FALSE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}
