// The dialog "File Manager": three lists and six buttons named after file operations. It carries
// no file operation: the lists stay empty and the buttons do nothing. OK and Escape end it with
// wxID_OK, the close box with wxID_CANCEL.
#pragma once

#include <wx/dialog.h>

class wxListBox;

class FileManager : public wxDialog {
 public:
  FileManager(wxWindow* parent, wxWindowID id, const wxString& title,
              const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize);

 private:
  void OnCopy(wxCommandEvent& event);
  void OnDelete(wxCommandEvent& event);
  void OnMkDir(wxCommandEvent& event);
  void OnRmDir(wxCommandEvent& event);
  void OnSelectAll(wxCommandEvent& event);
  void OnDeselectAll(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);

  wxListBox* m_left;
  wxListBox* m_middle;
  wxListBox* m_right;

  wxDECLARE_EVENT_TABLE();
};
