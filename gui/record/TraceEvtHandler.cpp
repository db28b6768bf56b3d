// TraceEvtHandler: the splitter keys of the views.
#include "gui/record/TraceEvtHandler.h"

#include <wx/config.h>

#include "display/ViewBaseRules.h"
#include "gui/record/RecordViewBase.h"
#include "gui/record/RecordViewFrame.h"

// Catches character events ahead of the view's own handlers, turns Ctrl combinations that
// SplitterKey accepts into sash moves, and forwards the rest.
bool TraceEvtHandler::ProcessEvent(wxEvent& event) {
  if (event.GetEventType() == wxEVT_CHAR) {
    auto& key = static_cast<wxKeyEvent&>(event);
    auto* view = dynamic_cast<RecordViewBase*>(event.GetEventObject());
    if (view && view->frame && key.ControlDown()) {
      RecordViewFrame* frame = view->frame;
      const SplitterMove move = SplitterKey(key.GetKeyCode(), true, frame->IsDetailsShown());
      if (move.consumed) {
        frame->MoveSash(move.splitterId, move.delta);
        // Get(false) creates no configuration; with none set, the sash still moves but nothing is
        // saved.
        frame->SaveFrameLayout(wxConfigBase::Get(false));
        // Ends processing here, otherwise Ctrl+Up would also reach TraceView::OnChar and step the
        // trace.
        return true;
      }
    }
  }
  return wxEvtHandler::ProcessEvent(event);
}
