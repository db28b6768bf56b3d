// The windows' link to the acquisition engine. Until the engine is part of the program, the
// event type is made here and the driver facade counts as unusable (no driver, no simulated
// data): New then refuses as it does without a driver.
#include "gui/app/AcquisitionLink.h"

namespace AcquisitionLink {

namespace {

ControllerProbe& Probe() {
  static ControllerProbe probe;
  return probe;
}

}  // namespace

const wxEventTypeTag<wxCommandEvent>& AcqCommandEvent() {
  static const wxEventTypeTag<wxCommandEvent> type(wxNewEventType());
  return type;
}

bool IsControllerUsable() {
  if (Probe()) return Probe()();
  return false;
}

ControllerProbe SetControllerProbe(ControllerProbe probe) {
  ControllerProbe previous = std::move(Probe());
  Probe() = std::move(probe);
  return previous;
}

void PostEvent(wxEvtHandler* window, int code, int value) {
  if (!window) return;
  auto* event = new wxCommandEvent(AcqCommandEvent(), code);
  event->SetInt(value);
  wxQueueEvent(window, event);
}

}  // namespace AcquisitionLink
