// The TESTING state.
#include "acquisition/Testing.h"

#include <wx/intl.h>

#include "acquisition/AcquisitionEvents.h"
#include "acquisition/AcquisitionIds.h"

void Testing::Enter() {
  Status(wxTRANSLATE("<<< Testing >>>"), AcqColour::Yellow, AcqColour::Black);
  QueueCommand(ID_RUN_GEOPHONE_TEST);
}

void Testing::Exit() { QueueCommand(ID_END_GEOPHONE_TEST); }

int Testing::DoAction(wxCommandEvent& event) {
  switch (event.GetId()) {
    case EVENT_GEOPHONE_TEST_DONE:
      Status(wxTRANSLATE("Geophone test data"), AcqColour::Green, AcqColour::Black);
      QueueCommand(wxID_SAVE, 1);  // the test record shown, without asking
      return 0;
    case EVENT_CANCEL:
      return IDLE;
    case EVENT_FAILURE: {
      // A save of the test's record whose cause the main window has shown: one box says it.
      if (FailureCauseShown(event)) return IDLE;
      const StatusCode code = static_cast<StatusCode>(event.GetInt());
      ShowError(code, code == ERR_GEOPHONE_TEST ? _("The geophone test failed") : _("Operation failed."));
      return IDLE;
    }
    default:
      return 0;
  }
}
