// The modal boxes of the acquisition engine. The engine never opens a dialog itself: it asks the
// prompt in use, which the window program replaces by real message boxes and tests by scripted
// answers. The default prompt only writes the box to the log and answers a question with No.
// The status-code box of the states goes through ShowErrorMessage (records/ErrorMessage.h),
// whose presenter the window program and the tests install beside the prompt.
#pragma once

#include <wx/string.h>

enum class PromptIcon { Information, Warning, Error, Question };

class AcquisitionPrompt {
 public:
  virtual ~AcquisitionPrompt() = default;
  // A message box with an OK button; returns when it is closed. The text is shown as it stands.
  virtual void ShowMessage(const wxString& text, const wxString& caption, PromptIcon icon) = 0;
  // A question box with Yes and No buttons and the question icon; true for Yes.
  virtual bool AskYesNo(const wxString& text, const wxString& caption) = 0;
};

// The prompt in use (never null). GUI thread only.
AcquisitionPrompt& CurrentAcquisitionPrompt();

// Installs a prompt (not owned; null restores the default) and returns the one it replaces
// (null for the default).
AcquisitionPrompt* SetAcquisitionPrompt(AcquisitionPrompt* prompt);
