// The velocity analysis' keys.
#include "gui/app/VelocityAnalyzerHandler.h"

#include <wx/dialog.h>
#include <wx/window.h>

#include "display/KeyRules.h"

// Turns typed characters into command events for an open velocity analyzer. ProcessEvent looks the
// analyzer up by window name on each event, has KeyRules classify the key with its modifiers, and
// queues the matching event through Post, or ends a modal analyzer itself on Escape. What it does
// not consume goes on to wxEvtHandler.
wxDEFINE_EVENT(EVT_VELOCITY_ANALYZER, wxCommandEvent);
wxDEFINE_EVENT(EVT_VELOCITY_SHIFT_TRACES, wxCommandEvent);
wxDEFINE_EVENT(EVT_VELOCITY_SHIFT_TIME, wxCommandEvent);
wxDEFINE_EVENT(EVT_VELOCITY_END_TIME, wxCommandEvent);
wxDEFINE_EVENT(EVT_VELOCITY_END_TRACE, wxCommandEvent);
wxDEFINE_EVENT(EVT_VELOCITY_REDRAW, wxCommandEvent);

namespace {

// wxQueueEvent takes ownership, so the event must come from the heap; the analyzer gets it later
// from the event loop, not during the key's own handling.
void Post(wxWindow* analyzer, wxEventType type, int id, int direction) {
  auto* event = new wxCommandEvent(type, id);
  event->SetInt(direction);
  wxQueueEvent(analyzer, event);
}

}  // namespace

VelocityAnalyzerHandler::VelocityAnalyzerHandler() = default;

VelocityAnalyzerHandler::~VelocityAnalyzerHandler() = default;

bool VelocityAnalyzerHandler::ProcessEvent(wxEvent& event) {
  wxWindow* analyzer = wxWindow::FindWindowByName("VelocityAnalyzer");
  // This type test must stay ahead of the static_cast below, which relies on it.
  if (!analyzer || event.GetEventType() != wxEVT_CHAR) return wxEvtHandler::ProcessEvent(event);
  const auto& key = static_cast<wxKeyEvent&>(event);
  const KeyRules::Modifiers modifiers{key.ShiftDown(), key.ControlDown(), key.AltDown()};
  const KeyRules::VelocityAction action = KeyRules::Velocity(key.GetKeyCode(), modifiers);
  const int id = event.GetId();
  switch (action.kind) {
    case KeyRules::VelocityKey::ShiftTraces:
      Post(analyzer, EVT_VELOCITY_SHIFT_TRACES, id, action.direction);
      return true;
    case KeyRules::VelocityKey::ShiftTime:
      Post(analyzer, EVT_VELOCITY_SHIFT_TIME, id, action.direction);
      return true;
    case KeyRules::VelocityKey::EndTrace:
      Post(analyzer, EVT_VELOCITY_END_TRACE, id, action.direction);
      return true;
    case KeyRules::VelocityKey::EndTime:
      Post(analyzer, EVT_VELOCITY_END_TIME, id, action.direction);
      return true;
    // EndModal is valid only while a dialog runs modally; the key is consumed either way.
    case KeyRules::VelocityKey::Escape:
      if (auto* dialog = dynamic_cast<wxDialog*>(analyzer); dialog && dialog->IsModal()) {
        dialog->EndModal(-1);
      }
      return true;
    case KeyRules::VelocityKey::None:
      break;
  }
  return wxEvtHandler::ProcessEvent(event);
}
