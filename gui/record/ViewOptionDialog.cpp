// The minimal view options dialog.
#include "gui/record/ViewOptionDialog.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

#include "records/CableLayout.h"

ViewOptionDialog::ViewOptionDialog(wxWindow* parent, ViewOptions* options,
                                   const CableLayout& layout)
    : wxDialog(parent, wxID_ANY, _("View Options")),
      options(options),
      layout(new CableLayout(layout)) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(new wxStaticText(this, wxID_ANY, _("View Options")), 0, wxALL, 10);
  top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 5);
  SetSizerAndFit(top);
}

ViewOptionDialog::~ViewOptionDialog() { delete layout; }
