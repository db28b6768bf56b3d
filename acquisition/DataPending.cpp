// The DATA_PENDING state.
#include "acquisition/DataPending.h"

#include "acquisition/AcquisitionController.h"
#include "acquisition/AcquisitionEvents.h"
#include "acquisition/AcquisitionIds.h"
#include "acquisition/AcquisitionRules.h"
#include "acquisition/Acquisition_FSM.h"
#include "records/SeismicRecord.h"

// Puts a previewed shot to the operator and settles the stack by the answer. Accepting adds the
// record's traces to the saved stack and counts the shot, while rejecting or stopping adds
// nothing.
void DataPending::Enter() {
  Status(wxTRANSLATE("Accept or reject?"), AcqColour::YellowGreen, AcqColour::Black);
}

void DataPending::Exit() { QueueEvent(EVENT_ARM); }

int DataPending::DoAction(wxCommandEvent& event) {
  AcquisitionController& controller = Controller();
  switch (event.GetId()) {
    case EVENT_ACCEPT:
      controller.AddToSavedStack(*Record().Traces);
      ++controller.ShotCount;
      Record().Modified = true;
      if (Rules()) Rules()->Post_Stack();
      Refresh();
      QueueCommand(ID_DATA_STACKED);
      return Rest();
    case EVENT_REJECT:
    case EVENT_STOP_AND_SAVE:
      // The accepted stack comes back without the shown shot, which can then no longer be
      // taken off the stack.
      if (Rules()) Rules()->Post_Stack();
      Refresh();
      controller.LastShotDeletable = false;
      // Decided only after Post_Stack, because the next state depends on what the record then
      // holds: IDLE if its traces are clear, otherwise NOT_ARMED.
      if (event.GetId() == EVENT_REJECT) return Rest();
      return SaveStack();
    default:
      return 0;
  }
}
