// The quick backup's two choices, the target drive and the backup mode, kept in the group
// "/QuickBackup" of the global configuration: which list entries they select when the dialog
// opens, and what the dialog's selections store on OK.
#pragma once

#include <wx/string.h>

#include <array>
#include <vector>

class wxConfigBase;

class QuickBackupChoice {
 public:
  // The modes in the order of the choice; the index is what is stored.
  // The texts are translated where they are shown.
  static const std::array<const char*, 3> kModeTexts;

  // "SelectedBackupTarget" and "BackupMode" of "/QuickBackup"; a missing key keeps the value, a
  // mode that is not one of the list gives way to the first, noted for the operator
  // (SettingsValues::TakeReplaced). The caller's path is kept; a null configuration does nothing.
  void Load(wxConfigBase* config);
  // Writes both keys and flushes. The caller's path is kept; a null configuration does nothing.
  void Save(wxConfigBase* config) const;

  // The drive to select: the one equal to the target, letter case ignored, else the first;
  // -1 without drives.
  int TargetIndex(const std::vector<wxString>& drives) const;
  // The mode to select; -1 (nothing) for a mode outside the list.
  int ModeIndex() const;
  // The dialog's selections (-1 for none) into the two values: the drive's text or an empty
  // target, the mode index as it is.
  void Choose(const std::vector<wxString>& drives, int targetIndex, int modeIndex);

  wxString target;
  int mode = 0;
};
