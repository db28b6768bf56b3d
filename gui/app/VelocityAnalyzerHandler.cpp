// The velocity analysis' keys.
#include "gui/app/VelocityAnalyzerHandler.h"

#include <wx/dialog.h>
#include <wx/window.h>

wxDEFINE_EVENT(EVT_VELOCITY_ANALYZER, wxCommandEvent);
wxDEFINE_EVENT(EVT_VELOCITY_SHIFT_TRACES, wxCommandEvent);
wxDEFINE_EVENT(EVT_VELOCITY_SHIFT_TIME, wxCommandEvent);
wxDEFINE_EVENT(EVT_VELOCITY_END_TIME, wxCommandEvent);
wxDEFINE_EVENT(EVT_VELOCITY_END_TRACE, wxCommandEvent);
wxDEFINE_EVENT(EVT_VELOCITY_REDRAW, wxCommandEvent);

namespace {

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
  if (!analyzer || event.GetEventType() != wxEVT_CHAR) return wxEvtHandler::ProcessEvent(event);
  const auto& key = static_cast<wxKeyEvent&>(event);
  const int code = key.GetKeyCode();
  const int id = event.GetId();
  if (key.ShiftDown() && (code == '+' || code == '-')) {
    Post(analyzer, EVT_VELOCITY_SHIFT_TRACES, id, code == '+' ? 1 : -1);
    return true;
  }
  if (key.ControlDown()) {
    switch (code) {
      case WXK_LEFT:
        Post(analyzer, EVT_VELOCITY_END_TRACE, id, -1);
        return true;
      case WXK_RIGHT:
        Post(analyzer, EVT_VELOCITY_END_TRACE, id, 1);
        return true;
      case WXK_UP:
        Post(analyzer, EVT_VELOCITY_END_TIME, id, -1);
        return true;
      case WXK_DOWN:
        Post(analyzer, EVT_VELOCITY_END_TIME, id, 1);
        return true;
      default:
        break;
    }
  }
  if (code == WXK_ESCAPE) {
    if (auto* dialog = dynamic_cast<wxDialog*>(analyzer); dialog && dialog->IsModal()) {
      dialog->EndModal(-1);
    }
    return true;
  }
  if (code == '+' || code == '-') {
    Post(analyzer, EVT_VELOCITY_SHIFT_TIME, id, code == '+' ? 1 : -1);
    return true;
  }
  return wxEvtHandler::ProcessEvent(event);
}
