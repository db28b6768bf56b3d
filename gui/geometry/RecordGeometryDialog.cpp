// The minimal record geometry dialog.
#include "gui/geometry/RecordGeometryDialog.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

RecordGeometryDialog::RecordGeometryDialog(wxWindow* parent, const wxString& title,
                                           TraceArray* traces, SeismicRecord* record)
    : wxDialog(parent, wxID_ANY, title), traces(traces), record(record) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(new wxStaticText(this, wxID_ANY, _("Source and receiver locations")), 0, wxALL, 10);
  top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 5);
  SetSizerAndFit(top);
}
