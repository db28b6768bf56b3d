// The file manager dialog under Xvfb: three empty lists, six buttons that change nothing and do
// not close it, OK and Escape ending it with wxID_OK and the close box with wxID_CANCEL, centred
// over its parent; the control tree and a screenshot.
#include <gtest/gtest.h>

#include <unistd.h>

#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/testing.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include "MainWindowFixture.h"
#include "display/QuarloIds.h"
#include "gui/setup/FileManager.h"
#include "support/DialogTest.h"
#include "support/GuiTest.h"
#include "support/TempHome.h"

using quarlo_test::ClickButton;
using quarlo_test::PumpEvents;
using quarlo_test::ShowModalWith;

namespace {

// Drives the file manager dialog modally through its own buttons and checks what is left behind.
// The fixture keeps one plain parent frame and at most one dialog, which each Open replaces. Tests
// act on the dialog from a callback passed to ShowModalWith, and that callback has to end the
// modal loop itself, then they judge the returned code. The last test skips this fixture and sends
// the main window its menu command, with an expectation object answering in place of a user.
const int kButtons[] = {ID_FILEMGR_COPY,  ID_FILEMGR_DELETE,     ID_FILEMGR_MKDIR,
                        ID_FILEMGR_RMDIR, ID_FILEMGR_SELECT_ALL, ID_FILEMGR_DESELECT_ALL};

class FileManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    parent = new wxFrame(nullptr, wxID_ANY, "Main window", wxPoint(100, 60), wxSize(900, 700));
    parent->Show();
    // A fatal failure here skips the test body but TearDown still runs, with dialog still null.
    ASSERT_TRUE(quarlo_test::RunUntil([this] { return parent->IsShownOnScreen(); }));
  }
  void TearDown() override {
    // The dialog goes before its parent, because a wxWidgets parent deletes its remaining children
    // and the pointer would then be freed twice.
    delete dialog;
    parent->Destroy();
    // Destroy only queues a top-level window for deletion, so events are pumped to let it really
    // go before the next test.
    PumpEvents(20);
  }

  // Pointers from an earlier Open are dead after this call; the first call deletes null, which
  // does nothing.
  FileManager* Open() {
    delete dialog;
    dialog = new FileManager(parent, wxID_ANY, "File Manager");
    return dialog;
  }

  // The items of the dialog's lists, one count per list.
  std::vector<unsigned> ListCounts() {
    std::vector<unsigned> counts;
    // Only direct children are looked at, so a list nested in a panel would not be counted.
    for (wxWindow* child : dialog->GetChildren()) {
      if (auto* list = dynamic_cast<wxListBox*>(child)) counts.push_back(list->GetCount());
    }
    return counts;
  }

  wxFrame* parent = nullptr;
  FileManager* dialog = nullptr;
};

