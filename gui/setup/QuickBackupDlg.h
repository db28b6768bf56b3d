// The dialog "Quick Backup": the operator chooses a backup target among the removable media
// mounted now and a backup mode. OK keeps both in the group "/QuickBackup" of the global
// configuration; the dialog copies no file. While the media are listed the wait box shows.
#pragma once

#include <wx/dialog.h>

#include <vector>

#include "display/DriveLister.h"
#include "display/QuickBackupChoice.h"

class wxConfigBase;

class QuickBackupDlg : public wxDialog {
 public:
  // Builds the dialog: the stored choices loaded, the media listed by `lister` and both choices
  // set; the wait box shows meanwhile and is gone when the constructor returns.
  explicit QuickBackupDlg(wxWindow* parent, const DriveLister& lister = DriveLister());

  // The constructor has set both choices already.
  bool TransferDataToWindow() override;
  // The selected target (empty without one) and mode (-1 without one), saved into the global
  // configuration.
  bool TransferDataFromWindow() override;

  // The group "/QuickBackup"; a null configuration does nothing. Save flushes.
  void Load(wxConfigBase* config);
  void Save(wxConfigBase* config);

 private:
  std::vector<wxString> m_drives;
  QuickBackupChoice m_choice;
};
