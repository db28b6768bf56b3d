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
  return dialog.Update(std::clamp(percent, 0, 100), message, skip);
}

void SeismicProgressMonitor::Resume() { dialog.Resume(); }
