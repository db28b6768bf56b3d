// The global key filter, pushed in front of the main window, its log pane, every record view and
// the spread grids: the keypad's arrow and page keys act as the plain keys, and F2, F3, Shift+F3,
// Ctrl+F3, F4 and F11 become New, Save, Save As, save without asking, Print and Help.
#pragma once

#include <wx/wx.h>

#include <wx/event.h>

class EvtHandler : public wxEvtHandler {
 public:
  EvtHandler();
  ~EvtHandler() override;

  // Character events: keypad keys rewritten in the event, the function keys' commands queued on
  // this filter (F2, F3, F4 and F11 without modifiers go no further). Every other event, and
  // every key not consumed, goes on to the next handler.
  bool ProcessEvent(wxEvent& event) override;
};

// Hands `event` on below `filter`: to its next handler, or without one to the toolkit's default
// forwarding of an unhandled event (the application object).
bool PassOnBelow(wxEvtHandler* filter, wxEvent& event);
