// The configuration dialog (dialog 104): the "Sound" check box, stored in
// the saver's own registry key when the dialog is closed with OK.
#pragma once

#include <windows.h>

#include "settings.h"

inline constexpr WORD kConfigDialogId = 104;
inline constexpr int kSoundCheckBoxId = 1000;

// Writes `sound` as "Sound" under the saver's key, creating the key when
// needed. A failure stores nothing and prints one line saying why.
void SaveOwnSettings(const SaverSettings* settings);

INT_PTR CALLBACK ConfigDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