// Names only, one level deep and sorted by the set, since directory iteration has no fixed order;
// changed file contents would go unnoticed.
std::set<std::string> FolderEntries(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

TEST_F(FileManagerTest, ButtonsChangeNothingAndLeaveTheDialogOpen) {
  // The working directory holds a file and a folder that a real Delete or RmDir would touch.
  const std::string folder = quarlo_test::MakeTempDir("file_manager");
  std::filesystem::create_directories(folder + "/sub");
  std::ofstream(folder + "/DAT_0001.SG2") << "x";
  const std::filesystem::path previous = std::filesystem::current_path();
  // The working directory belongs to the whole process, so it is put back at the end for the tests
  // that follow.
  std::filesystem::current_path(folder);
  const std::set<std::string> before = FolderEntries(folder);

  Open();
  const int result = ShowModalWith(dialog, [&] {
    // Comparing whole vectors checks two things: that there are exactly three lists, and that each
    // holds 0 items.
    EXPECT_EQ(ListCounts(), (std::vector<unsigned>{0, 0, 0}));
    for (int id : kButtons) {
      ClickButton(dialog, id);
      PumpEvents(20);
      // IsModal turns false as soon as a handler ends the modal loop, so the message names the
      // button responsible.
      EXPECT_TRUE(dialog->IsModal()) << "button " << id << " closed the dialog";
    }
    EXPECT_EQ(ListCounts(), (std::vector<unsigned>{0, 0, 0}));
    ClickButton(dialog, wxID_OK);
  });
  EXPECT_EQ(result, wxID_OK);
  EXPECT_EQ(FolderEntries(folder), before);
  EXPECT_EQ(std::filesystem::current_path(), folder);
  std::filesystem::current_path(previous);
}

TEST_F(FileManagerTest, EscapeEndsWithOkTheCloseBoxWithCancel) {
  struct Case {
    const char* name;
    std::function<void(FileManager*)> close;
    int result;
  };
  const Case cases[] = {
      {"OK", [](FileManager* d) { ClickButton(d, wxID_OK); }, wxID_OK},
      {"Escape", [](FileManager* d) { quarlo_test::PressEscape(d); }, wxID_OK},
      {"close box", [](FileManager* d) { EXPECT_TRUE(quarlo_test::ClickCloseBox(d)); },
       wxID_CANCEL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh dialog for each case keeps one case's return code from passing for the next one's.
    Open();
    const int result = ShowModalWith(dialog, [&] {
      c.close(dialog);
      PumpEvents(50);
    });
    EXPECT_EQ(result, c.result);
  }
}

TEST_F(FileManagerTest, OpensCentredOverItsParent) {
  Open();
  ShowModalWith(dialog, [&] {
    const wxRect outer = parent->GetScreenRect();
    const wxRect inner = dialog->GetScreenRect();
    // A parent at (100, 60) sized 900 by 700 has its centre at (550, 410). The tolerance of 2
    // pixels absorbs the halves lost in integer division.
    const wxPoint parentCentre(outer.x + outer.width / 2, outer.y + outer.height / 2);
    const wxPoint centre(inner.x + inner.width / 2, inner.y + inner.height / 2);
    EXPECT_NEAR(centre.x, parentCentre.x, 2) << "dialog " << inner.x << "," << inner.y;
    EXPECT_NEAR(centre.y, parentCentre.y, 2) << "dialog " << inner.x << "," << inner.y;
    ClickButton(dialog, wxID_OK);
  });
}

TEST_F(FileManagerTest, ControlTreeAsBuiltAndScreenshot) {
  Open();
  quarlo_test::ExpectMatchesGolden(quarlo_test::DumpControls(dialog),
                                   std::string(QUARLO_TEST_DATA) + "/golden/file_manager_dialog.txt");
  ShowModalWith(dialog, [&] {
    const std::string path = quarlo_test::SaveDialogScreenshot(dialog, "file_manager");
    EXPECT_TRUE(std::filesystem::exists(path)) << path;
    ClickButton(dialog, wxID_OK);
  });
}

// The main window's File Manager command opens the dialog over itself.
class FileManagerOverMainWindowTest : public quarlo_test::MainWindowFixture {};

// wxTEST_DIALOG hands the dialog to OnInvoked instead of showing it, and the returned id becomes
// the result of ShowModal. The test fails if no dialog of this type comes up.
class ExpectFileManager : public wxExpectModalBase<FileManager, ExpectFileManager> {
 public:
  explicit ExpectFileManager(wxWindow* parent) : parent_(parent) {}

 protected:
  int OnInvoked(FileManager* dialog) const override {
    EXPECT_EQ(dialog->GetParent(), parent_);
    EXPECT_EQ(dialog->GetTitle(), "File Manager");
    return wxID_OK;
  }

 private:
  wxWindow* parent_;
};

TEST_F(FileManagerOverMainWindowTest, TheCommandOpensItOverTheMainWindow) {
  QuarloFrame* window = MakeFrame();
  wxCommandEvent command(wxEVT_MENU, ID_FILE_MANAGER);
  wxTEST_DIALOG(window->ProcessWindowEvent(command), ExpectFileManager(window));
}

}  // namespace
