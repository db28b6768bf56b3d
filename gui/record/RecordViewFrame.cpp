// The minimal record window.
#include "gui/record/RecordViewFrame.h"

#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "display/ViewOptions.h"
#include "gui/app/QuarloIds.h"
#include "records/SeismicRecord.h"

// clang-format off
wxBEGIN_EVENT_TABLE(RecordViewFrame, wxMDIChildFrame)
  EVT_CONTEXT_MENU(RecordViewFrame::OnContextMenu)
wxEND_EVENT_TABLE()
// clang-format on

RecordViewFrame::RecordViewFrame(wxMDIParentFrame* parent, const wxString& title,
                                 SeismicRecord* record, ViewOptions* options, const wxString& name)
    : wxMDIChildFrame(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
                      wxDEFAULT_FRAME_STYLE, name),
      record(record),
      traces(record ? record->Traces.get() : nullptr),
      viewOptions(options) {
  upperPane = new wxPanel(this, ID_RECORD_VIEW);
  lowerPane = new wxPanel(this, ID_TRACE_VIEW);
  new wxStaticText(upperPane, wxID_ANY, record ? record->RecordName : wxString(),
                   wxPoint(8, 8));
  statusBar = new wxStatusBar(this, wxID_ANY, 0, "Status Bar");
  const int widths[2] = {-2, -3};
  statusBar->SetFieldsCount(2, widths);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(upperPane, 85, wxEXPAND);
  sizer->Add(lowerPane, 15, wxEXPAND);
  sizer->Add(statusBar, 0, wxEXPAND);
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

void RecordViewFrame::SetStatusText(const wxString& text, int number) {
  if (!statusBar || number < 0 || number >= statusBar->GetFieldsCount()) return;
  if (statusBar->GetStatusText(number) != text) statusBar->SetStatusText(text, number);
}

wxString RecordViewFrame::GetStatusText(int number) const {
  if (!statusBar || number < 0 || number >= statusBar->GetFieldsCount()) return wxString();
  return statusBar->GetStatusText(number);
}

void RecordViewFrame::RefreshViews() {
  UpdateViews();
  RepaintViews();
}

void RecordViewFrame::RepaintViews() {
  Refresh(true);
  Update();
}
