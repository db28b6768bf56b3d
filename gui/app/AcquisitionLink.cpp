// The windows' link to the acquisition engine. Until the acquisition window opens the driver, the
// driver facade counts as unusable (no driver, no simulated data): New then refuses as it does
// without a driver.
#include "gui/app/AcquisitionLink.h"

#include "acquisition/AcquisitionController.h"
#include "acquisition/AcquisitionEvents.h"

namespace AcquisitionLink {

namespace {

ControllerProbe& Probe() {
  static ControllerProbe probe;
  return probe;
}

}  // namespace

const wxEventTypeTag<wxCommandEvent>& AcqCommandEvent() { return EVT_ACQ_COMMAND; }

bool IsControllerUsable() {
  if (Probe()) return Probe()();
  return false;
}

ControllerProbe SetControllerProbe(ControllerProbe probe) {
  ControllerProbe previous = std::move(Probe());
  Probe() = std::move(probe);
  return previous;
}

void WakeDisplay() {
  if (!IsControllerUsable()) return;
  AcquisitionController* controller = AcquisitionController::GetInstance();
  if (!controller->GetLcdBacklight()) controller->SetLcdBacklight(true);
}

void PostEvent(wxEvtHandler* window, int code, int value) {
  if (!window) return;
  auto* event = new wxCommandEvent(AcqCommandEvent(), code);
  event->SetInt(value);
  wxQueueEvent(window, event);
}

}  // namespace AcquisitionLink
