// The ARMED state.
#include "acquisition/Armed.h"

#include <wx/intl.h>
#include <wx/log.h>

#include "acquisition/AcquisitionController.h"
#include "acquisition/AcquisitionEvents.h"
#include "acquisition/AcquisitionIds.h"
#include "acquisition/Acquisition_FSM.h"
#include "records/AcquisitionSetup.h"
#include "records/SeismicRecord.h"

void Armed::Enter() {
  if (StartThread(NotifyTrig::Create, Machine()->Target())) {
    Status(wxTRANSLATE("<<< ARMED >>>"), AcqColour::Green, AcqColour::Black);
    Record().WarningFlags = 0;
  } else {
    wxLogMessage("FAILED TO CREATE THREAD");
  }
  if (AcqSetup().NoiseMonitorEnabled == 1) QueueCommand(ID_START_NOISE_MONITOR);
  Controller().OnArmed();
}

void Armed::Exit() {
  if (AcqSetup().NoiseMonitorEnabled == 1) QueueCommand(ID_STOP_NOISE_MONITOR);
}

int Armed::DoAction(wxCommandEvent& event) {
  switch (event.GetId()) {
    case EVENT_CANCEL:
      KillThread();
      Controller().Disarm();
      return Rest();
    case EVENT_FORCE_TRIG:
      if (!Controller().Trig()) Status(wxTRANSLATE("ERROR: Trig failed!"), AcqColour::Red, AcqColour::Black);
      return 0;
    case EVENT_SAVE:
    case EVENT_FORCE_SAVE:
    case EVENT_SAVE_AS:
      KillThread();
      Controller().Disarm();
      if (RecordEmpty()) return IDLE;
      Machine()->PostEvent(event);  // NOT_ARMED saves
      return NOT_ARMED;
    case EVENT_TRIGGERED:
      // Only the end of this state's own poll counts.
      return TakePollEvent(event) ? TRIGGERED : 0;
    case EVENT_STOP_AND_SAVE:
      KillThread();
      Controller().Disarm();
      return SaveStack();
    case EVENT_BOARDS_OFFLINE:
      // The boards went away or lost the arm: they come back unarmed, so the window no longer
      // says armed. The stack in memory stays; the operator arms again once they are back.
    {
      KillThread();
      const std::vector<int> lost = Controller().ArmLostBoards();
      Controller().Disarm();
      ShowArmLost(_("ERROR: Boards offline!"), ArmLoss::WhileArmed, lost);
      return Rest();
    }
    case EVENT_TEST_SIGNAL:
      KillThread();
      Controller().Simulated = true;
      QueueEvent(EVENT_TRANSFER);
      Status(wxTRANSLATE("Generating test data!"), AcqColour::Blue, AcqColour::Black);
      return TRANSFERRING;
    default:
      return 0;
  }
}
