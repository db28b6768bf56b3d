// The receiver of acquisition events: what other parts of the program (the driver facade's
// external-arm callback, the polling threads, the rules) use to queue an event on the state
// machine. Every form only queues and returns at once; each may be called from any thread.
#pragma once

#include <wx/event.h>

class AcquisitionEventSink {
 public:
  virtual ~AcquisitionEventSink() = default;
  // An EVT_ACQ_COMMAND event with id `code` and value 0.
  virtual void PostEvent(int code) = 0;
  // A command event of `type` (EVT_ACQ_COMMAND, or wxEVT_MENU for a menu command).
  virtual void PostEvent(wxEventType type, int id, int value) = 0;
  // A copy of `event`.
  virtual void PostEvent(const wxCommandEvent& event) = 0;
};
