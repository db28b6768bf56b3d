// The quick-backup dialog. This is the minimal dialog the main window needs until the setup
// dialogs are built: it asks whether to back up the working directory; the main window only
// looks at whether it returned OK.
#pragma once

#include <wx/wx.h>

#include <wx/dialog.h>

class QuickBackupDlg : public wxDialog {
 public:
  explicit QuickBackupDlg(wxWindow* parent);
};
