// The minimal header info dialog.
#include "gui/setup/HeaderInfoDialog.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

HeaderInfoDialog::HeaderInfoDialog(wxWindow* parent, HeaderInfo* header)
    : wxDialog(parent, wxID_ANY, _("Header info")), header(header) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(new wxStaticText(this, wxID_ANY, _("Header info")), 0, wxALL, 10);
  top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 5);
  SetSizerAndFit(top);
}
