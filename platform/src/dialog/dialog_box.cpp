// Modal dialog boxes from dialog templates: the Win32 calls, the messages
// the dialog procedure receives, and the dialog manager's keyboard rules.
// The window itself is GTK's (dialog_window.cpp), in a module of its own
// loaded when the first dialog is shown (dialog_toolkit.cpp).
#include <windows.h>

#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <strings.h>

#include "dialog/dialog_font.h"
#include "dialog/dialog_record.h"
#include "dialog/dialog_template.h"
#include "dialog/dialog_window.h"
#include "registry/registry_location.h"

namespace {

// Above the window handles (window_system.h), which count up from 2^32.
constexpr std::uintptr_t kDialogHandleBase = std::uintptr_t{1} << 40;
// X11 resource ids have 29 bits; a larger number cannot name an owner.
constexpr std::uintptr_t kMaxX11Window = 0x1FFFFFFF;
constexpr DWORD kResourceNameNotFound = 1814;  // ERROR_RESOURCE_NAME_NOT_FOUND

// Records here live on DialogBoxParamA's stack: each is added just before its dialog runs and
// erased after its window is destroyed, so a handle is found only while its dialog is open.
std::vector<DialogRecord*> openDialogs;  // innermost last
// Counts handles for dialogs and controls alike and never goes down, so a closed dialog's handle
// is not given out again.
std::uintptr_t handlesGiven = 0;

HWND NewHandle() { return reinterpret_cast<HWND>(kDialogHandleBase + ++handlesGiven); }

DialogRecord* FindDialog(HWND handle) {
    for (DialogRecord* dialog : openDialogs) {
        if (dialog->handle == handle) {
            return dialog;
        }
    }
    return nullptr;
}

INT_PTR Deliver(DialogRecord& dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    return dialog.procedure(dialog.handle, message, wParam, lParam);
}

// The id goes in wParam's low word and the notification in its high word; lParam is 0 when no
// control has that id, as for IDCANCEL in a template without a Cancel button.
void SendCommand(DialogRecord& dialog, int id, WORD notification) {
    const DialogControl* control = FindDialogControl(dialog, id);
    const LPARAM from = control != nullptr ? reinterpret_cast<LPARAM>(control->handle) : 0;
    Deliver(dialog, WM_COMMAND, MAKEWPARAM(id, notification), from);
}

// A template names a class by a predefined atom or by text; text is compared case-insensitively,
// so "BUTTON" also matches.
bool IsClass(const TemplateName& name, WORD atom, const char* className) {
    if (name.isOrdinal) {
        return name.ordinal == atom;
    }
    return strcasecmp(name.text.c_str(), className) == 0;
}

// Only push buttons, two-state check boxes, static text and static bitmaps map to a kind; any
// other style or class fails the whole dialog.
bool ControlKindOf(const DialogItem& item, ControlKind* kind) {
    if (IsClass(item.windowClass, kButtonClassAtom, "Button")) {
        switch (item.style & BS_TYPEMASK) {
        case BS_PUSHBUTTON:
        case BS_DEFPUSHBUTTON:
            *kind = ControlKind::PushButton;
            return true;
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
            *kind = ControlKind::CheckBox;
            return true;
        default:
            return false;
        }
    }
    if (IsClass(item.windowClass, kStaticClassAtom, "Static")) {
        switch (item.style & SS_TYPEMASK) {
        case SS_LEFT:
        case SS_CENTER:
        case SS_RIGHT:
            *kind = ControlKind::Text;
            return true;
        case SS_BITMAP:
            *kind = ControlKind::Bitmap;
            return true;
        default:
            return false;
        }
    }
    return false;
}

// An integer resource id is named by its low word: MAKEINTRESOURCE(101) gives "dialog 101".
std::string NameForMessages(LPCSTR templateName) {
    if (IS_INTRESOURCE(templateName)) {
        return "dialog " + std::to_string(LOWORD(reinterpret_cast<ULONG_PTR>(templateName)));
    }
    return std::string("dialog ") + templateName;
}

// Last error is set only for a missing resource; a template that fails to parse leaves its cause
// in reason alone.
bool LoadTemplate(HINSTANCE instance, LPCSTR templateName, DialogTemplate* dialogTemplate, std::string* reason) {
    HRSRC found = FindResourceA(instance, templateName, RT_DIALOG);
    if (found == nullptr) {
        *reason = "no such dialog resource";
        SetLastError(kResourceNameNotFound);
        return false;
    }
    const auto* data = static_cast<const BYTE*>(LockResource(LoadResource(instance, found)));
    return ParseDialogTemplate(data, SizeofResource(instance, found), dialogTemplate, reason);
}

// Controls follow the template's item order; the first unsupported item stops the loop, leaving
// earlier controls in a record the caller then drops.
bool MakeControls(const DialogTemplate& dialogTemplate, DialogRecord& dialog, std::string* reason) {
    for (const DialogItem& item : dialogTemplate.items) {
        DialogControl control;
        if (!ControlKindOf(item, &control.kind)) {
            *reason = "control " + std::to_string(item.id) + " is of a kind not supported here";
            return false;
        }
        control.handle = NewHandle();
        control.id = item.id;
        control.style = item.style;
        dialog.controls.push_back(control);
    }
    return true;
}

// The control that WM_INITDIALOG offers the focus to: the first tab stop.
const DialogControl* FirstTabStop(const DialogRecord& dialog) {
    for (const DialogControl& control : dialog.controls) {
        // Tab stop and visible must be set and disabled clear, so a disabled or hidden tab stop is
        // passed over.
        if ((control.style & (WS_TABSTOP | WS_VISIBLE | WS_DISABLED)) == (WS_TABSTOP | WS_VISIBLE)) {
            return &control;
        }
    }
    return nullptr;
}

// A parent handle is taken as an X11 window id; anything above 29 bits, such as this file's dialog
// handles from 2^40, gives 0 instead.
unsigned long OwnerWindow(HWND parent) {
    const auto value = reinterpret_cast<std::uintptr_t>(parent);
    return value <= kMaxX11Window ? static_cast<unsigned long>(value) : 0;
}

// Prints the caption and where the settings file lives; an empty location, as when there is no
// home folder, is printed as a phrase instead.
void ReportNoDisplay(const DialogTemplate& dialogTemplate) {
    const std::string settings = RegistryFileLocation();
    std::fprintf(stderr, "%s: this dialog needs a display; the settings are kept in %s\n",
                 dialogTemplate.caption.c_str(), settings.empty() ? "no file (no home folder)" : settings.c_str());
}

INT_PTR RunDialog(DialogRecord& dialog, const DialogTemplate& dialogTemplate, HWND parent, LPARAM initParam,
                  const std::string& name) {
    // A template without a face or size gets Sans at 8 points; a failure here only leaves text in
    // reason, which a later failure overwrites.
    DialogFont font;
    std::string reason;
    // A font that cannot be measured still leaves a usable dialog.
    MeasureDialogFont(dialogTemplate.faceName.empty() ? "Sans" : dialogTemplate.faceName,
                      dialogTemplate.pointSize != 0 ? dialogTemplate.pointSize : 8, dialogTemplate.weight,
                      dialogTemplate.italic, &font, &reason);
    if (!BuildDialogWindow(dialog, dialogTemplate, font, OwnerWindow(parent), &reason)) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), reason.c_str());
        return -1;
    }
    const DialogControl* first = FirstTabStop(dialog);
    const WPARAM focusOffer = first != nullptr ? reinterpret_cast<WPARAM>(first->handle) : 0;
    // Only a nonzero reply with a tab stop present moves the focus there, so a procedure that sets
    // the focus itself returns zero.
    if (Deliver(dialog, WM_INITDIALOG, focusOffer, initParam) && first != nullptr) {
        FocusDialogControl(*first);
    }
    // A procedure may call EndDialog during WM_INITDIALOG; the window loop is then skipped and its
    // result returned at once.
    if (!dialog.ended) {
        RunDialogWindow(dialog);
    }
    return dialog.result;
}

}  // namespace

