// The ARM_PENDING state.
#include "acquisition/ArmPending.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "acquisition/AcquisitionController.h"
#include "acquisition/AcquisitionEvents.h"
#include "records/AcquisitionSetup.h"

namespace {

// Bounds the wait for the arm input and turns its outcome into the next state. Enter() starts a
// one-shot timer; DoAction() stops it when an event ends the wait early, then arms, disarms or
// saves, and returns the identifier of the state to enter.
constexpr int kMinTimeoutMs = 100;
constexpr int kMaxTimeoutMs = 120000;

}  // namespace

// For example, 0 gives 100, 5000 stays 5000 and 300000 gives 120000.
int ArmPending::TimeoutMs(int verifyTimeout) { return std::clamp(verifyTimeout, kMinTimeoutMs, kMaxTimeoutMs); }

void ArmPending::Enter() {
  Status(wxTRANSLATE("<<< Pending ARM ... >>>"), AcqColour::Yellow, AcqColour::Black);
  timeout_.StartOnce(TimeoutMs(AcqSetup().VerifyTimeout));
}

int ArmPending::DoAction(wxCommandEvent& event) {
  switch (event.GetId()) {
    case EVENT_EXTERNAL_ARM: {
      timeout_.Stop();
      // With shots in memory the arm keeps them: no new record, the shot count goes on.
      const bool empty = RecordEmpty();
      if (empty ? ArmSequenceA() : ArmSequenceB()) return ARMED;
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
      return Rest();
    }
    case EVENT_CANCEL:
      wxLogMessage("Pending arm aborted.");
      timeout_.Stop();
      Controller().Disarm();
      return Rest();
    case EVENT_ARM_TIMEOUT: {
      wxLogMessage("Pending arm timed out.");
      Controller().Disarm();
      // The next state is settled before the error is shown, so the message has no say in it.
      const int rest = Rest();
      ShowError(ERR_ARM_TIMEOUT, _("Pending arm timed out!"));
      return rest;
    }
    case EVENT_STOP_AND_SAVE:
      timeout_.Stop();
      Controller().Disarm();
      return SaveStack();
    // With 0 the machine changes no state, so the timer keeps running.
    default:
      return 0;
  }
}
