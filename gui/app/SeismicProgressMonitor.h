// The progress of a record read or write, shown in the toolkit's progress dialog. The monitor is
// made on the stack around the read or write; the dialog comes up only when the work is still
// running kShowAfter after that (at the first update from then on), so that a record read or
// written in a moment opens no window that is gone before anyone could read it, and it goes with
// the monitor or when the last trace reports 100 percent. It has no Cancel and no Skip button.
// Updates closer together than kUpdateInterval are not shown, except the last.
#pragma once

#include <wx/progdlg.h>

#include <chrono>
#include <memory>

#include "records/SeismicFileMonitor.h"

class SeismicProgressMonitor : public SeismicFileMonitor {
 public:
  // The dialog to come: maximum 100, elapsed, estimated and remaining time, smooth gauge.
  SeismicProgressMonitor(const wxString& title, const wxString& message, wxWindow* parent);
  ~SeismicProgressMonitor() override;
  SeismicProgressMonitor(const SeismicProgressMonitor&) = delete;
  SeismicProgressMonitor& operator=(const SeismicProgressMonitor&) = delete;

  // Moves the gauge; an empty message keeps the one shown. Returns the dialog's answer (true,
  // go on, while it is not up).
  bool Update(int percent, const wxString& message = wxString(), bool* skip = nullptr) override;
  void Resume() override;

  // The dialog, or null while it is not up.
  wxProgressDialog* Dialog() { return dialog_.get(); }

  // How long a read or write runs before its dialog comes up.
  static constexpr std::chrono::milliseconds kShowAfter{300};
  // The shortest time between two updates the dialog shows (all but the last).
  static constexpr std::chrono::milliseconds kUpdateInterval{100};
  // Tests: the dialog comes up at the first update, whenever it comes.
  static void ShowAtOnce(bool atOnce);

 private:
  wxString title_;
  wxString message_;
  wxWindow* parent_;
  std::chrono::steady_clock::time_point made_;
  std::unique_ptr<wxProgressDialog> dialog_;
  bool updated_ = false;
  std::chrono::steady_clock::time_point lastUpdate_;
};
