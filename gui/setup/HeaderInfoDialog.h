// The header info dialog. This is the minimal dialog the main window needs until the setup
// dialogs are built: it edits nothing, keeps the header it was opened on and answers OK or
// Cancel.
#pragma once

#include <wx/dialog.h>

class HeaderInfo;

class HeaderInfoDialog : public wxDialog {
 public:
  HeaderInfoDialog(wxWindow* parent, HeaderInfo* header);

  HeaderInfo* header;
};
