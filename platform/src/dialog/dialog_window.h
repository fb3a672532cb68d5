// The GTK window of a modal dialog, built from its template.
#pragma once

#include "dialog/dialog_font.h"
#include "dialog/dialog_record.h"
#include "dialog/dialog_template.h"

#include <string>

// Loads the dialog module (dialog_module.h) on first use; false, with the
// reason, when it is missing or cannot be loaded. The calls below need it.
bool LoadDialogModule(std::string* reason);

// Starts GTK on first use (X11 only, so that windows of other programs can
// own a dialog); false when there is no display to show one on.
bool StartDialogToolkit();

// Builds the hidden window and one widget per control of dialog.controls,
// which lists the template's items in order. owner is an X11 window or 0.
bool BuildDialogWindow(DialogRecord& dialog, const DialogTemplate& dialogTemplate, const DialogFont& font,
                       unsigned long owner, std::string* reason);
// Shows the window and handles its events until the dialog has ended.
void RunDialogWindow(DialogRecord& dialog);
void DestroyDialogWindow(DialogRecord& dialog);

void FocusDialogControl(const DialogControl& control);
bool DialogControlChecked(const DialogControl& control);
// Sends no notification.
void SetDialogControlChecked(DialogRecord& dialog, const DialogControl& control, bool checked);
// As a click of the user's, notification included.
void ClickDialogControl(const DialogControl& control);
