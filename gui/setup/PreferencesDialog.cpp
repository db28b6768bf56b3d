// The minimal preferences dialog.
#include "gui/setup/PreferencesDialog.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

#include "gui/app/QuarloFrame.h"
#include "gui/app/QuarloIds.h"

PreferencesDialog::PreferencesDialog(QuarloFrame* frame)
    : wxDialog(frame, ID_PREFERENCES, _("Preferences")), frame(frame) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(new wxStaticText(this, wxID_ANY, _("Preferences")), 0, wxALL, 10);
  top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 5);
  SetSizerAndFit(top);
}
