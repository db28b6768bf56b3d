// The windows' link to the acquisition engine.
#include "gui/app/AcquisitionLink.h"

#include "acquisition/AcquisitionController.h"
#include "acquisition/AcquisitionEvents.h"
#include "common/KestraneConstants.h"
#include "records/ErrorMessage.h"
#include "records/SystemConfig.h"

#include <wx/intl.h>

namespace AcquisitionLink {

namespace {

// Holds the one replacement check shared by IsControllerUsable and SetControllerProbe. It is built
// on first use and starts empty, which means the controller itself is asked.
ControllerProbe& Probe() {
  static ControllerProbe probe;
  return probe;
}

// The instrument's channel count once the boards have answered it whole: every configured board
// online and its channels known, and the sum of them what the instrument counts. 0 before (a
// count taken while boards come up would lack theirs).
int AnsweredChannelCount(AcquisitionController& controller) {
  const int boards = controller.GetBoardCount();
  if (boards <= 0) return 0;
  int sum = 0;
  for (int board = 0; board < boards; ++board) {
    int channels = 0;
    const int flags = controller.GetBoardStatus(board, &channels, nullptr, nullptr);
    // One board offline or without channels ends the count at once, so a partial sum never gets
    // out.
    if ((static_cast<unsigned>(flags) & BOARD_LINK_UP) == 0 || channels <= 0) return 0;
    sum += channels;
  }
  const int channels = controller.GetChannelCount();
  // Boards of 24 and 24 channels give 48 when the controller also counts 48; if it still counts
  // 24, the answer is 0.
  return channels == sum ? channels : 0;
}

}  // namespace

bool IsControllerUsable() {
  if (Probe()) return Probe()();
  return AcquisitionController::GetInstance()->IsAvailable();
}

// The old probe is moved out before the new one goes in, so a caller can hand the returned one
// back later to restore it.
ControllerProbe SetControllerProbe(ControllerProbe probe) {
  ControllerProbe previous = std::move(Probe());
  Probe() = std::move(probe);
  return previous;
}

int TakeInstrumentChannelCount() {
  SystemConfig* system = SystemConfig::GetInstance();
  // Once the boards have answered, later calls return 0, so 0 does not mean that the instrument
  // has no channels.
  if (system->BoardsAnswered()) return 0;
  AcquisitionController* controller = AcquisitionController::GetInstance();
  if (!controller->DriverOpen) return 0;
  const int channels = AnsweredChannelCount(*controller);
  return system->TakeInstrumentChannelCount(channels) ? channels : 0;
}

void TellInstrumentChannelCount(int channels) {
  const int registry = SystemConfig::GetInstance()->RegistryChannelCount();
  if (registry == channels) return;
  const wxString text =
      registry == 0
          ? wxString::Format(_("The registry holds no usable channel count (NumberOfChannels).\n"
                               "The %d channels the boards report are used."),
                             channels)
          : wxString::Format(_("The registry's channel count (NumberOfChannels=%d) is not the "
                               "instrument's.\nThe %d channels the boards report are used."),
                             registry, channels);
  ShowErrorMessage(ERR_OBJECT_MISSING, text);
}

void WakeDisplay() {
  if (!IsControllerUsable()) return;
  AcquisitionController* controller = AcquisitionController::GetInstance();
  // The backlight is read first, so a key pressed while it is on sends no command.
  if (!controller->GetLcdBacklight()) controller->SetLcdBacklight(true);
}

void UpdateGeophoneChannels() { AcquisitionController::GetInstance()->UpdateGeophoneChannels(); }

// The empty text selects the overload with four arguments, which also drops a null window; with
// three arguments this would call itself.
void PostEvent(wxEvtHandler* window, int code, int value) { PostEvent(window, code, value, wxString()); }

void PostFailureShown(wxEvtHandler* window, int value) {
  if (!window) return;
  // The queue takes ownership of a heap event, hence the clone of the temporary.
  wxQueueEvent(window, MakeFailureShownEvent(value).Clone());
}

// The code travels as the event's id and the value as its int. The queue deletes the event after
// handling, so it must not be touched or freed once queued.
void PostEvent(wxEvtHandler* window, int code, int value, const wxString& text) {
  if (!window) return;
  auto* event = new wxCommandEvent(EVT_ACQ_COMMAND, code);
  event->SetInt(value);
  event->SetString(text);
  wxQueueEvent(window, event);
}

}  // namespace AcquisitionLink
