// The minimal FIR filter dialog.
#include "gui/setup/FilterDialog.h"

#include <wx/config.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "records/FirFilter.h"

FilterDialog::FilterDialog(wxWindow* parent, FirFilter* filter, int option)
    : wxDialog(parent, wxID_ANY, _("FIR filter")), filter(filter), option(option) {
  if (filter) filter->Load(wxConfigBase::Get());
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(new wxStaticText(this, wxID_ANY, _("FIR filter")), 0, wxALL, 10);
  top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 5);
  SetSizerAndFit(top);
}

bool FilterDialog::TransferDataFromWindow() {
  if (filter) filter->Save(wxConfigBase::Get());
  return true;
}
