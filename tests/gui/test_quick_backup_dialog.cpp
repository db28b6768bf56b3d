// The quick backup dialog under Xvfb: the media listed with the wait box shown and gone before
// the dialog shows, the stored choices selected, OK saving both into the global configuration
// while Cancel, Escape and the close box save nothing, a settings folder that cannot be written,
// the control tree and the screenshots of the dialog and the wait box.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <wx/choice.h>
#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/stattext.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "display/DriveLister.h"
#include "display/QuarloIds.h"
#include "gui/setup/Message.h"
#include "gui/setup/QuickBackupDlg.h"
#include "records/SettingsValues.h"
#include "support/DialogTest.h"
#include "support/FileBytes.h"
#include "support/GuiTest.h"
#include "support/TempHome.h"

using quarlo_test::ClickButton;
using quarlo_test::PumpEvents;
using quarlo_test::ReadBytes;
using quarlo_test::ShowModalWith;

namespace {

const char kWaitText[] = "Preparing quick backup. Please wait ...";

// The wait boxes that exist now, and of them the ones shown.
int WaitBoxes(bool shownOnly) {
  // Hidden boxes are in this list too, so a count of 0 with shownOnly false means the boxes have
  // been destroyed and not just hidden.
  int count = 0;
  for (wxWindow* window : wxTopLevelWindows) {
    auto* box = dynamic_cast<Message*>(window);
    if (box && (!shownOnly || box->IsShown())) ++count;
  }
  return count;
}

// A lister that notes, when the dialog asks it for the media, whether the wait box is shown.
class WatchingLister : public DriveLister {
 public:
  using DriveLister::DriveLister;
  std::vector<wxString> List() const override {
    // Exactly one shown box counts: none, or two at once, leaves the flag false. Each call
    // overwrites the flag, so it describes the latest listing.
    shownWhileListing = WaitBoxes(true) == 1;
    return DriveLister::List();
  }
  // Mutable because List is const and still has to leave its note here.
  mutable bool shownWhileListing = false;
};

// This thread without the power to write where the folder's permissions forbid it (root has it).
class WithoutOverride {
 public:
  // A pid of 0 in the header means the calling thread. Version 3 of the call fills two 32-bit
  // sets, hence the array of two.
  WithoutOverride() {
    syscall(SYS_capget, &header_, saved_);
    __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
    // Both capabilities have numbers below 32, so their bits lie in the first set. Only the
    // effective bits are cleared; the permitted ones stay, which is what allows the destructor to
    // raise them again.
    reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    syscall(SYS_capset, &header_, reduced);
  }
  ~WithoutOverride() { syscall(SYS_capset, &header_, saved_); }

 private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2]{};
};

// Gives each test its own folder, two media roots and a global configuration read from a file in
// that folder. A test may replace the settings or the lister, but has to do so before Open,
// because the dialog lists the media while it is being constructed.
class QuickBackupDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = quarlo_test::MakeTempDir(std::string("quick_backup_") + info->name());
    for (const char* root : {"/usb", "/card"}) {
      std::filesystem::create_directories(dir + root);
      roots.push_back(wxString::FromUTF8(dir + root));
    }
    // The media come from AddRoot alone: a lister on this path without added roots yields an empty
    // target list, which two tests rely on.
    lister = std::make_unique<WatchingLister>(dir + "/no mounts");
    for (const wxString& root : roots) lister->AddRoot(root);
    UseSettings(dir + "/Quarlo.txt", "[Settings]\nPromptBeforeExit=1\n");
  }

  void TearDown() override {
    // The dialog goes first, while the lister and the configuration it was opened with still
    // exist.
    delete dialog;
    dialog = nullptr;
    PumpEvents(10);
    delete wxConfigBase::Set(nullptr);
  }

  // A settings file with `text` as the global configuration.
  void UseSettings(const std::string& path, const std::string& text) {
    settingsPath = path;
    quarlo_test::WriteBytes(path, text);
    // Set hands back the previous configuration, which is deleted here; release passes ownership
    // of the new one to the global pointer. TearDown frees the last one the same way.
    delete wxConfigBase::Set(OpenSettingsFile(wxString::FromUTF8(path)).release());
  }

  // Replaces the dialog of an earlier call, so a loop can reopen it after each change of settings.
  // The fixture keeps ownership.
  QuickBackupDlg* Open() {
    delete dialog;
    dialog = new QuickBackupDlg(nullptr, *lister);
    return dialog;
  }

  wxChoice* Choice(int id) { return dynamic_cast<wxChoice*>(dialog->FindWindow(id)); }
  int Selected(int id) { return Choice(id)->GetSelection(); }

  std::string dir;
  std::vector<wxString> roots;
  std::unique_ptr<WatchingLister> lister;
  std::string settingsPath;
  QuickBackupDlg* dialog = nullptr;
};

