// The modal boxes of the acquisition engine. The engine never opens a dialog itself: it asks the
// prompt in use, which the window program replaces by real message boxes and tests by scripted
// answers. The default prompt only writes the box to the log.
#pragma once

#include <wx/string.h>

enum class PromptIcon { Information, Warning, Error, Question };

class AcquisitionPrompt {
 public:
  virtual ~AcquisitionPrompt() = default;
  // A message box with an OK button; returns when it is closed. The text is shown as it stands.
  virtual void ShowMessage(const wxString& text, const wxString& caption, PromptIcon icon) = 0;
};

// The prompt in use (never null). GUI thread only.
AcquisitionPrompt& CurrentAcquisitionPrompt();

// Installs a prompt (not owned; null restores the default) and returns the one it replaces
// (null for the default).
AcquisitionPrompt* SetAcquisitionPrompt(AcquisitionPrompt* prompt);
