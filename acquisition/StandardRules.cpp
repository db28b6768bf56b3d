// The standard survey's hooks.
#include "acquisition/StandardRules.h"

#include <wx/log.h>

#include <vector>

#include "acquisition/AcquisitionController.h"
#include "acquisition/AcquisitionEvents.h"
#include "records/AcquisitionSetup.h"
#include "records/CableLayout.h"
#include "records/SeismicRecord.h"
#include "records/SeismicRecordManager.h"
#include "records/SystemConfig.h"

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
  SeismicRecord* record = Record();
  TraceArray& traces = *record->Traces;
  // The new shot is shown alone, but each trace keeps counting the shots of its stack.
  std::vector<uint32_t> counts;
  counts.reserve(traces.GetCount());
  for (unsigned i = 0; i < traces.GetCount(); ++i) counts.push_back(traces.Item(i)->StackCount);
  Controller()->SaveStack(traces);
  record->ClearAll();
  for (unsigned i = 0; i < traces.GetCount(); ++i) traces.Item(i)->StackCount = counts[i];
  return true;
}

bool StandardRules::Post_Stack() {
  wxLogMessage("StandardRules::Post_Stack()");
  const AcquisitionSetup& setup = *Setup();
  if (setup.StackingMode == STACK_PREVIEW) Controller()->RestoreStack(*Record()->Traces);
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
  SystemConfig::GetInstance()->NextRecordNumber();
  Record()->Modified = false;
  return true;
}

int StandardRules::MeasureMode() const { return MEASURE_STANDARD; }
