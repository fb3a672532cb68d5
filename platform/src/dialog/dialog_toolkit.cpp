// The program's side of the dialog module: loads sparse-saver-dialog.so from
// beside the program or its installed place the first time a dialog is shown, and forwards the
// calls of dialog_window.h to it. Until then the process has not loaded GTK.
#include <dlfcn.h>
#include <unistd.h>

#include <string>

#include "dialog/dialog_module.h"
#include "dialog/dialog_window.h"
#include "gdi/icon_resources.h"

namespace {

constexpr DialogHostCalls kHostCalls = {
    DialogControlClicked, DialogKeyCommand, DialogCloseRequested, FindResourceA,
    LoadResource,         LockResource,     SizeofResource,       LoadIconGroupImages,
};

const DialogWindowCalls* windowCalls = nullptr;

// The running program's folder, links resolved, with its slash; empty when
// the kernel does not say.
std::string ProgramFolder() {
    std::string path(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) {
        return {};
    }
    path.resize(static_cast<std::size_t>(length));
    return path.substr(0, path.rfind('/') + 1);
}

// Beside the program in a build folder, in the private library folder once
// installed; a missing module is reported where it was first looked for.
std::string DialogModulePath() {
    const std::string folder = ProgramFolder();
    const std::string beside = folder + kDialogModuleFile;
    const std::string installed = folder + kInstalledDialogModuleFolder + kDialogModuleFile;
    if (access(beside.c_str(), F_OK) != 0 && access(installed.c_str(), F_OK) == 0) return installed;
    return beside;
}

}  // namespace

bool LoadDialogModule(std::string* reason) {
    static std::string failure;  // the first attempt's, for every later call
    if (windowCalls != nullptr || !failure.empty()) {
        *reason = failure;
        return windowCalls != nullptr;
    }
    const std::string path = DialogModulePath();
    // Kept loaded to the end: GTK cannot be unloaded once started.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* error = dlerror();
        failure = error != nullptr ? error : "cannot load " + path;
    } else if (auto entry = reinterpret_cast<DialogModuleEntry>(dlsym(module, kDialogModuleEntry)); entry == nullptr) {
        failure = path + " is not this program's dialog module";
    } else if ((windowCalls = entry(kDialogModuleInterface, &kHostCalls)) == nullptr) {
        failure = path + " belongs to another build of this program";
    }
    *reason = failure;
    return windowCalls != nullptr;
}

bool StartDialogToolkit() { return windowCalls->startToolkit(); }

bool BuildDialogWindow(DialogRecord& dialog, const DialogTemplate& dialogTemplate, const DialogFont& font,
                       unsigned long owner, std::string* reason) {
    return windowCalls->build(dialog, dialogTemplate, font, owner, reason);
}

void RunDialogWindow(DialogRecord& dialog) { windowCalls->run(dialog); }
void DestroyDialogWindow(DialogRecord& dialog) { windowCalls->destroy(dialog); }
void FocusDialogControl(const DialogControl& control) { windowCalls->focus(control); }
bool DialogControlChecked(const DialogControl& control) { return windowCalls->checked(control); }

void SetDialogControlChecked(DialogRecord& dialog, const DialogControl& control, bool checked) {
    windowCalls->setChecked(dialog, control, checked);
}

void ClickDialogControl(const DialogControl& control) { windowCalls->click(control); }
