// The roll-along survey's hooks.
#include "acquisition/RollAlongRules.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>

#include "acquisition/AcquisitionController.h"
#include "acquisition/AcquisitionPrompt.h"
#include "records/CableLayout.h"
#include "records/SeismicRecord.h"
#include "records/SeismicRecordManager.h"
#include "records/SystemConfig.h"

namespace {

// Whether a trace of the roll-along window would record a channel beyond the geophones (a map
// made before the instrument told where its trigger board begins, or left in the settings).
bool OffTheGeophones(const CableLayout& layout) {
  const int geophones = SystemConfig::GetInstance()->GetGeophoneChannels();
  const size_t traces = std::min<size_t>(layout.NrOfActiveTraces, layout.TraceMap.size());
  for (size_t j = 0; j < traces; ++j) {
    if (layout.TraceMap[j].channel > geophones) return true;
  }
  return false;
}

// Starts the window again on the geophone channels when it lies beyond them; true when it did.
bool KeepOnTheGeophones(CableLayout* layout) {
  if (!layout || !OffTheGeophones(*layout)) return false;
  wxLogMessage("Roll-along window beyond the geophone channels: it starts again at their start");
  layout->StartTraceMap();
  return true;
}

}  // namespace

bool RollAlongRules::Pre_Init() {
  wxLogMessage("RollAlongRules::Pre_Init()");
  Controller()->UpdateGeophoneChannels();
  KeepOnTheGeophones(Layout());
  return StandardRules::Pre_Init();
}

bool RollAlongRules::Post_Init() {
  wxLogMessage("RollAlongRules::Post_Init()");
  return StandardRules::Post_Init();
}

bool RollAlongRules::Pre_Arm() {
  wxLogMessage("RollAlongRules::Pre_Arm()");
  const bool ok = StandardRules::Pre_Arm();
  // The instrument, set up now, tells where its geophone channels end.
  if (ok) Controller()->UpdateGeophoneChannels();
  if (ok && KeepOnTheGeophones(Layout())) Manager()->Apply(*Setup(), *Layout());
  return ok;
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
  RecordWritten();
  Record()->Modified = false;
  return true;
}

int RollAlongRules::MeasureMode() const { return MEASURE_ROLL_ALONG; }
