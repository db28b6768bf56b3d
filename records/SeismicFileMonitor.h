// Progress interface of the record-file readers and writers; the main window implements it with
// a progress dialog. The readers and writers report once per trace and do not act on the answer.
#pragma once

#include <wx/string.h>

class SeismicFileMonitor {
 public:
  virtual ~SeismicFileMonitor() = default;

  // Reports progress (0..100) with a message; returns whether to go on. *skip, when given, may
  // be set by the implementation.
  virtual bool Update(int percent, const wxString& message = wxString(), bool* skip = nullptr) = 0;
  // Resumes after the operator answered a question of the monitor.
  virtual void Resume() = 0;
};
