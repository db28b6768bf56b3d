// The prompt in use and the default one, which only logs.
#include "acquisition/AcquisitionPrompt.h"

#include <wx/log.h>

namespace {

// Keeps one replaceable prompt pointer and falls back on a static prompt that writes to the log,
// so callers get a usable prompt before one is installed.
class LogPrompt : public AcquisitionPrompt {
 public:
  void ShowMessage(const wxString& text, const wxString& caption, PromptIcon) override {
    wxLogMessage("%s: %s", caption, text);
  }
  bool AskYesNo(const wxString& text, const wxString& caption) override {
    wxLogMessage("%s: %s (answered No)", caption, text);
    return false;
  }
};

LogPrompt gLogPrompt;
AcquisitionPrompt* gPrompt = nullptr;

}  // namespace

AcquisitionPrompt& CurrentAcquisitionPrompt() { return gPrompt ? *gPrompt : gLogPrompt; }

AcquisitionPrompt* SetAcquisitionPrompt(AcquisitionPrompt* prompt) {
  // Returned so that a caller can hand it back later, null included, to undo its own installation.
  AcquisitionPrompt* previous = gPrompt;
  gPrompt = prompt;
  return previous;
}
