// The quick backup's target and mode: what they select among the listed media, what the dialog's
// selections store, and the group "/QuickBackup" in a settings file.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "display/QuickBackupChoice.h"
#include "records/SettingsValues.h"
#include "support/FileBytes.h"
#include "support/TempHome.h"

namespace {
// The order matters: the tests below expect positions 0, 1 and 2 for these three paths.
const std::vector<wxString> kDrives = {"/media/cam", "/media/usb", "/run/media/op/stick"};
}

// TargetIndex needs the whole path to match: "/MEDIA/USB" finds entry 1, while "/media/us", a mere
// beginning of it, falls back to 0 like a drive that is gone. With no drives listed there is no
// first entry to fall back to, so the result is -1.
TEST(QuickBackupChoice, StoredTargetSelectsItsDriveIgnoringCaseElseTheFirst) {
  const struct {
    std::vector<wxString> drives;
    const char* stored;
    int selected;
  } cases[] = {
      {kDrives, "/MEDIA/USB", 1},          {kDrives, "/run/media/op/stick", 2},
      {kDrives, "/media/gone", 0},         {kDrives, "", 0},
      {kDrives, "/media/us", 0},           {{}, "/media/usb", -1},
  };
  for (const auto& c : cases) {
    QuickBackupChoice choice;
    choice.target = c.stored;
    EXPECT_EQ(choice.TargetIndex(c.drives), c.selected) << c.stored;
  }
}

TEST(QuickBackupChoice, ModeOutsideTheListSelectsNothingAndNoSelectionStoresMinusOne) {
  const struct {
    int mode;
    // The position to select, -1 for none: 2 is still in the list, 3 lies past its end.
    int selected;
  } cases[] = {{0, 0}, {2, 2}, {3, -1}, {-1, -1}};
  for (const auto& c : cases) {
    QuickBackupChoice choice;
    choice.mode = c.mode;
    EXPECT_EQ(choice.ModeIndex(), c.selected) << c.mode;
  }

  QuickBackupChoice choice;
  choice.target = "/media/usb";
  choice.Choose(kDrives, 2, 1);
  EXPECT_EQ(choice.target, "/run/media/op/stick");
  EXPECT_EQ(choice.mode, 1);
  // No selection also clears the target stored by the call before, so a stale drive is not kept.
  choice.Choose(kDrives, -1, -1);
  EXPECT_EQ(choice.target, "");
  EXPECT_EQ(choice.mode, -1);
}

TEST(QuickBackupChoice, GroupIsSavedFlushedAndLoadedKeepingTheCallersPath) {
  const std::string path = quarlo_test::MakeTempDir("quick_backup_group") + "/Quarlo.txt";
  quarlo_test::WriteBytes(path, "[Settings]\nPromptBeforeExit=1\n");
  auto config = OpenSettingsFile(wxString::FromUTF8(path));
  // A path other than the group's own, so that a Save which moved it without putting it back would
  // show.
  config->SetPath("/Settings");

  // Nothing stored yet: both values stay as they start.
  QuickBackupChoice loaded;
  loaded.Load(config.get());
  EXPECT_EQ(loaded.target, "");
  EXPECT_EQ(loaded.mode, 0);

  QuickBackupChoice chosen;
  chosen.target = "/media/usb";
  // Save writes -1 as it stands; the range is checked in Load, further down.
  chosen.mode = -1;
  chosen.Save(config.get());
  EXPECT_EQ(config->GetPath(), "/Settings");
  // Read while config is still open, so the text must have been flushed by Save and not by the
  // object's destruction.
  const std::string text = quarlo_test::ReadBytes(path);
  EXPECT_NE(text.find("[QuickBackup]\nSelectedBackupTarget=/media/usb\nBackupMode=-1\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("PromptBeforeExit=1"), std::string::npos) << text;

  // A mode that is none of the list gives way to the first, named for the operator.
  auto reopened = OpenSettingsFile(wxString::FromUTF8(path));
  // Drops the notes of earlier loads, so that the single note counted below comes from this one.
  SettingsValues::TakeReplaced();
  loaded.Load(reopened.get());
  EXPECT_EQ(loaded.target, "/media/usb");
  EXPECT_EQ(loaded.mode, 0);
  EXPECT_EQ(reopened->GetPath(), "");
  const std::vector<wxString> notes = SettingsValues::TakeReplaced();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0], wxString::FromUTF8(path) + ": /QuickBackup/BackupMode=-1, 0 is used");

  // Without a configuration nothing happens.
  loaded.Load(nullptr);
  loaded.Save(nullptr);
  EXPECT_EQ(loaded.target, "/media/usb");
}