TEST_F(QuickBackupDialogTest, StoredChoicesSelectTheirEntries) {
  struct Case {
    const char* group;
    int target;
    int mode;
  };
  // The stored target is the second root in upper case, so its case selects entry 1 only if the
  // comparison ignores case.
  const std::string card = roots[1].Upper().utf8_string();
  const Case cases[] = {
      {"", 0, 0},
      {"[QuickBackup]\nSelectedBackupTarget=CARD\nBackupMode=2\n", 1, 2},
      {"[QuickBackup]\nSelectedBackupTarget=/media/gone\nBackupMode=1\n", 0, 1},
      // A mode none of the list: the first (and the box that says so).
      {"[QuickBackup]\nBackupMode=3\n", 0, 0},
  };
  for (const Case& c : cases) {
    std::string group = c.group;
    // CARD stands for a path known only at run time; the 4 is the length of that placeholder.
    // Groups without it pass through unchanged.
    if (const size_t at = group.find("CARD"); at != std::string::npos) group.replace(at, 4, card);
    SCOPED_TRACE(group);
    UseSettings(settingsPath, group);
    Open();
    EXPECT_EQ(Choice(ID_BACKUP_TARGET)->GetCount(), 2u);
    EXPECT_EQ(Choice(ID_BACKUP_TARGET)->GetString(1), roots[1]);
    EXPECT_EQ(Selected(ID_BACKUP_TARGET), c.target);
    EXPECT_EQ(Selected(ID_BACKUP_MODE), c.mode);
  }

  // Without media nothing is selected, and OK stores an empty target.
  lister = std::make_unique<WatchingLister>(dir + "/no mounts");
  UseSettings(settingsPath, "");
  Open();
  EXPECT_EQ(Choice(ID_BACKUP_TARGET)->GetCount(), 0u);
  EXPECT_EQ(Selected(ID_BACKUP_TARGET), wxNOT_FOUND);
  ShowModalWith(dialog, [&] { ClickButton(dialog, wxID_OK); });
  EXPECT_NE(ReadBytes(settingsPath).find("[QuickBackup]\nSelectedBackupTarget=\nBackupMode=0\n"),
            std::string::npos)
      << ReadBytes(settingsPath);
}

