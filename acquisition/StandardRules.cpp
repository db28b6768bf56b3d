// The standard survey's hooks.
#include "acquisition/StandardRules.h"

#include <wx/log.h>

#include "acquisition/AcquisitionController.h"
#include "acquisition/AcquisitionEvents.h"
#include "acquisition/RecordNumbers.h"
#include "records/AcquisitionSetup.h"
#include "records/CableLayout.h"
#include "records/SeismicRecord.h"
#include "records/SeismicRecordManager.h"
#include "records/SystemConfig.h"

// Carries one record through the survey's cycle. Pre_Init empties and names it, and Pre_Arm hands
// it to the controller again before setting up the hardware. Pre_Stack and Post_Stack bracket the
// preview of a new shot, and Post_Save moves the layout and the record number on. The remaining
// hooks only log and agree.
bool StandardRules::Pre_Init() {
  wxLogMessage("StandardRules::Pre_Init()");
  SeismicRecord* record = Record();
  record->ClearAll();
  record->Initialize(SystemConfig::GetRecordFileName());
  if (Layout()) Manager()->Apply(*Setup(), *Layout());
  Controller()->SetRecord(*Setup(), record);
  return true;
}

bool StandardRules::Post_Init() {
  wxLogMessage("StandardRules::Post_Init()");
  return true;
}

bool StandardRules::Pre_Arm() {
  wxLogMessage("StandardRules::Pre_Arm()");
  Controller()->SetRecord(*Setup(), Record());
  const bool ok = SetupHardwareForArm(*Controller(), *Setup());
  // The layout is applied after the hardware setup, and not at all when that failed.
  if (ok && Layout()) Manager()->Apply(*Setup(), *Layout());
  return ok;
}

bool StandardRules::Post_Arm() {
  wxLogMessage("StandardRules::Post_Arm()");
  return true;
}

bool StandardRules::Post_Trig() {
  wxLogMessage("StandardRules::Post_Trig()");
  return true;
}

bool StandardRules::Pre_Stack() {
  wxLogMessage("StandardRules::Pre_Stack()");
  if (Setup()->StackingMode != STACK_PREVIEW) return true;
  // The new shot is shown alone while the stack waits for the answer, each trace still
  // counting the shots of its stack.
  Controller()->SaveStack(*Record()->Traces);
  return true;
}

bool StandardRules::Post_Stack() {
  wxLogMessage("StandardRules::Post_Stack()");
  const AcquisitionSetup& setup = *Setup();
  // Undoes the SaveStack of Pre_Stack, so StackingMode must stay the same between the two calls.
  if (setup.StackingMode == STACK_PREVIEW) Controller()->RestoreStack(*Record()->Traces);
  // Zero or less turns automatic saving off, and testing that first keeps a negative count out of
  // the unsigned cast. With NoOfStacks 3, the third shot queues the save.
  if (setup.NoOfStacks > 0 && Controller()->ShotCount >= static_cast<uint32_t>(setup.NoOfStacks)) {
    QueueEvent(EVENT_SAVE);
  }
  return true;
}

bool StandardRules::Pre_Save() {
  wxLogMessage("StandardRules::Pre_Save()");
  return true;
}

bool StandardRules::Post_Save() {
  wxLogMessage("StandardRules::Post_Save()");
  if (Layout()) Layout()->MoveUp();
  RecordWritten();
  Record()->Modified = false;
  return true;
}

// After record 7 the next is 8, or 9 if the folder already holds a file for 8; a higher number
// already set is kept as the start.
void StandardRules::RecordWritten() { RecordNumbers::AdvancePast(*Record()); }

int StandardRules::MeasureMode() const { return MEASURE_STANDARD; }
