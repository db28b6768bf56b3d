// The global key filter.
#include "gui/app/EvtHandler.h"

#include <wx/app.h>
#include <wx/log.h>

#include "display/KeyRules.h"

// Runs each character event through KeyRules::Filter and carries out the answer in order: the new
// key code, a queued menu command, then an end here or the way on through PassOnBelow.
EvtHandler::EvtHandler() = default;

EvtHandler::~EvtHandler() = default;

bool PassOnBelow(wxEvtHandler* filter, wxEvent& event) {
  if (wxEvtHandler* next = filter->GetNextHandler()) return next->ProcessEvent(event);
  // No window below: the application object is the last to see it.
  return wxTheApp && wxTheApp->ProcessEvent(event);
}

bool EvtHandler::ProcessEvent(wxEvent& event) {
  if (event.GetEventType() != wxEVT_CHAR) return PassOnBelow(this, event);
  auto& key = static_cast<wxKeyEvent&>(event);
  const KeyRules::Modifiers modifiers{key.ShiftDown(), key.ControlDown(), key.AltDown()};
  const KeyRules::FilterAction action = KeyRules::Filter(key.GetKeyCode(), modifiers);
  key.m_keyCode = action.keyCode;
  if (action.command != 0) {
    wxLogMessage("%s", action.log);
    wxCommandEvent command(wxEVT_MENU, action.command);
    command.SetInt(action.value);
    // AddPendingEvent keeps a clone, so the local command may go out of scope; it is handled
    // later, from the event loop, not inside this key's handling.
    AddPendingEvent(command);
  }
  if (action.consumed) return true;
  return PassOnBelow(this, event);
}
