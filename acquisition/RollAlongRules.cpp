// The roll-along survey's hooks.
#include "acquisition/RollAlongRules.h"

#include <wx/intl.h>
#include <wx/log.h>

#include "acquisition/AcquisitionPrompt.h"
#include "records/CableLayout.h"
#include "records/SeismicRecord.h"
#include "records/SeismicRecordManager.h"
#include "records/SystemConfig.h"

bool RollAlongRules::Pre_Init() {
  wxLogMessage("RollAlongRules::Pre_Init()");
  return StandardRules::Pre_Init();
}

bool RollAlongRules::Post_Init() {
  wxLogMessage("RollAlongRules::Post_Init()");
  return StandardRules::Post_Init();
}

bool RollAlongRules::Pre_Arm() {
  wxLogMessage("RollAlongRules::Pre_Arm()");
  return StandardRules::Pre_Arm();
}

bool RollAlongRules::Post_Arm() {
  wxLogMessage("RollAlongRules::Post_Arm()");
  return StandardRules::Post_Arm();
}

bool RollAlongRules::Post_Trig() {
  wxLogMessage("RollAlongRules::Post_Trig()");
  return StandardRules::Post_Trig();
}

bool RollAlongRules::Pre_Stack() {
  wxLogMessage("RollAlongRules::Pre_Stack()");
  return StandardRules::Pre_Stack();
}

bool RollAlongRules::Post_Stack() {
  wxLogMessage("RollAlongRules::Post_Stack()");
  return StandardRules::Post_Stack();
}

bool RollAlongRules::Pre_Save() {
  wxLogMessage("RollAlongRules::Pre_Save()");
  return StandardRules::Pre_Save();
}

bool RollAlongRules::Post_Save() {
  wxLogMessage("RollAlongRules::Post_Save()");
  if (CableLayout* layout = Layout()) {
    if (Manager()->RollAlong(*Setup(), *layout)) {
      // The receivers stay where they are; only their channels rolled along.
      layout->SourceLocation = layout->SourceLocation + layout->SourceMoveup;
    } else {
      CurrentAcquisitionPrompt().ShowMessage(_("End of roll-along. Move receiver array to new position"),
                                             _("Info message"), PromptIcon::Information);
      // The receiver array moves up, and the roll starts again at the cable's start.
      layout->MoveUp();
      layout->StartTraceMap();
    }
  }
  SystemConfig::GetInstance()->NextRecordNumber();
  Record()->Modified = false;
  return true;
}

int RollAlongRules::MeasureMode() const { return MEASURE_ROLL_ALONG; }
