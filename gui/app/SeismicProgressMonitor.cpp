// The progress dialog of record reads and writes.
#include "gui/app/SeismicProgressMonitor.h"

#include <algorithm>

SeismicProgressMonitor::SeismicProgressMonitor(const wxString& title, const wxString& message,
                                               wxWindow* parent)
    : dialog(title, message, 100, parent,
             wxPD_AUTO_HIDE | wxPD_ELAPSED_TIME | wxPD_ESTIMATED_TIME | wxPD_REMAINING_TIME |
                 wxPD_SMOOTH) {}

SeismicProgressMonitor::~SeismicProgressMonitor() = default;

bool SeismicProgressMonitor::Update(int percent, const wxString& message, bool* skip) {
  // The dialog asserts on a value outside its range.
  const int value = std::clamp(percent, 0, 100);
  // Every update of the dialog waits for the screen, about a millisecond: a record reports each
  // of its traces, far more often than anyone reads, so the dialog takes the first update, then
  // at most one per interval, and always the last (100 percent), where it hides itself.
  const auto now = std::chrono::steady_clock::now();
  if (value < 100 && updated_ && now - lastUpdate_ < kUpdateInterval) return true;
  updated_ = true;
  lastUpdate_ = now;
  return dialog.Update(value, message, skip);
}

void SeismicProgressMonitor::Resume() { dialog.Resume(); }
