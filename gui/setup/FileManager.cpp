// The minimal file manager.
#include "gui/setup/FileManager.h"

#include <wx/filefn.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

FileManager::FileManager(wxWindow* parent, wxWindowID id, const wxString& title,
                         const wxPoint& position, const wxSize& size)
    : wxDialog(parent, id, title, position, size, wxDEFAULT_DIALOG_STYLE, "FileManager") {
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(new wxStaticText(this, wxID_ANY, wxGetCwd()), 0, wxALL, 10);
  top->Add(CreateStdDialogButtonSizer(wxOK), 0, wxEXPAND | wxALL, 5);
  SetSizerAndFit(top);
}
