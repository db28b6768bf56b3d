// The minimal record window.
#include "gui/record/RecordViewFrame.h"

#include <wx/dcbuffer.h>
#include <wx/menu.h>
#include <wx/sizer.h>

#include <algorithm>

#include "display/ViewOptions.h"
#include "gui/app/QuarloIds.h"
#include "records/FirFilter.h"
#include "records/SeismicRecord.h"

RecordViewStandIn::RecordViewStandIn(RecordViewFrame* frame, wxWindow* parent, wxWindowID id)
    : wxPanel(parent, id), frame(frame) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &RecordViewStandIn::OnPaint, this);
}

void RecordViewStandIn::SetCurrentTrace(int index) {
  const int count = frame->traces ? static_cast<int>(frame->traces->GetCount()) : 0;
  if (index >= 0 && index < count) currentTrace = index;
  Refresh();
}

void RecordViewStandIn::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  dc.SetBackground(wxBrush(wxColour(192, 192, 192)));
  dc.Clear();
  dc.SetTextForeground(wxColour(0, 0, 100));
  const TraceArray* traces = frame->traces;
  const SeismicRecord* record = frame->record;
  int y = 6;
  if (GetId() == ID_RECORD_VIEW && record) {
    dc.DrawText(record->RecordName.empty() ? record->GetFileName() : record->RecordName, 8, y);
    y += dc.GetCharHeight() + 4;
  }
  if (!traces || traces->IsEmpty()) return;
  const Trace* current = traces->Item(static_cast<unsigned>(currentTrace));
  if (GetId() != ID_RECORD_VIEW) {
    if (current) dc.DrawText(wxString::Format("Trace %u", current->Number), 8, y);
    return;
  }
  // One cell per position: the trace's number, dark when it holds no data, framed when current.
  const int cell = std::max(28, dc.GetTextExtent("00000").x + 6);
  const int perRow = std::max(1, (GetClientSize().x - 16) / cell);
  for (unsigned i = 0; i < traces->GetCount(); ++i) {
    const Trace* trace = traces->Item(i);
    const int x = 8 + static_cast<int>(i % perRow) * cell;
    const int top = y + static_cast<int>(i / perRow) * (dc.GetCharHeight() + 8);
    dc.SetPen(static_cast<int>(i) == currentTrace ? wxPen(wxColour(255, 0, 0), 2) : *wxGREY_PEN);
    dc.SetBrush(wxBrush(trace->StackCount > 0 || trace->FromFile ? wxColour(190, 230, 230)
                                                                   : wxColour(160, 160, 160)));
    dc.DrawRectangle(x, top, cell - 4, dc.GetCharHeight() + 4);
    dc.DrawText(wxString::Format("%u", trace->Number), x + 3, top + 2);
  }
}

RecordViewFrame::RecordViewFrame(wxMDIParentFrame* parent, const wxString& title,
                                 SeismicRecord* record, ViewOptions* options, const wxString& name)
    : wxMDIChildFrame(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
                      wxDEFAULT_FRAME_STYLE, name),
      record(record),
      traces(record ? record->Traces.get() : nullptr),
      viewOptions(options) {
  recordView = new RecordViewStandIn(this, this, ID_RECORD_VIEW);
  lowerPane = new wxPanel(this, wxID_ANY);
  traceView = new RecordViewStandIn(this, lowerPane, ID_TRACE_VIEW);
  frequencyView = new RecordViewStandIn(this, lowerPane, ID_FREQUENCY_VIEW);
  auto* lower = new wxBoxSizer(wxHORIZONTAL);
  lower->Add(traceView, 1, wxEXPAND);
  lower->Add(frequencyView, 1, wxEXPAND);
  lowerPane->SetSizer(lower);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(recordView, 85, wxEXPAND);
  sizer->Add(lowerPane, 15, wxEXPAND);
  SetSizer(sizer);

  // A new window follows the check mark of View Details.
  bool details = true;
  if (wxMenuBar* bar = parent->GetMenuBar()) {
    if (wxMenuItem* item = bar->FindItem(ID_VIEW_DETAILS)) details = item->IsChecked();
  }
  ShowDetails(details);
}

RecordViewFrame::~RecordViewFrame() {
  delete viewOptions;
  delete record;
}

void RecordViewFrame::ShowDetails(bool show) {
  lowerPane->Show(show);
  Layout();
}

bool RecordViewFrame::IsDetailsShown() const { return lowerPane->IsShown(); }

void RecordViewFrame::UpdateViews() {
  recordView->UpdateScaling();
  traceView->UpdateScaling();
  frequencyView->UpdateScaling();
}

void RecordViewFrame::RefreshViews() {
  UpdateViews();
  Refresh();
  Update();
}

void RecordViewFrame::ApplyFirFilter(FirFilter* filter) {
  const unsigned count = traces ? traces->GetCount() : 0;
  for (unsigned i = 0; filter && i < count; ++i) {
    Trace* trace = traces->Item(i);
    if (trace && trace->SampleInterval > 0) filter->Apply(trace->Samples, 1.0 / trace->SampleInterval);
  }
  RefreshViews();
}
