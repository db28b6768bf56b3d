// The minimal layout geometry dialog.
#include "gui/geometry/LayoutGeometryDialog.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

LayoutGeometryDialog::LayoutGeometryDialog(CableLayout* layout, wxWindow* parent,
                                           SeismicRecord* record, int channelCount,
                                           int highestTrace)
    : wxDialog(parent, wxID_ANY, _("Layout geometry")),
      layout(layout),
      record(record),
      channelCount(channelCount),
      highestTrace(highestTrace) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(new wxStaticText(this, wxID_ANY, wxString::Format(_("%d channels"), channelCount)), 0,
           wxALL, 10);
  top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 5);
  SetSizerAndFit(top);
}
