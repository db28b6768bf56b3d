// The windows' link to the acquisition engine.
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

bool IsControllerUsable() {
  if (Probe()) return Probe()();
  return AcquisitionController::GetInstance()->IsAvailable();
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
  auto* event = new wxCommandEvent(EVT_ACQ_COMMAND, code);
  event->SetInt(value);
  wxQueueEvent(window, event);
}

}  // namespace AcquisitionLink
