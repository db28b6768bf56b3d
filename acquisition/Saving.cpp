// The SAVING state.
#include "acquisition/Saving.h"

#include <wx/intl.h>
#include <wx/log.h>

#include "acquisition/AcquisitionEvents.h"
#include "acquisition/AcquisitionRules.h"
#include "acquisition/Acquisition_FSM.h"
#include "acquisition/StatusMessage.h"
#include "records/AcquisitionSetup.h"
#include "records/SeismicRecord.h"

void Saving::Enter() { Status(wxTRANSLATE("<<<SAVING>>>"), AcqColour::Yellow, AcqColour::Black); }

int Saving::DoAction(wxCommandEvent& event) {
  switch (event.GetId()) {
    case EVENT_SAVED:
      // The state line names the file written (the event's text) over the next state's own.
      if (!event.GetString().empty()) {
        Machine()->ShowAfterEntry(wxString::Format(_("Saved %s"), event.GetString()),
                                  ColourOf(AcqColour::Black), ColourOf(AcqColour::Green));
      }
      Record().Modified = false;
      if (!CommonOffset()) {
        Record().ClearAll();
        Refresh();
      }
      if (Rules()) Rules()->Post_Save();
      if (AcqSetup().RearmMode == REARM_AUTO) QueueEvent(EVENT_ARM);
      return IDLE;
    case EVENT_FAILURE: {
      wxLogMessage("Saving data failure!");
      const StatusCode code = static_cast<StatusCode>(event.GetInt());
      // The operator's own cancel (Save As closed, Overwrite answered No) needs no box; the main
      // window has shown why a file could not be written: one box says it.
      if (code != WARN_SAVE_CANCELLED && !FailureCauseShown(event)) {
        ShowError(code, _("Saving data failed."));
      }
      // A common-offset export fails after the shot was stored as trace files.
      return RestAfterFailedSave();
    }
    default:
      return 0;
  }
}
