// The keyboard focus of the geometry dialogs when they open: the control that had it when OK was
// last accepted, remembered for the run of the program.
#pragma once

class wxDialog;

// Gives the focus to the dialog's window `id` (to `fallbackId` when the dialog has none of that
// id) now, and again once the dialog is on screen: a GTK choice box does not keep a focus given
// before its dialog is shown.
void FocusWhenShown(wxDialog* dialog, int id, int fallbackId);
