// A running modal dialog and its controls, shared by the Win32 side
// (dialog_box.cpp) and the GTK side (dialog_window.cpp).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

typedef struct _GtkWidget GtkWidget;

enum class ControlKind { PushButton, CheckBox, Text, Bitmap };

struct DialogControl {
    HWND handle = nullptr;
    int id = 0;
    DWORD style = 0;
    ControlKind kind = ControlKind::Text;
    GtkWidget* widget = nullptr;
};

struct DialogRecord {
    HWND handle = nullptr;
    DLGPROC procedure = nullptr;
    std::vector<DialogControl> controls;  // template order, which is also the tab order
    GtkWidget* window = nullptr;
    bool ended = false;
    INT_PTR result = 0;
    // Set while the program itself changes a control, which sends no
    // notification.
    bool quiet = false;
};

// What the window reports as the user acts; each reaches the dialog
// procedure as the matching message would.
void DialogControlClicked(DialogRecord& dialog, const DialogControl& control);
void DialogKeyCommand(DialogRecord& dialog, int id);  // Enter and Escape
void DialogCloseRequested(DialogRecord& dialog);

const DialogControl* FindDialogControl(const DialogRecord& dialog, int id);
