// The acquisition state in field 2 of the main window's status bar: the state machine's texts in
// the colours its states choose.
#pragma once

#include "acquisition/StatusMessage.h"

class wxStatusBar;

class AcquisitionViewStatusMessage : public StatusMessage {
 public:
  // `statusBar` (the main window's, not owned) may be null: nothing is shown then.
  explicit AcquisitionViewStatusMessage(wxStatusBar* statusBar) : statusBar(statusBar) {}

  // An empty field, light grey on light grey.
  void Clear() override;
  void Show(const wxString& text, const wxColour& background, const wxColour& foreground) override;

  wxStatusBar* statusBar;
};
