// The IDLE state.
#include "acquisition/Idle.h"

#include <wx/intl.h>
#include <wx/log.h>

#include "acquisition/AcquisitionController.h"
#include "acquisition/AcquisitionEvents.h"
#include "acquisition/AcquisitionIds.h"
#include "acquisition/AcquisitionRules.h"
#include "acquisition/Acquisition_FSM.h"
#include "acquisition/CommonOffsetRules.h"
#include "records/AcquisitionSetup.h"
#include "records/SeismicRecord.h"
#include "records/SystemConfig.h"

void Idle::Enter() {
  Status(wxTRANSLATE("No data"), AcqColour::Black, AcqColour::Green);
  if (Rules()) Rules()->Pre_Init();
  Refresh();
}

void Idle::Exit() {
  if (Rules()) Rules()->Post_Init();
}

int Idle::DoAction(wxCommandEvent& event) {
  switch (event.GetId()) {
    case EVENT_ARM:
      if (AcqSetup().ArmInputMode != SETUP_ARM_OFF && AcqSetup().ExternalArmVerify) return ARM_PENDING;
      return ArmSequenceA() ? ARMED : IDLE;
    case EVENT_EXTERNAL_ARM:
      return ArmSequenceA() ? ARMED : IDLE;
    case EVENT_USER_ARM:
      if (!CheckBoardsOnline()) {
        Controller().Disarm();
        return IDLE;
      }
      // Not armed here: an arm the boards hold is not the program's.
      Controller().ReleaseKeptArm();
      return ArmSequenceA() ? ARMED : IDLE;
    case EVENT_SELECT_POSITION:
      if (auto* commonOffset = dynamic_cast<CommonOffsetRules*>(Rules())) {
        commonOffset->SelectPosition(static_cast<uint16_t>(event.GetInt()));
      }
      return 0;
    case EVENT_RECORD_CHANGED:
      // A record number set meanwhile (Preferences) names the record waiting here.
      if (!CommonOffset() && Record().RecordNumber != SystemConfig::GetInstance()->RecordNumber) {
        Record().Initialize(SystemConfig::GetRecordFileName());
        Refresh();
      }
      Repaint();
      return 0;
    case EVENT_GEOPHONE_TEST:
      return TESTING;
    case EVENT_SAVE:
    case EVENT_FORCE_SAVE:
      // The window saves a geophone test it still holds after its save failed; otherwise a
      // save finds nothing here.
      QueueCommand(ID_SAVE_GEOPHONE_TEST);
      return 0;
    case EVENT_SETUP_CHANGED:
      Controller().UpdateTrigSetup(AcqSetup(), Machine());
      return IDLE;
    case EVENT_TEST_SIGNAL:
      wxLogMessage("%s", _("Enabling simulated measurings"));
      Controller().Simulated = true;
      Status(wxTRANSLATE("Running simulated!"), AcqColour::Blue, AcqColour::Black);
      Refresh();
      return IDLE;
    default:
      // A save finds nothing to save here: the rules are not asked (in common offset they
      // would store empty traces and move the layout).
      return 0;
  }
}
