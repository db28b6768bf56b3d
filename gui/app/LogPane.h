// The log pane's log target: every log line appended to the pane's text control, of which only
// the last lines are kept, so that a long field day does not fill the memory.
#pragma once

#include <wx/log.h>
#include <wx/textctrl.h>

class LogPane : public wxLogTextCtrl {
 public:
  // Past `maxLines` lines the oldest go, down to `keptLines`.
  static constexpr int kMaxLines = 4000;
  static constexpr int kKeptLines = 3000;

  explicit LogPane(wxTextCtrl* text, int maxLines = kMaxLines, int keptLines = kKeptLines);

 protected:
  void DoLogText(const wxString& message) override;

 private:
  wxTextCtrl* text_;
  int maxLines_;
  int keptLines_;
  int lines_ = 0;  // lines appended and still in the pane
};