const DialogControl* FindDialogControl(const DialogRecord& dialog, int id) {
    for (const DialogControl& control : dialog.controls) {
        if (control.id == id) {
            return &control;
        }
    }
    return nullptr;
}

void DialogControlClicked(DialogRecord& dialog, const DialogControl& control) {
    if (!dialog.quiet) {
        SendCommand(dialog, control.id, BN_CLICKED);
    }
}

// Unlike a click, a key command is sent even while the dialog is quiet, and with lParam 0 if no
// control has that id.
void DialogKeyCommand(DialogRecord& dialog, int id) { SendCommand(dialog, id, BN_CLICKED); }

// A procedure that leaves WM_CLOSE alone gets the Cancel command instead.
void DialogCloseRequested(DialogRecord& dialog) {
    if (!Deliver(dialog, WM_CLOSE, 0, 0)) {
        SendCommand(dialog, IDCANCEL, BN_CLICKED);
    }
}

// Every failure returns -1 and writes a line to standard error; the dialog module is loaded only
// after the template loads and a display is named.
INT_PTR WINAPI DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC dialogProc,
                               LPARAM initParam) {
    if (templateName == nullptr || dialogProc == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    const std::string name = NameForMessages(templateName);
    DialogTemplate dialogTemplate;
    std::string reason;
    if (!LoadTemplate(instance, templateName, &dialogTemplate, &reason)) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), reason.c_str());
        return -1;
    }
    // No display named: nothing to show a dialog on, and no need to load
    // the module to find that out.
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || display[0] == '\0') {
        ReportNoDisplay(dialogTemplate);
        return -1;
    }
    if (!LoadDialogModule(&reason)) {
        std::fprintf(stderr, "%s: cannot be shown: %s\n", dialogTemplate.caption.c_str(), reason.c_str());
        return -1;
    }
    // A toolkit that fails to start is reported as a missing display.
    if (!StartDialogToolkit()) {
        ReportNoDisplay(dialogTemplate);
        return -1;
    }
    DialogRecord dialog;
    dialog.handle = NewHandle();
    dialog.procedure = dialogProc;
    if (!MakeControls(dialogTemplate, dialog, &reason)) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), reason.c_str());
        return -1;
    }
    // A dialog opened from another one's procedure goes on top, keeping innermost last; the outer
    // one is still found by its handle.
    openDialogs.push_back(&dialog);
    const INT_PTR result = RunDialog(dialog, dialogTemplate, parent, initParam, name);
    DestroyDialogWindow(dialog);
    // Erased by address; any dialog nested in it has already returned and removed itself.
    std::erase(openDialogs, &dialog);
    return result;
}

