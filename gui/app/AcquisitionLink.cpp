// The windows' link to the acquisition engine.
#include "gui/app/AcquisitionLink.h"

#include "acquisition/AcquisitionController.h"
#include "acquisition/AcquisitionEvents.h"
#include "records/ErrorMessage.h"
#include "records/SystemConfig.h"

#include <wx/intl.h>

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

int TakeInstrumentChannelCount() {
  SystemConfig* system = SystemConfig::GetInstance();
  if (system->RegistryChannelCountUsable()) return 0;
  const int channels = AcquisitionController::GetInstance()->GetChannelCount();
  if (!system->TakeInstrumentChannelCount(channels)) return 0;
  ShowErrorMessage(ERR_OBJECT_MISSING,
                   wxString::Format(
                       _("The registry holds no usable channel count (NumberOfChannels).\n"
                         "The %d channels the boards report are used."),
                       channels));
  return channels;
}

void WakeDisplay() {
  if (!IsControllerUsable()) return;
  AcquisitionController* controller = AcquisitionController::GetInstance();
  if (!controller->GetLcdBacklight()) controller->SetLcdBacklight(true);
}

void UpdateGeophoneChannels() { AcquisitionController::GetInstance()->UpdateGeophoneChannels(); }

void PostEvent(wxEvtHandler* window, int code, int value) { PostEvent(window, code, value, wxString()); }

void PostFailureShown(wxEvtHandler* window, int value) {
  if (!window) return;
  wxQueueEvent(window, MakeFailureShownEvent(value).Clone());
}

void PostEvent(wxEvtHandler* window, int code, int value, const wxString& text) {
  if (!window) return;
  auto* event = new wxCommandEvent(EVT_ACQ_COMMAND, code);
  event->SetInt(value);
  event->SetString(text);
  wxQueueEvent(window, event);
}

}  // namespace AcquisitionLink
