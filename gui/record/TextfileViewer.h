// A modal dialog that shows one text file read-only in a fixed-pitch font, with an OK button:
// files the operator opens that are not records. This is the minimal viewer the main window
// needs until the record windows' text viewer is built.
#pragma once

#include <wx/wx.h>

#include <wx/dialog.h>
#include <wx/textctrl.h>

class TextfileViewer : public wxDialog {
 public:
  // Reads the file once (a file that cannot be read, or is no plain file, leaves the text empty).
  TextfileViewer(wxWindow* parent, const wxString& path);
  ~TextfileViewer() override;

  wxString path;
  wxTextCtrl* text = nullptr;
};
