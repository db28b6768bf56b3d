// The global key filter, pushed in front of the main window, its log pane, every record view and
// the spread grids. For now it passes every event on unchanged; the instrument's keys (keypad,
// F2/F3/F4/F11, digits) are added with the key commands.
#pragma once

#include <wx/wx.h>

#include <wx/event.h>

class EvtHandler : public wxEvtHandler {
 public:
  EvtHandler();
  ~EvtHandler() override;

  // Passes the event to the next handler (the window it was pushed on).
  bool ProcessEvent(wxEvent& event) override;
};
