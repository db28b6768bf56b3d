// The minimal quick-backup dialog.
#include "gui/setup/QuickBackupDlg.h"

#include <wx/filefn.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

QuickBackupDlg::QuickBackupDlg(wxWindow* parent) : wxDialog(parent, wxID_ANY, _("Quick backup")) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(new wxStaticText(this, wxID_ANY,
                            wxString::Format(_("Back up the files of %s?"), wxGetCwd())),
           0, wxALL, 10);
  top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 5);
  SetSizerAndFit(top);
}
