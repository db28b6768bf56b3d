// The velocity dialog's keys and the velocity event types.
#include "gui/app/VelocityAnalyzerHandler.h"

#include <wx/dialog.h>
#include <wx/window.h>

#include "display/KeyRules.h"
#include "gui/app/EvtHandler.h"

wxDEFINE_EVENT(EVT_VELOCITY_ANALYZER, wxCommandEvent);
wxDEFINE_EVENT(EVT_VELOCITY_SHIFT_TRACES, wxCommandEvent);
wxDEFINE_EVENT(EVT_VELOCITY_SHIFT_TIME, wxCommandEvent);
wxDEFINE_EVENT(EVT_VELOCITY_END_TIME, wxCommandEvent);
wxDEFINE_EVENT(EVT_VELOCITY_END_TRACE, wxCommandEvent);
wxDEFINE_EVENT(EVT_VELOCITY_REDRAW, wxCommandEvent);

VelocityAnalyzerHandler::VelocityAnalyzerHandler() = default;

VelocityAnalyzerHandler::~VelocityAnalyzerHandler() = default;

bool VelocityAnalyzerHandler::ProcessEvent(wxEvent& event) {
  wxWindow* analyzer = wxWindow::FindWindowByName("VelocityAnalyzer");
  if (!analyzer || event.GetEventType() != wxEVT_CHAR) return PassOnBelow(this, event);
  auto& key = static_cast<wxKeyEvent&>(event);
  const KeyRules::VelocityAction action = KeyRules::Velocity(
      key.GetKeyCode(), {key.ShiftDown(), key.ControlDown(), key.AltDown()});
  wxEventType type = wxEVT_NULL;
  switch (action.kind) {
    case KeyRules::VelocityKey::None: return PassOnBelow(this, event);
    case KeyRules::VelocityKey::Escape:
      if (auto* dialog = dynamic_cast<wxDialog*>(analyzer); dialog && dialog->IsModal()) {
        dialog->EndModal(-1);
      }
      return true;
    case KeyRules::VelocityKey::ShiftTraces: type = EVT_VELOCITY_SHIFT_TRACES; break;
    case KeyRules::VelocityKey::ShiftTime: type = EVT_VELOCITY_SHIFT_TIME; break;
    case KeyRules::VelocityKey::EndTrace: type = EVT_VELOCITY_END_TRACE; break;
    case KeyRules::VelocityKey::EndTime: type = EVT_VELOCITY_END_TIME; break;
  }
  wxCommandEvent velocity(type, event.GetId());
  velocity.SetInt(action.direction);
  static_cast<wxEvtHandler*>(analyzer)->AddPendingEvent(velocity);
  return true;
}
