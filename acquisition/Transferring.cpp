// The TRANSFERRING state.
#include "acquisition/Transferring.h"

#include <wx/intl.h>
#include <wx/log.h>
#include <wx/utils.h>

#include "acquisition/AcquisitionController.h"
#include "acquisition/AcquisitionEvents.h"
#include "acquisition/AcquisitionIds.h"
#include "acquisition/AcquisitionRules.h"
#include "acquisition/Acquisition_FSM.h"
#include "records/AcquisitionSetup.h"
#include "records/SeismicRecord.h"

void Transferring::Enter() { Status(wxTRANSLATE("Transferring data ..."), AcqColour::Yellow, AcqColour::Black); }

int Transferring::DoAction(wxCommandEvent& event) {
  switch (event.GetId()) {
    case EVENT_CANCEL:
      Controller().CancelDataTransfer();
      return Rest();
    case EVENT_TRANSFER:
      wxLogMessage("Initiating data transfer ...");
      if (Controller().TransferData()) {
        wxLogMessage("Transfer OK!");
        QueueEvent(EVENT_TRANSFER_DONE);
      } else {
        wxLogMessage("Transfer FAILED!");
        QueueEvent(EVENT_FAILURE, static_cast<int>(ERR_TRANSFER_FAILED));
      }
      return TRANSFERRING;
    case EVENT_TRANSFER_DONE: {
      // A board that lost the arm or restarted between the arm and the end of the transfer
      // sent no true recording of the shot: the shot is left out, the stack kept as it was.
      const std::vector<int> lost = Controller().ArmLostBoards();
      if (!lost.empty()) {
        wxLogMessage("Shot incomplete: not stacked");
        ShowArmLost(_("ERROR: Shot incomplete!"), ArmLoss::Shot, lost);
        return Rest();
      }
      return Stack();
    }
    case EVENT_STOP_AND_SAVE:
      Controller().Disarm();
      return SaveStack();
    case EVENT_FAILURE: {
      wxLogMessage("Data transfer failure!");
      // A transfer that failed because a board restarted or went away names the board; the
      // instrument may tell that a moment after the failure.
      std::vector<int> lost = Controller().ArmLostBoards();
      for (int wait = 0; lost.empty() && wait < 10 && Controller().DriverOpen && !Controller().Simulated; ++wait) {
        wxMilliSleep(50);
        lost = Controller().ArmLostBoards();
      }
      if (!lost.empty()) {
        ShowArmLost(_("ERROR: Shot incomplete!"), ArmLoss::Shot, lost);
      } else {
        ShowError(static_cast<StatusCode>(event.GetInt()), _("Data transfer failed!"));
      }
      return Rest();
    }
    default:
      return 0;
  }
}

int Transferring::Stack() {
  wxLogMessage("Data transferred");
  AcquisitionController& controller = Controller();
  SeismicRecord& record = Record();
  if (controller.IsNoisyTrig()) record.WarningFlags |= SeismicRecord::WARNING_NOISY_TRIGGER;
  if (controller.IsEarlyTrig()) record.WarningFlags |= SeismicRecord::WARNING_EARLY_TRIGGER;
  if (Rules()) Rules()->Pre_Stack();
  const bool stacked = controller.StackData(*record.Traces);
  QueueCommand(ID_DATA_STACKED);
  const int mode = AcqSetup().StackingMode;
  if (mode != STACK_FAST) Refresh();
  if (mode == STACK_PREVIEW) return DATA_PENDING;
  if (!stacked) {
    // No trace takes part in the shot: it is neither counted nor followed by another arm.
    wxLogMessage("No active trace: the shot was not stacked");
    return Rest();
  }
  ++controller.ShotCount;
  record.Modified = true;
  if (Rules()) Rules()->Post_Stack();  // may queue the save, before the next arm
  if (mode != STACK_SINGLE) QueueEvent(EVENT_ARM);
  return NOT_ARMED;
}
