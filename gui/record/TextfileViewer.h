// The modal "Textfile viewer": one text file shown read-only in a fixed-pitch font, lines not
// wrapped, with an OK button. Shows the geophone test's report and any file the operator opens
// that is not a record. It reads the file once, when it is built, and never writes.
#pragma once

#include <wx/wx.h>

#include <wx/dialog.h>
#include <wx/textctrl.h>

#include <string>

class TextfileViewer : public wxDialog {
 public:
  // `parent` may be null (the dialog is then centred on the screen). A file that cannot be read
  // gives an empty text; the failure goes to the log.
  TextfileViewer(wxWindow* parent, const wxString& path);
  // Shows text held in memory (bytes as a file would hold them) under the name `path`, which is
  // not read.
  TextfileViewer(wxWindow* parent, const wxString& path, const std::string& bytes);
  // Empties the text and hands the freed memory back to the system.
  ~TextfileViewer() override;

  wxString path;
  wxTextCtrl* text;

 private:
  TextfileViewer(wxWindow* parent, const wxString& path, const wxString& shown, int);
};
