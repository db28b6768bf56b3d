// The velocity events and the key handler of the velocity analysis. The record view opens the
// analysis on EVT_VELOCITY_ANALYZER and tells an open analyzer about its repaints with
// EVT_VELOCITY_REDRAW; the handler, pushed in front of the analyzer's controls, turns the keys
// into the analyzer's moves: Shift with '+' or '-' shifts the line across traces, '+' and '-'
// shift it in time, Ctrl with the arrows moves its second end, Esc ends the analyzer with -1.
// Each event is a command event whose integer is the direction, -1 or +1.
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

  // While a window named "VelocityAnalyzer" exists, its keys become its events (queued to it);
  // every other event, and every event without that window, goes on unchanged.
  bool ProcessEvent(wxEvent& event) override;
};
