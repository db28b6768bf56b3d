// The file manager dialog.
#include "gui/setup/FileManager.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/sizer.h>

#include "display/QuarloIds.h"

// Lays out three lists and a column of buttons, and routes each button by its id to a handler with
// an empty body. Only OnClose acts, ending the dialog as cancelled; OK is not in the table and is
// left to wxDialog.
wxBEGIN_EVENT_TABLE(FileManager, wxDialog)
  EVT_BUTTON(ID_FILEMGR_COPY, FileManager::OnCopy)
  EVT_BUTTON(ID_FILEMGR_DELETE, FileManager::OnDelete)
  EVT_BUTTON(ID_FILEMGR_MKDIR, FileManager::OnMkDir)
  EVT_BUTTON(ID_FILEMGR_RMDIR, FileManager::OnRmDir)
  EVT_BUTTON(ID_FILEMGR_SELECT_ALL, FileManager::OnSelectAll)
  EVT_BUTTON(ID_FILEMGR_DESELECT_ALL, FileManager::OnDeselectAll)
  EVT_CLOSE(FileManager::OnClose)
wxEND_EVENT_TABLE()

FileManager::FileManager(wxWindow* parent, wxWindowID id, const wxString& title,
                         const wxPoint& position, const wxSize& size)
    : wxDialog(parent, id, title, position, size, wxDEFAULT_DIALOG_STYLE, "FileManager") {
  // The lists have no fixed ids; they are reached through the three members.
  auto list = [this] {
    return new wxListBox(this, wxID_ANY, wxDefaultPosition, wxSize(150, 300), 0, nullptr,
                         wxLB_SINGLE);
  };
  m_left = list();
  m_middle = list();
  auto* buttons = new wxBoxSizer(wxVERTICAL);
  // Pairs each id with its label; an id added here also needs a line in the event table.
  const struct {
    int id;
    wxString label;
  } kButtons[] = {{ID_FILEMGR_COPY, _("Copy ->")},         {ID_FILEMGR_DELETE, _("Delete")},
                  {ID_FILEMGR_MKDIR, _("MkDir")},          {ID_FILEMGR_RMDIR, _("RmDir")},
                  {ID_FILEMGR_SELECT_ALL, _("Select All")}, {ID_FILEMGR_DESELECT_ALL, _("Deselect All")}};
  for (const auto& b : kButtons) buttons->Add(new wxButton(this, b.id, b.label), 0, wxALL, 5);
  // Made after the buttons because the keyboard order follows creation: left, middle, buttons,
  // right.
  m_right = list();

  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(m_left, 0, wxALL, 5);
  row->Add(m_middle, 0, wxALL, 5);
  row->AddSpacer(10);
  row->Add(buttons);
  row->AddSpacer(10);
  row->Add(m_right, 0, wxALL, 5);

  auto* box = new wxBoxSizer(wxVERTICAL);
  box->Add(row, 0, wxALL, 5);
  box->Add(CreateSeparatedButtonSizer(wxOK), 0, wxEXPAND | wxALL, 5);
  // Fits the dialog to its contents, overriding the size passed in. It has to precede the
  // centring, which needs the final size.
  SetSizerAndFit(box);
  CentreOnParent(wxBOTH);
}

// The operations the buttons name are not part of this program: each click is taken and
// nothing happens.
void FileManager::OnCopy(wxCommandEvent&) {}
// The event is not skipped, so the click ends here.
void FileManager::OnDelete(wxCommandEvent&) {}
void FileManager::OnMkDir(wxCommandEvent&) {}
void FileManager::OnRmDir(wxCommandEvent&) {}
void FileManager::OnSelectAll(wxCommandEvent&) {}
void FileManager::OnDeselectAll(wxCommandEvent&) {}

// The toolkit would end a dialog without Cancel button with wxID_OK on the close box.
void FileManager::OnClose(wxCloseEvent&) { EndDialog(wxID_CANCEL); }
