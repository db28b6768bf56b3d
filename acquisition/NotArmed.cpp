// The NOT_ARMED state.
#include "acquisition/NotArmed.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <chrono>
#include <thread>

#include "acquisition/AcquisitionController.h"
#include "acquisition/AcquisitionEvents.h"
#include "acquisition/AcquisitionIds.h"
#include "acquisition/AcquisitionPrompt.h"
#include "acquisition/AcquisitionRules.h"
#include "acquisition/Acquisition_FSM.h"
#include "acquisition/StatusMessage.h"
#include "records/AcquisitionSetup.h"
#include "records/SeismicRecord.h"

void NotArmed::Enter() {
  // The record counts as changed from its shot on (TRANSFERRING, DATA_PENDING): coming back
  // here from an arm that took no shot leaves a saved record saved.
  Status(wxTRANSLATE("Data in memory"), AcqColour::Blue, AcqColour::White);
}

int NotArmed::DoAction(wxCommandEvent& event) {
  switch (event.GetId()) {
    case EVENT_SAVE:
      return Save();
    case EVENT_FORCE_SAVE:
      // A common-offset record's file name is the project's: its shots are stored as trace
      // files by the rules, never written over the project file.
      if (CommonOffset()) return Save();
      QueueCommand(wxID_SAVE, 1);
      return SAVING;
    case EVENT_SAVE_AS:
      return SaveAs();
    case EVENT_DELETE_SHOT:
      return DeleteLastShot();
    case EVENT_CLEAR_ALL_TRACES:
      Record().Modified = true;
      QueueCommand(ID_CLEAR_ALL_TRACES);
      return NOT_ARMED;
    case EVENT_CLEAR_ACTIVE_TRACES:
      Record().Modified = true;
      QueueCommand(ID_CLEAR_ACTIVE_TRACES);
      return NOT_ARMED;
    case EVENT_CLEAR_CURRENT_TRACE:
      Record().Modified = true;
      QueueCommand(ID_CLEAR_CURRENT_TRACE);
      return NOT_ARMED;
    case EVENT_SAVED:
      // The operator's own save of the record (Ctrl+S), not one this state asked for: the data
      // stay in memory to be stacked on, and the record counts as saved until the next shot.
      Record().Modified = false;
      if (!event.GetString().empty()) {
        if (StatusMessage* status = Machine()->Status()) {
          status->Show(wxString::Format(_("Saved %s"), event.GetString()), ColourOf(AcqColour::Blue),
                       ColourOf(AcqColour::White));
        }
      }
      return 0;
    case EVENT_RECORD_CHANGED:
      if (RecordEmpty()) {
        Record().Modified = false;
        return IDLE;
      }
      Repaint();
      return 0;
    case EVENT_SETUP_CHANGED:
      Controller().UpdateTrigSetup(AcqSetup(), Machine());
      return NOT_ARMED;
    case EVENT_STOP_AND_SAVE:
      if (!RecordEmpty()) QueueEvent(EVENT_FORCE_SAVE);
      return NOT_ARMED;
    case EVENT_USER_ARM:
      if (!CheckBoardsOnline()) {
        Controller().Disarm();
        return NOT_ARMED;
      }
      // Not armed here: an arm the boards hold is not the program's.
      Controller().ReleaseKeptArm();
      return ArmAgain();
    case EVENT_ARM:
      if (AcqSetup().ArmInputMode != SETUP_ARM_OFF && AcqSetup().ExternalArmVerify) return ARM_PENDING;
      return ArmAgain();
    case EVENT_EXTERNAL_ARM:
      return ArmAgain();
    case EVENT_TEST_SIGNAL:
      wxLogMessage("%s", _("Generate test data"));
      Controller().Simulated = true;
      Refresh();
      return NOT_ARMED;
    case EVENT_FAILURE:
      if (static_cast<StatusCode>(event.GetInt()) == WARN_SAVE_CANCELLED) {
        // The operator's own cancel (Save As closed, Overwrite answered No): nothing failed, the
        // data stay in memory.
        wxLogMessage("Saving data aborted");
      } else if (static_cast<StatusCode>(event.GetInt()) == ERR_DELETE_SHOT_FAILED) {
        wxLogMessage("Delete last shot from stack failed!");
        ShowError(ERR_DELETE_SHOT_FAILED,
                  _("Delete last shot from stack failed.\n\nReasons:\n  * Last shot has already been "
                    "deleted.\n  * Last shot already overwritten with new data.\n"));
      } else {
        // A save the machine did not start, or a save the common-offset rules refused: the data
        // stay in memory. A cause the operator has been shown is not followed by a second box.
        wxLogMessage("Saving data failure!");
        if (!FailureCauseShown(event)) {
          ShowError(static_cast<StatusCode>(event.GetInt()), _("Saving data failed."));
        }
      }
      return RestAfterFailedSave();
    default:
      return 0;
  }
}

int NotArmed::Save() {
  const bool allowed = !Rules() || Rules()->Pre_Save();
  if (CommonOffset()) {
    // The rules wrote the traces themselves; a refusal they have told the operator why.
    if (!allowed) {
      QueueFailureShown();
      return NOT_ARMED;
    }
    QueueEvent(EVENT_SAVED);
    return SAVING;
  }
  if (!allowed) return NOT_ARMED;
  QueueCommand(wxID_SAVE);
  return SAVING;
}

int NotArmed::SaveAs() {
  if (CommonOffset()) {
    // The shot is stored as trace files first; then the project is exported.
    if (!Rules()->Pre_Save()) {
      QueueFailureShown();
      return NOT_ARMED;
    }
  }
  QueueCommand(wxID_SAVEAS);
  return SAVING;
}

int NotArmed::DeleteLastShot() {
  if (!CurrentAcquisitionPrompt().AskYesNo(_("Delete last shot?"), _("Confirm?"))) return NOT_ARMED;
  AcquisitionController& controller = Controller();
  if (!controller.DeleteFromStack(*Record().Traces)) {
    wxLogMessage("DeleteFromStack() failed!");
    QueueEvent(EVENT_FAILURE, static_cast<int>(ERR_DELETE_SHOT_FAILED));
    return NOT_ARMED;
  }
  if (controller.ShotCount > 0) --controller.ShotCount;
  Refresh();
  if (!RecordEmpty()) {
    Record().Modified = true;
    return NOT_ARMED;
  }
  // The only shot is gone: nothing is left to save.
  Record().Modified = false;
  return IDLE;
}

int NotArmed::ArmAgain() {
  if (ArmSequenceB()) return ARMED;
  std::this_thread::sleep_for(std::chrono::milliseconds(3));
  return NOT_ARMED;
}
