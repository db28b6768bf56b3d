// The handler every view of a record window carries below the program's key filter: Ctrl+arrow
// moves the window's splitter sashes by 20 pixels and saves the layout.
#pragma once

#include <wx/event.h>

class TraceEvtHandler : public wxEvtHandler {
 public:
  // Consumes Ctrl+Left, Ctrl+Right, Ctrl+Up and Ctrl+Down typed into a view of a record window;
  // every other event goes on as if the handler were not there.
  bool ProcessEvent(wxEvent& event) override;
};
