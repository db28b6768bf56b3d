// The main window's trace selection: Goto Trace, Replace Trace and the current trace of the
// acquisition window's views.
#include "gui/app/QuarloFrame.h"

#include "display/TraceWindow.h"
#include "gui/app/AcquisitionLink.h"
#include "gui/app/GotoTraceDialogue.h"
#include "display/QuarloIds.h"
#include "gui/record/AcquisitionViewFrame.h"
#include "gui/record/FrequencyView.h"
#include "gui/record/RecordView.h"
#include "gui/record/TraceView.h"
#include "records/SeismicRecord.h"

void QuarloFrame::OnGotoTrace(wxCommandEvent&) {
  if (!currentAcqRecord) return;
  GotoTraceDialogue dialog(this, currentAcqRecord, _("Goto trace"), _("Go to trace number"));
  if (dialog.ShowModal() == wxID_OK) ShowTrace(dialog.traceNumber);
}

void QuarloFrame::OnReplaceTrace(wxCommandEvent&) {
  auto* window = dynamic_cast<AcquisitionViewFrame*>(GetActiveChild());
  if (!window || !window->IsAcquisitionFrame()) return;
  GotoTraceDialogue dialog(this, window->record, _("Replace Trace"), _("Replace trace number"));
  if (dialog.ShowModal() != wxID_OK) return;
  const int traceNumber = dialog.traceNumber;
  ShowTrace(traceNumber);
  // The state machine records the next shot again from this trace on; the layout geometry
  // dialog opens after this command to check the positions.
  AcquisitionLink::PostEvent(window, AcquisitionLink::EVENT_SELECT_POSITION, traceNumber);
  wxQueueEvent(this, new wxCommandEvent(wxEVT_MENU, ID_SETUP_LAYOUT_GEOMETRY));
}

void QuarloFrame::SelectTrace(int position) {
  // The acquisition window holds the record that was paged, whatever tab is in front.
  AcquisitionViewFrame* window = FindAcquisitionFrame();
  if (!window || !window->traces || window->traces->IsEmpty()) return;
  const int index =
      TraceWindow::ClampPosition(position, static_cast<int>(window->traces->GetCount())) - 1;
  window->recordView->currentTrace = index;
  window->frequencyView->SetCurrentTrace(index);
  window->traceView->SetCurrentTrace(index);
  window->RefreshViews();
}
