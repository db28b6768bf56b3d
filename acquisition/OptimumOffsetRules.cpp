// The optimum-offset survey's hooks.
#include "acquisition/OptimumOffsetRules.h"

#include <wx/intl.h>
#include <wx/log.h>

#include "acquisition/AcquisitionController.h"
#include "acquisition/AcquisitionPrompt.h"
#include "records/CableLayout.h"
#include "records/SeismicRecord.h"

bool OptimumOffsetRules::Pre_Init() {
  wxLogMessage("OptimumOffsetRules::Pre_Init()");
  // The record takes the geophone channels, before the trigger board's.
  Controller()->UpdateGeophoneChannels();
  return StandardRules::Pre_Init();
}

bool OptimumOffsetRules::Post_Init() {
  wxLogMessage("OptimumOffsetRules::Post_Init()");
  return StandardRules::Post_Init();
}

bool OptimumOffsetRules::Pre_Arm() {
  wxLogMessage("OptimumOffsetRules::Pre_Arm()");
  Controller()->UpdateGeophoneChannels();
  return StandardRules::Pre_Arm();
}

bool OptimumOffsetRules::Post_Arm() {
  wxLogMessage("OptimumOffsetRules::Post_Arm()");
  return StandardRules::Post_Arm();
}

bool OptimumOffsetRules::Post_Trig() {
  wxLogMessage("OptimumOffsetRules::Post_Trig()");
  return StandardRules::Post_Trig();
}

bool OptimumOffsetRules::Pre_Stack() {
  wxLogMessage("OptimumOffsetRules::Pre_Stack()");
  return StandardRules::Pre_Stack();
}

bool OptimumOffsetRules::Post_Stack() {
  wxLogMessage("OptimumOffsetRules::Post_Stack()");
  return StandardRules::Post_Stack();
}

bool OptimumOffsetRules::Pre_Save() {
  wxLogMessage("OptimumOffsetRules::Pre_Save()");
  TraceArray& traces = *Record()->Traces;
  const unsigned count = traces.GetCount();
  unsigned active = 0;
  while (active < count && !traces.Item(active)->MapItem.stack) ++active;
  if (active == count) {
    wxLogMessage("No active trace: nothing is saved");
    Repaint();
    CurrentAcquisitionPrompt().ShowMessage(
        _("No trace is active: nothing is saved.\n\nMake a trace active in the receiver spread "
          "(its Stack column)."),
        _("Save refused"), PromptIcon::Warning);
    return false;
  }
  Trace& trace = *traces.Item(active);
  if (trace.StackCount == 0) {
    // Not shot yet: the active trace stays until it holds a stack.
    const int number = static_cast<int>(active + 1);
    wxLogMessage("Trace %d holds no shot yet", number);
    Repaint();
    CurrentAcquisitionPrompt().ShowMessage(
        wxString::Format(_("Trace %d holds no shot yet.\n\nIt stays the active trace: the next "
                           "shot is recorded on it."),
                         number),
        _("Save refused"), PromptIcon::Warning);
    return false;
  }
  if (active + 1 < count) {
    trace.MapItem.stack = false;
    TraceMapItem& next = traces.Item(active + 1)->MapItem;
    next.stack = true;
    next.on = true;
    // The next trace collects a stack of its own: automatic saving counts its shots from 0.
    Controller()->ShotCount = 0;
    Repaint();
    return false;
  }
  // The last trace stays active until the record is written: a cancelled or failed save leaves
  // it to be saved again.
  Repaint();
  return true;
}

bool OptimumOffsetRules::Post_Save() {
  wxLogMessage("OptimumOffsetRules::Post_Save()");
  TraceArray& traces = *Record()->Traces;
  for (unsigned i = 0; i < traces.GetCount(); ++i) traces.Item(i)->MapItem.stack = false;
  return StandardRules::Post_Save();
}

int OptimumOffsetRules::MeasureMode() const { return MEASURE_OPTIMUM_OFFSET; }
