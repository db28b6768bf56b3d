// The velocity dialog's keys: pushed in front of the dialog's controls, it turns +, -, Shift and
// Ctrl with them, Ctrl+arrows and Esc into the dialog's own velocity events while a window named
// "VelocityAnalyzer" exists. The six velocity event types live here too: plain command events
// whose id is the control's and whose integer value is the direction, -1 or +1.
#pragma once

#include <wx/event.h>

wxDECLARE_EVENT(EVT_VELOCITY_ANALYZER, wxCommandEvent);
wxDECLARE_EVENT(EVT_VELOCITY_SHIFT_TRACES, wxCommandEvent);
wxDECLARE_EVENT(EVT_VELOCITY_SHIFT_TIME, wxCommandEvent);
wxDECLARE_EVENT(EVT_VELOCITY_END_TIME, wxCommandEvent);
wxDECLARE_EVENT(EVT_VELOCITY_END_TRACE, wxCommandEvent);
wxDECLARE_EVENT(EVT_VELOCITY_REDRAW, wxCommandEvent);

class VelocityAnalyzerHandler : public wxEvtHandler {
 public:
  VelocityAnalyzerHandler();
  ~VelocityAnalyzerHandler() override;

  // Character events while the velocity dialog exists: Shift with +/- shifts along the traces,
  // +/- (also with Ctrl or Alt) in time, Ctrl+Left/Right moves the line's end across traces,
  // Ctrl+Up/Down in time, Esc ends the dialog with -1. Everything else goes on unchanged.
  bool ProcessEvent(wxEvent& event) override;
};
