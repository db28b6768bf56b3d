// The quick backup's target and mode, and their group in the global configuration.
#include "display/QuickBackupChoice.h"

#include <wx/config.h>
#include <wx/translation.h>

#include "records/SettingRanges.h"
#include "records/SettingsValues.h"

namespace {
// Keeps a drive and a mode in two public members that Load fills, the dialog reads as list
// indices, Choose sets again and Save writes. The drive is kept as text, so it is found again when
// the drive list changes its order; the mode is kept as its index into kModeTexts.
constexpr const char* kGroup = "/QuickBackup";
}

const std::array<const char*, 3> QuickBackupChoice::kModeTexts = {
    wxTRANSLATE("Skip already existing backup targets"),
    wxTRANSLATE("Overwrite already existing backup targets"),
    wxTRANSLATE("Ask before overwriting already existing backup targets")};

void QuickBackupChoice::Load(wxConfigBase* config) {
  if (!config) return;
  ConfigPathScope scope(*config, kGroup);
  SettingsValues::ReadText(*config, "SelectedBackupTarget", &target);
  using SettingRanges::kBackupMode;
  // With three texts the highest accepted mode must be 2; a mode added in one place only stops the
  // build.
  static_assert(kBackupMode.max + 1 == static_cast<int>(kModeTexts.size()));
  SettingsValues::ReadIntOr(*config, kBackupMode.key, kBackupMode.min, kBackupMode.max,
                            kBackupMode.fallback, &mode);
}

void QuickBackupChoice::Save(wxConfigBase* config) const {
  if (!config) return;
  {
    ConfigPathScope scope(*config, kGroup);
    SettingsValues::WriteText(*config, "SelectedBackupTarget", target);
    SettingsValues::WriteInt(*config, "BackupMode", mode);
  }
  config->Flush();
}

int QuickBackupChoice::TargetIndex(const std::vector<wxString>& drives) const {
  if (drives.empty()) return -1;
  for (size_t i = 0; i < drives.size(); ++i) {
    if (drives[i].IsSameAs(target, false)) return static_cast<int>(i);
  }
  // A stored drive that is not in the list selects the first entry, but target keeps its text
  // until Choose replaces it.
  return 0;
}

int QuickBackupChoice::ModeIndex() const {
  return mode >= 0 && mode < static_cast<int>(kModeTexts.size()) ? mode : -1;
}

void QuickBackupChoice::Choose(const std::vector<wxString>& drives, int targetIndex,
                               int modeIndex) {
  target = targetIndex >= 0 && static_cast<size_t>(targetIndex) < drives.size()
               ? drives[static_cast<size_t>(targetIndex)]
               : wxString();
  // Not range-checked: a -1 for no selection is saved as it is.
  mode = modeIndex;
}
