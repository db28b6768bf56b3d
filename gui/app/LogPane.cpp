// LogPane: the log pane's bounded log target.
#include "gui/app/LogPane.h"

LogPane::LogPane(wxTextCtrl* text, int maxLines, int keptLines)
    : wxLogTextCtrl(text), text_(text), maxLines_(maxLines), keptLines_(keptLines) {}

void LogPane::DoLogText(const wxString& message) {
  wxLogTextCtrl::DoLogText(message);
  lines_ += 1 + static_cast<int>(message.Freq('\n'));
  if (lines_ <= maxLines_ || !text_) return;
  // The oldest lines go in one piece, down to the kept number.
  const int lines = text_->GetNumberOfLines();
  const int drop = lines - keptLines_;
  if (drop <= 0) {
    lines_ = lines;
    return;
  }
  const long end = text_->XYToPosition(0, drop);
  if (end > 0) text_->Remove(0, end);
  lines_ = text_->GetNumberOfLines();
}
