// The dialog module's side of the boundary: its exported entry, and the few
// calls dialog_window.cpp makes into the program, forwarded to the program's
// own through the table it hands over. Built only into sparse-saver-dialog.so,
// whose other symbols stay hidden, so these never meet the program's.
#include "dialog/dialog_module.h"

#include "dialog/dialog_window.h"
#include "gdi/icon_resources.h"

namespace {

const DialogHostCalls* host = nullptr;

constexpr DialogWindowCalls kWindowCalls = {
    StartDialogToolkit,       BuildDialogWindow,    RunDialogWindow,         DestroyDialogWindow,
    FocusDialogControl,       DialogControlChecked, SetDialogControlChecked, ClickDialogControl,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const DialogWindowCalls* SparseDialogModule(
    int interface, const DialogHostCalls* calls) {
    if (interface != kDialogModuleInterface || calls == nullptr) return nullptr;
    host = calls;
    return &kWindowCalls;
}

void DialogControlClicked(DialogRecord& dialog, const DialogControl& control) { host->controlClicked(dialog, control); }
void DialogKeyCommand(DialogRecord& dialog, int id) { host->keyCommand(dialog, id); }
void DialogCloseRequested(DialogRecord& dialog) { host->closeRequested(dialog); }

HRSRC WINAPI FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) { return host->findResource(module, name, type); }
HGLOBAL WINAPI LoadResource(HMODULE module, HRSRC resource) { return host->loadResource(module, resource); }
LPVOID WINAPI LockResource(HGLOBAL data) { return host->lockResource(data); }
DWORD WINAPI SizeofResource(HMODULE module, HRSRC resource) { return host->sizeofResource(module, resource); }
std::vector<RgbaImage> LoadIconGroupImages(LPCSTR name) { return host->loadIconGroupImages(name); }
