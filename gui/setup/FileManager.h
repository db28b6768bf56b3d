// The file manager. This is the minimal dialog the main window needs until the file manager is
// built: it shows the working directory and closes.
#pragma once

#include <wx/dialog.h>

class FileManager : public wxDialog {
 public:
  FileManager(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position,
              const wxSize& size);
};
