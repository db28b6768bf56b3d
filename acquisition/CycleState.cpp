// The shared actions of the acquisition cycle's states.
#include "acquisition/CycleState.h"

#include <wx/intl.h>
#include <wx/log.h>

#include "acquisition/AcquisitionController.h"
#include "acquisition/AcquisitionEvents.h"
#include "acquisition/AcquisitionRules.h"
#include "acquisition/Acquisition_FSM.h"
#include "records/CableLayout.h"
#include "records/SeismicRecord.h"

AcquisitionController& CycleState::Controller() const { return *AcquisitionController::GetInstance(); }

AcquisitionSetup& CycleState::AcqSetup() const { return *Machine()->Setup(); }

SeismicRecord& CycleState::Record() const { return *Machine()->Record(); }

AcquisitionRules* CycleState::Rules() const { return Machine()->Rules(); }

void CycleState::Status(const char* text, AcqColour background, AcqColour foreground) {
  if (StatusMessage* status = Machine()->Status()) {
    status->Show(wxGetTranslation(text), ColourOf(background), ColourOf(foreground));
  }
}

void CycleState::QueueCommand(int id, int value) { Machine()->PostEvent(wxEVT_MENU, id, value); }

void CycleState::QueueEvent(int code, int value) { Machine()->PostEvent(EVT_ACQ_COMMAND, code, value); }

void CycleState::QueueFailureShown(int value) { Machine()->PostEvent(MakeFailureShownEvent(value)); }

void CycleState::Refresh() { QueueCommand(wxID_REFRESH); }

void CycleState::Repaint() { Machine()->Repaint(); }

bool CycleState::RecordEmpty() const { return Record().Traces->IsClear(); }

int CycleState::Rest() const { return RecordEmpty() ? IDLE : NOT_ARMED; }

int CycleState::RestAfterFailedSave() {
  if (RecordEmpty()) Record().Modified = false;
  return Rest();
}

int CycleState::SaveStack() {
  if (RecordEmpty()) return IDLE;
  QueueEvent(EVENT_FORCE_SAVE);
  return NOT_ARMED;
}

bool CycleState::CommonOffset() const {
  return Rules() && Rules()->MeasureMode() == MEASURE_COMMON_OFFSET;
}

bool CycleState::ArmFailed() {
  wxLogMessage("ARM: failed!");
  // The boards that did not take the arm, asked before the disarm forgets them.
  const std::vector<int> refused = Controller().ArmLostBoards();
  // A refused arm may leave the instrument armed (it was armed already): disarm, so that the
  // next arm can succeed.
  Controller().Disarm();
  if (!refused.empty()) ShowArmLost(_("ERROR: Arm failed!"), ArmLoss::Arming, refused);
  Status(wxTRANSLATE("ERROR: Arm failed!"), AcqColour::Red, AcqColour::Black);
  Machine()->ShowAfterEntry(_("ERROR: Arm failed!"), ColourOf(AcqColour::Red), ColourOf(AcqColour::Black));
  return false;
}

bool CycleState::ArmSequenceA() {
  AcquisitionController& controller = Controller();
  if (!Rules() || Rules()->Pre_Arm()) {
    wxLogMessage("Acquisition setup: ok");
    controller.BeforeSampling();
    controller.PrepareTransfer();
    if (controller.Arm()) {
      wxLogMessage("ARM: ok");
      return true;
    }
  }
  return ArmFailed();
}

bool CycleState::ArmSequenceB() {
  AcquisitionController& controller = Controller();
  // Whatever was sent since the last arm (the noise monitor's 20 us and 512 samples, a live
  // change in the setup dialog) must not sample into the record's traces.
  if (!SetupHardwareForArm(controller, AcqSetup())) return ArmFailed();
  controller.PrepareTransfer();
  if (controller.Arm()) {
    wxLogMessage("ARM: ok");
    return true;
  }
  return ArmFailed();
}
