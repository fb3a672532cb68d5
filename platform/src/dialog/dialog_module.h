// The dialog window's code lives in a module of its own, sparse-saver-dialog.so
// beside the program, loaded the first time a dialog is shown: only then does
// the process load GTK. The two sides meet through two tables of calls.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "dialog/dialog_font.h"
#include "dialog/dialog_record.h"
#include "dialog/dialog_template.h"
#include "gdi/dib_image.h"

// The module's file, in the program's folder.
inline constexpr const char* kDialogModuleFile = "sparse-saver-dialog.so";
// Where an installed program finds it, from the program's folder: a private
// library folder, since a shared object has no place among the programs.
inline constexpr const char* kInstalledDialogModuleFolder = "../lib/sparse-saver/";
// The one symbol the module exports.
inline constexpr const char* kDialogModuleEntry = "SparseDialogModule";
// Raised whenever a table below or a record that crosses (DialogRecord,
// DialogTemplate, DialogFont, RgbaImage) changes, so that a module of another
// build is refused rather than misread.
inline constexpr int kDialogModuleInterface = 1;

// What the module calls back: the dialog manager's side and the program's
// resources, which live in the executable.
struct DialogHostCalls {
    void (*controlClicked)(DialogRecord& dialog, const DialogControl& control);
    void (*keyCommand)(DialogRecord& dialog, int id);
    void (*closeRequested)(DialogRecord& dialog);
    HRSRC (*findResource)(HMODULE module, LPCSTR name, LPCSTR type);
    HGLOBAL (*loadResource)(HMODULE module, HRSRC resource);
    LPVOID (*lockResource)(HGLOBAL data);
    DWORD (*sizeofResource)(HMODULE module, HRSRC resource);
    std::vector<RgbaImage> (*loadIconGroupImages)(LPCSTR name);
};

// What the module offers: the functions dialog_window.h declares.
struct DialogWindowCalls {
    bool (*startToolkit)();
    bool (*build)(DialogRecord& dialog, const DialogTemplate& dialogTemplate, const DialogFont& font,
                  unsigned long owner, std::string* reason);
    void (*run)(DialogRecord& dialog);
    void (*destroy)(DialogRecord& dialog);
    void (*focus)(const DialogControl& control);
    bool (*checked)(const DialogControl& control);
    void (*setChecked)(DialogRecord& dialog, const DialogControl& control, bool checked);
    void (*click)(const DialogControl& control);
};

// The module's entry: its calls, or null when interface differs from its own.
// host must outlive the module.
using DialogModuleEntry = const DialogWindowCalls* (*)(int interface, const DialogHostCalls* host);