TEST_F(QuickBackupDialogTest, OkSavesBothChoicesCancelEscapeAndTheCloseBoxNothing) {
  struct Case {
    const char* name;
    std::function<void(QuickBackupDlg*)> close;
    int result;
  };
  const Case cases[] = {
      {"Cancel", [](QuickBackupDlg* d) { ClickButton(d, wxID_CANCEL); }, wxID_CANCEL},
      {"Escape", [](QuickBackupDlg* d) { quarlo_test::PressEscape(d); }, wxID_CANCEL},
      {"close box", [](QuickBackupDlg* d) { EXPECT_TRUE(quarlo_test::ClickCloseBox(d)); },
       wxID_CANCEL},
      {"OK", [](QuickBackupDlg* d) { ClickButton(d, wxID_OK); }, wxID_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseSettings(settingsPath, "[Settings]\nPromptBeforeExit=1\n");
    const std::string before = ReadBytes(settingsPath);
    Open();
    const int result = ShowModalWith(dialog, [&] {
      // Both choices are moved off the entries selected at opening, 0 and 0, so that a save by
      // Cancel, Escape or the close box would show up in the file.
      quarlo_test::SelectChoice(dialog, ID_BACKUP_TARGET, 1);
      quarlo_test::SelectChoice(dialog, ID_BACKUP_MODE, 2);
      c.close(dialog);
      PumpEvents(50);
    });
    EXPECT_EQ(result, c.result);
    if (c.result == wxID_CANCEL) {
      EXPECT_EQ(ReadBytes(settingsPath), before);
    } else {
      // The old text has to remain as it was, byte for byte, with the new group after it.
      EXPECT_EQ(ReadBytes(settingsPath), before + "[QuickBackup]\nSelectedBackupTarget=" +
                                             roots[1].utf8_string() + "\nBackupMode=2\n");
    }
  }
  // OK without a change saves what is selected.
  UseSettings(settingsPath, "");
  Open();
  ShowModalWith(dialog, [&] { ClickButton(dialog, wxID_OK); });
  EXPECT_EQ(ReadBytes(settingsPath), "[QuickBackup]\nSelectedBackupTarget=" +
                                         roots[0].utf8_string() + "\nBackupMode=0\n");
}

TEST_F(QuickBackupDialogTest, TheWaitBoxShowsWhileTheMediaAreListedAndIsGoneBeforeTheDialog) {
  Open();
  // Open only constructs the dialog, so the flag being set already here shows that the listing
  // happens in the constructor.
  EXPECT_TRUE(lister->shownWhileListing);
  EXPECT_EQ(WaitBoxes(false), 0);
  ShowModalWith(dialog, [&] {
    EXPECT_EQ(WaitBoxes(false), 0);
    ClickButton(dialog, wxID_CANCEL);
  });
}

TEST_F(QuickBackupDialogTest, WithoutAGlobalConfigurationNoneIsMade) {
  // Takes away the configuration SetUp installed; TearDown then deletes a null pointer, which does
  // nothing.
  delete wxConfigBase::Set(nullptr);
  Open();
  EXPECT_EQ(Selected(ID_BACKUP_TARGET), 0);
  EXPECT_EQ(ShowModalWith(dialog, [&] { ClickButton(dialog, wxID_OK); }), wxID_OK);
  // Passing false matters: a plain Get would create a configuration on demand and hide the result
  // being tested.
  EXPECT_EQ(wxConfigBase::Get(false), nullptr);
}

TEST_F(QuickBackupDialogTest, ASettingsFolderThatCannotBeWrittenKeepsTheOldFileWhole) {
  const std::string folder = dir + "/locked";
  std::filesystem::create_directories(folder);
  UseSettings(folder + "/Quarlo.txt",
              "[Settings]\nPromptBeforeExit=1\n[QuickBackup]\nSelectedBackupTarget=x\n");
  const std::string before = ReadBytes(settingsPath);
  // With read and execute only, files in the folder can be opened, but none can be created,
  // renamed or removed there. The settings file's own permissions are unchanged.
  std::filesystem::permissions(folder, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::owner_exec);
  int result = wxID_NONE;
  {
    // The inner block limits the reduced capabilities to the dialog's run; they are back before
    // the folder is unlocked.
    WithoutOverride noOverride;
    // Checks the effective rights, since the test would prove nothing if this thread could still
    // write to the folder.
    ASSERT_NE(faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS), 0) << "the folder can still be written";
    Open();
    result = ShowModalWith(dialog, [&] {
      quarlo_test::SelectChoice(dialog, ID_BACKUP_TARGET, 1);
      ClickButton(dialog, wxID_OK);
    });
  }
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
  // The failed save does not keep the dialog open or change its result.
  EXPECT_EQ(result, wxID_OK);
  EXPECT_EQ(ReadBytes(settingsPath), before);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                          std::filesystem::directory_iterator()),
            1)
      << "a temporary file was left beside the settings";
}

TEST_F(QuickBackupDialogTest, ControlTreeAsBuilt) {
  // With no media the target list is empty, so no entry depends on the path of the temporary
  // folder.
  lister = std::make_unique<WatchingLister>(dir + "/no mounts");
  Open();
  quarlo_test::ExpectMatchesGolden(quarlo_test::DumpControls(dialog),
                                   std::string(QUARLO_TEST_DATA) + "/golden/quick_backup_dialog.txt");
}

TEST_F(QuickBackupDialogTest, Screenshots) {
  Open();
  std::string path = quarlo_test::SaveDialogScreenshot(dialog, "quick_backup");
  EXPECT_TRUE(std::filesystem::exists(path)) << path;

  // The dialog's own wait box is already gone when Open returns, so one is built here for the
  // picture.
  auto* waitBox = new Message(kWaitText);
  EXPECT_EQ(waitBox->GetText(), kWaitText);
  waitBox->Centre(wxBOTH);
  waitBox->Show();
  ASSERT_TRUE(quarlo_test::RunUntil([waitBox] { return waitBox->IsShownOnScreen(); }));
  PumpEvents(100);
  path = quarlo_test::SaveScreenshot(waitBox, "quick_backup_wait_box");
  EXPECT_TRUE(std::filesystem::exists(path)) << path;
  // Destroy on a top-level window defers the deletion to the event loop, which the pumping below
  // lets run.
  waitBox->Destroy();
  PumpEvents(20);
}

}  // namespace
