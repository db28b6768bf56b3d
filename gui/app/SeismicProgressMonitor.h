// The progress of a record read or write, shown in the toolkit's progress dialog: the dialog is
// up while the monitor exists (made on the stack around the read or write) and hides itself when
// the last trace reports 100 percent. It has no Cancel and no Skip button. Updates closer together
// than kUpdateInterval are not shown, except the last.
#pragma once

#include <wx/progdlg.h>

#include <chrono>

#include "records/SeismicFileMonitor.h"

class SeismicProgressMonitor : public SeismicFileMonitor {
 public:
  // Shows the dialog: maximum 100, elapsed, estimated and remaining time, smooth gauge.
  SeismicProgressMonitor(const wxString& title, const wxString& message, wxWindow* parent);
  ~SeismicProgressMonitor() override;
  SeismicProgressMonitor(const SeismicProgressMonitor&) = delete;
  SeismicProgressMonitor& operator=(const SeismicProgressMonitor&) = delete;

  // Moves the gauge; an empty message keeps the one shown. Returns the dialog's answer.
  bool Update(int percent, const wxString& message = wxString(), bool* skip = nullptr) override;
  void Resume() override;

  wxProgressDialog dialog;

  // The shortest time between two updates the dialog shows (all but the last).
  static constexpr std::chrono::milliseconds kUpdateInterval{100};

 private:
  bool updated_ = false;
  std::chrono::steady_clock::time_point lastUpdate_;
};
