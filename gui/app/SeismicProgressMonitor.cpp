// The progress dialog of record reads and writes.
#include "gui/app/SeismicProgressMonitor.h"

#include <algorithm>

namespace {

bool g_showAtOnce = false;

}  // namespace

SeismicProgressMonitor::SeismicProgressMonitor(const wxString& title, const wxString& message,
                                               wxWindow* parent)
    : title_(title), message_(message), parent_(parent), made_(std::chrono::steady_clock::now()) {}

SeismicProgressMonitor::~SeismicProgressMonitor() = default;

void SeismicProgressMonitor::ShowAtOnce(bool atOnce) { g_showAtOnce = atOnce; }

bool SeismicProgressMonitor::Update(int percent, const wxString& message, bool* skip) {
  // The dialog asserts on a value outside its range.
  const int value = std::clamp(percent, 0, 100);
  const auto now = std::chrono::steady_clock::now();
  if (!dialog_) {
    if (!message.empty()) message_ = message;
    // Done before the dialog was due: nothing to show.
    if (value >= 100 || (!g_showAtOnce && now - made_ < kShowAfter)) return true;
    dialog_ = std::make_unique<wxProgressDialog>(
        title_, message_, 100, parent_,
        wxPD_AUTO_HIDE | wxPD_ELAPSED_TIME | wxPD_ESTIMATED_TIME | wxPD_REMAINING_TIME |
            wxPD_SMOOTH);
  }
  // Every update of the dialog waits for the screen, about a millisecond: a record reports each
  // of its traces, far more often than anyone reads, so the dialog takes the first update, then
  // at most one per interval, and always the last (100 percent), where it hides itself.
  if (value < 100 && updated_ && now - lastUpdate_ < kUpdateInterval) return true;
  updated_ = true;
  lastUpdate_ = now;
  return dialog_->Update(value, message, skip);
}

void SeismicProgressMonitor::Resume() {
  if (dialog_) dialog_->Resume();
}
