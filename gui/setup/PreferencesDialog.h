// The preferences dialog. This is the minimal dialog the main window needs until the setup
// dialogs are built: it edits nothing and answers OK or Cancel.
#pragma once

#include <wx/dialog.h>

class QuarloFrame;

class PreferencesDialog : public wxDialog {
 public:
  explicit PreferencesDialog(QuarloFrame* frame);

  QuarloFrame* frame;
};