BOOL WINAPI EndDialog(HWND dialog, INT_PTR result) {
    DialogRecord* record = FindDialog(dialog);
    if (record == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Only records the flag and the result; RunDialog returns the result, skipping the window loop
    // if the flag is already set.
    record->ended = true;
    record->result = result;
    return TRUE;
}

HWND WINAPI GetDlgItem(HWND dialog, int id) {
    const DialogRecord* record = FindDialog(dialog);
    const DialogControl* control = record != nullptr ? FindDialogControl(*record, id) : nullptr;
    return control != nullptr ? control->handle : nullptr;
}

LRESULT WINAPI SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM /*lParam*/) {
    DialogRecord* record = FindDialog(dialog);
    const DialogControl* control = record != nullptr ? FindDialogControl(*record, id) : nullptr;
    if (control == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    switch (message) {
    case BM_GETCHECK:
        return control->kind == ControlKind::CheckBox && DialogControlChecked(*control) ? BST_CHECKED
                                                                                         : BST_UNCHECKED;
    case BM_SETCHECK:
        if (control->kind == ControlKind::CheckBox) {
            // A two-state box has no third state to show: any other state checks it.
            SetDialogControlChecked(*record, *control, wParam != BST_UNCHECKED);
        }
        return 0;
    case BM_CLICK:
        if (control->kind == ControlKind::PushButton || control->kind == ControlKind::CheckBox) {
            ClickDialogControl(*control);
        }
        return 0;
    default:
        return 0;
    }
}

BOOL WINAPI CheckDlgButton(HWND dialog, int id, UINT check) {
    // Checked first because SendDlgItemMessageA returns 0 on both success and failure, so its
    // result cannot show a missing control.
    if (GetDlgItem(dialog, id) == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    SendDlgItemMessageA(dialog, id, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT WINAPI IsDlgButtonChecked(HWND dialog, int id) {
    // A missing dialog or control reads as BST_UNCHECKED, with ERROR_INVALID_HANDLE set as last
    // error.
    return static_cast<UINT>(SendDlgItemMessageA(dialog, id, BM_GETCHECK, 0, 0));
}
