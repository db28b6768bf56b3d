// The main window under Xvfb: first start, the toolbar and log-pane switches, View Details, the
// menu rules from the active tab, the frame's end, and the pointer at start-up.
#include <gtest/gtest.h>

#include <wx/menu.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include <vector>

#include "MainWindowFixture.h"
#include "display/ViewOptions.h"
#include "gui/app/LogPane.h"
#include "gui/app/QuarloApp.h"
#include "display/QuarloIds.h"
#include "gui/app/QuarloStatusBar.h"
#include "gui/record/AcquisitionViewFrame.h"
#include "FakeAcquisitionStates.h"
#include "acquisition/AcquisitionEvents.h"
#include "records/SeismicRecord.h"
#include "records/SystemConfig.h"

using quarlo_test::FakeStateLog;
using quarlo_test::FakeStates;
using quarlo_test::MainWindowFixture;
using quarlo_test::PumpEvents;
using quarlo_test::ReadBytes;

namespace {

struct ToolEntry {
  int id;  // 0 for a separator
  wxString tooltip;
  bool operator==(const ToolEntry&) const = default;
};

std::vector<ToolEntry> Tools(wxToolBar* toolbar) {
  std::vector<ToolEntry> tools;
  for (size_t i = 0; i < toolbar->GetToolsCount(); ++i) {
    const wxToolBarToolBase* tool = toolbar->GetToolByPos(static_cast<int>(i));
    tools.push_back(tool->IsSeparator() ? ToolEntry{0, ""}
                                        : ToolEntry{tool->GetId(), tool->GetShortHelp()});
  }
  return tools;
}

const std::vector<ToolEntry> kSixTools = {
    {wxID_NEW, "New record"}, {wxID_OPEN, "Open record"}, {wxID_SAVE, "Save"}, {0, ""},
    {wxID_CLOSE, "Close"},    {0, ""},                    {wxID_PRINT, "Print"}, {0, ""},
    {wxID_HELP, "Help"},
};

bool MenuEnabled(QuarloFrame* frame, int id) { return frame->GetMenuBar()->IsEnabled(id); }

class MainWindowTest : public MainWindowFixture {
 protected:
  // A record tab (or the acquisition tab) the way the file commands open one.
  RecordViewFrame* OpenTab(bool acquisition, bool modified = false, bool project = false) {
    auto* record = new SeismicRecord(&frame->cableLayout, 2, project);
    record->RecordName = "DAT_0042";
    record->Modified = modified;
    frame->CreateViewFrame(acquisition ? "Acquisition" : "DAT_0042.sg2", record,
                           new ViewOptions(frame->viewOptions), acquisition);
    PumpEvents(50);
    return dynamic_cast<RecordViewFrame*>(frame->GetActiveChild());
  }
};

}  // namespace

TEST_F(MainWindowTest, FirstStartOnEmptySettings) {
  MakeFrame();
  EXPECT_EQ(frame->GetName(), "frame");
  wxMenuBar* bar = frame->GetMenuBar();
  ASSERT_NE(bar, nullptr);
  // Seven menus: the tabbed MDI of GTK adds no Window menu.
  const std::vector<wxString> titles = {"&File",   "&Edit",    "&View", "&Setup",
                                        "&Action", "&Process", "&Help"};
  ASSERT_EQ(bar->GetMenuCount(), titles.size());
  for (size_t i = 0; i < titles.size(); ++i) EXPECT_EQ(bar->GetMenuLabel(i), titles[i]);
  EXPECT_EQ(bar->GetLabel(ID_GOTO_TRACE), "&Goto Trace\t8");

  // Toolbar on, log pane hidden, Details on.
  ASSERT_NE(frame->GetToolBar(), nullptr);
  EXPECT_EQ(frame->GetToolBar()->GetName(), "toolbar");
  EXPECT_EQ(Tools(frame->GetToolBar()), kSixTools);
  EXPECT_TRUE(bar->IsChecked(ID_VIEW_TOOLBAR));
  EXPECT_FALSE(bar->IsChecked(ID_VIEW_LOGGING));
  EXPECT_TRUE(bar->IsChecked(ID_VIEW_DETAILS));
  EXPECT_FALSE(frame->logWindow->IsShown());
  EXPECT_EQ(frame->logWindow->GetName(), "layoutWindow");
  EXPECT_EQ(frame->logText->GetId(), ID_LOG_TEXT);
  EXPECT_TRUE(frame->promptBeforeExit);

  // The log pane is the log target; the system monitor ticks every second.
  EXPECT_TRUE(frame->logText->GetValue().Contains("Started system monitor."));
  ASSERT_NE(frame->monitorTimer, nullptr);
  EXPECT_TRUE(frame->monitorTimer->IsRunning());
  EXPECT_EQ(frame->monitorTimer->GetInterval(), 1000);
  EXPECT_EQ(frame->monitorTimer->GetId(), ID_MONITOR_TIMER);

  QuarloStatusBar* status = frame->GetQuarloStatusBar();
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->GetFieldsCount(), QuarloStatusBar::kFieldCount);
  // The frame's own status text goes through the eight-field bar.
  frame->SetStatusText("Next: #0001", 0);
  frame->SetStatusText("Standard", 1);
  EXPECT_EQ(status->GetFieldText(0), "Next: #0001");
  quarlo_test::SaveScreenshot(frame, "main_window");
}

TEST_F(MainWindowTest, ToolbarOffAndOnRebuildsTheSameTools) {
  MakeFrame();
  Toggle(ID_VIEW_TOOLBAR);
  EXPECT_EQ(frame->GetToolBar(), nullptr);
  EXPECT_FALSE(frame->showToolbar);
  // The switch alone saves nothing; the next save does.
  EXPECT_EQ(ReadBytes(settingsPath).find("Toolbar=0"), std::string::npos);

  Toggle(ID_VIEW_TOOLBAR);
  ASSERT_NE(frame->GetToolBar(), nullptr);
  EXPECT_TRUE(frame->showToolbar);
  EXPECT_EQ(Tools(frame->GetToolBar()), kSixTools);

  Toggle(ID_VIEW_TOOLBAR);
  DestroyFrame();
  EXPECT_NE(ReadBytes(settingsPath).find("Toolbar=0"), std::string::npos);
}

TEST_F(MainWindowTest, LogPaneAndItsSash) {
  MakeFrame();
  wxWindow* client = frame->GetClientWindow();
  EXPECT_EQ(client->GetPosition().x, 0);

  Toggle(ID_VIEW_LOGGING);
  EXPECT_TRUE(frame->showLogging);
  EXPECT_TRUE(frame->logWindow->IsShown());
  EXPECT_EQ(frame->logWindow->GetSize().x, 200);
  EXPECT_EQ(client->GetPosition().x, 200);
  wxLogMessage("Sample log line: DoAction: IDLE:0014");

  // A drag past the limit does nothing; one within the limits sets the pane's width.
  wxSashEvent outside(ID_LOG_WINDOW, wxSASH_RIGHT);
  outside.SetEventObject(frame->logWindow);
  outside.SetDragStatus(wxSASH_STATUS_OUT_OF_RANGE);
  outside.SetDragRect(wxRect(0, 0, 20, 400));
  frame->ProcessWindowEvent(outside);
  PumpEvents(30);
  EXPECT_EQ(frame->logWindow->GetSize().x, 200);

  wxSashEvent drag(ID_LOG_WINDOW, wxSASH_RIGHT);
  drag.SetEventObject(frame->logWindow);
  drag.SetDragStatus(wxSASH_STATUS_OK);
  drag.SetDragRect(wxRect(0, 0, 260, 400));
  frame->ProcessWindowEvent(drag);
  PumpEvents(30);
  EXPECT_EQ(frame->logWindow->GetSize().x, 260);
  EXPECT_EQ(client->GetPosition().x, 260);
  quarlo_test::SaveScreenshot(frame, "main_window_log_pane");

  Toggle(ID_VIEW_LOGGING);
  EXPECT_FALSE(frame->logWindow->IsShown());
  EXPECT_EQ(client->GetPosition().x, 0);
}

TEST_F(MainWindowTest, TheLogPaneKeepsItsLastLinesOnly) {
  MakeFrame();
  const int logged = LogPane::kMaxLines + 700;
  for (int i = 1; i <= logged; ++i) wxLogMessage("Field day line %d", i);
  const int lines = frame->logText->GetNumberOfLines();
  EXPECT_LE(lines, LogPane::kMaxLines + 1);
  EXPECT_GE(lines, LogPane::kKeptLines);
  // The pane holds the newest lines, one after the other up to the last.
  wxArrayString kept = wxSplit(frame->logText->GetValue(), '\n', '\0');
  while (!kept.empty() && kept.back().empty()) kept.pop_back();
  ASSERT_FALSE(kept.empty());
  EXPECT_TRUE(kept.back().EndsWith(wxString::Format("Field day line %d", logged))) << kept.back();
  const int first = logged - static_cast<int>(kept.size()) + 1;
  EXPECT_TRUE(kept[0].EndsWith(wxString::Format("Field day line %d", first))) << kept[0];
}

TEST_F(MainWindowTest, MenuRulesFollowTheActiveTab) {
  MakeFrame();
  UpdateMenus();
  EXPECT_TRUE(MenuEnabled(frame, ID_SETUP_SAMPLING));
  EXPECT_TRUE(MenuEnabled(frame, ID_ARM));
  EXPECT_FALSE(MenuEnabled(frame, wxID_SAVE));
  EXPECT_FALSE(MenuEnabled(frame, wxID_CLOSE));
  EXPECT_FALSE(MenuEnabled(frame, ID_AUTO_PICK));
  EXPECT_TRUE(MenuEnabled(frame, wxID_EXIT));
  // The toolbar's tools are never disabled.
  EXPECT_TRUE(frame->GetToolBar()->GetToolEnabled(wxID_SAVE));

  RecordViewFrame* record = OpenTab(false);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->GetName(), "DAT_0042");
  UpdateMenus();
  EXPECT_FALSE(MenuEnabled(frame, ID_SETUP_SAMPLING));
  EXPECT_TRUE(MenuEnabled(frame, wxID_CLOSE));
  EXPECT_FALSE(MenuEnabled(frame, wxID_SAVE));
  EXPECT_TRUE(MenuEnabled(frame, ID_FIR_FILTER));
  record->record->Modified = true;
  UpdateMenus();
  EXPECT_TRUE(MenuEnabled(frame, wxID_SAVE));

  // The acquisition tab's state machine on fake states, moved to ARMED below.
  FakeStateLog states;
  AcquisitionViewFrame::testStates = FakeStates(&states);
  auto* acquisition = dynamic_cast<AcquisitionViewFrame*>(OpenTab(true));
  AcquisitionViewFrame::testStates = {};
  ASSERT_NE(acquisition, nullptr);
  EXPECT_EQ(acquisition->GetName(), "AcquisitionViewFrame");
  EXPECT_EQ(wxWindow::FindWindowByName("AcquisitionViewFrame"), acquisition);
  // A new acquisition record is named after the next record file.
  EXPECT_TRUE(acquisition->record->RecordName.StartsWith("DAT_"));
  UpdateMenus();
  EXPECT_TRUE(MenuEnabled(frame, ID_SETUP_SAMPLING));
  EXPECT_TRUE(MenuEnabled(frame, ID_GEOPHONE_TEST));
  EXPECT_FALSE(MenuEnabled(frame, ID_DISARM));

  wxCommandEvent arm = MakeAcquisitionEvent(EVENT_ARM, ARMED);
  acquisition->stateMachine->DoAction(arm);
  ASSERT_EQ(acquisition->GetStateId(), ARMED);
  UpdateMenus();
  EXPECT_FALSE(MenuEnabled(frame, ID_ARM));
  EXPECT_FALSE(MenuEnabled(frame, ID_GOTO_TRACE));
  EXPECT_TRUE(MenuEnabled(frame, ID_FORCE_TRIG));
  EXPECT_TRUE(MenuEnabled(frame, ID_DISARM));
  EXPECT_TRUE(MenuEnabled(frame, ID_SETUP_TRIG));
  EXPECT_FALSE(MenuEnabled(frame, ID_CROSS_CORRELATE));
  EXPECT_TRUE(MenuEnabled(frame, ID_AUTO_PICK));
  EXPECT_TRUE(frame->GetToolBar()->GetToolEnabled(wxID_SAVE));
  EXPECT_EQ(frame->IsCommandEnabled(ID_ARM), false);

  // Back on the record tab the record window's rules hold again.
  record->Activate();
  PumpEvents(50);
  UpdateMenus();
  EXPECT_TRUE(MenuEnabled(frame, ID_ARM));
  EXPECT_FALSE(MenuEnabled(frame, ID_SETUP_TRIG));
}

TEST_F(MainWindowTest, ViewDetailsWithAndWithoutARecordTab) {
  MakeFrame();
  // No tab: the check mark changes, the setting does not.
  Toggle(ID_VIEW_DETAILS);
  EXPECT_FALSE(frame->GetMenuBar()->IsChecked(ID_VIEW_DETAILS));
  EXPECT_TRUE(frame->showDetails);
  EXPECT_NE(ReadBytes(settingsPath).find("Details=1"), std::string::npos);

  // A tab opened now follows the check mark.
  RecordViewFrame* tab = OpenTab(false);
  ASSERT_NE(tab, nullptr);
  EXPECT_FALSE(tab->IsDetailsShown());

  Toggle(ID_VIEW_DETAILS);
  EXPECT_TRUE(tab->IsDetailsShown());
  EXPECT_TRUE(frame->showDetails);
  Toggle(ID_VIEW_DETAILS);
  EXPECT_FALSE(tab->IsDetailsShown());
  EXPECT_FALSE(frame->showDetails);
  // View Details saves at once.
  EXPECT_NE(ReadBytes(settingsPath).find("Details=0"), std::string::npos);
}

TEST_F(MainWindowTest, DestroyPopsTheFiltersSavesAndTakesTheLogOffThePane) {
  MakeFrame();
  wxWindow* windows[] = {frame, frame->logWindow, frame->logText};
  for (wxWindow* window : windows) EXPECT_NE(window->GetEventHandler(), window);
  wxLog* paneTarget = frame->logTarget;
  EXPECT_EQ(wxLog::GetActiveTarget(), paneTarget);

  QuarloFrame* dying = frame;
  frame = nullptr;
  ASSERT_TRUE(dying->Destroy());
  // The frame still exists until the next idle time: its handlers are its own again.
  for (wxWindow* window : windows) EXPECT_EQ(window->GetEventHandler(), window);
  EXPECT_EQ(dying->monitorTimer, nullptr);
  EXPECT_NE(wxLog::GetActiveTarget(), paneTarget);
  PumpEvents(50);
  // Lines logged after the pane is gone go somewhere safe.
  wxLogMessage("after the main window");
  wxLog::FlushActive();

  const std::string file = ReadBytes(settingsPath);
  for (const char* line : {"[Settings]", "Details=1", "Logging=0", "Toolbar=1",
                           "PromptBeforeExit=1", "[RecordView]", "[Acquisition]", "[Layout]"}) {
    EXPECT_NE(file.find(line), std::string::npos) << line;
  }
}

TEST_F(MainWindowTest, FullScreenWhenTheInstrumentAsks) {
  SystemConfig::GetInstance()->FullScreenModeEnable = 1;
  MakeFrame();
  EXPECT_TRUE(frame->IsFullScreen());
  // Menu bar, toolbar and status bar stay.
  EXPECT_NE(frame->GetToolBar(), nullptr);
  EXPECT_TRUE(frame->GetMenuBar()->IsShown());
  EXPECT_TRUE(frame->GetStatusBar()->IsShown());
}

TEST_F(MainWindowTest, PointerStartsRightOfTheWindowAtHalfItsHeight) {
  struct Case {
    wxRect window;
    wxSize screen;
    wxPoint expected;
  } cases[] = {
      {{0, 0, 800, 600}, {1280, 1024}, {810, 300}},
      {{100, 50, 401, 301}, {1280, 1024}, {511, 200}},
      {{0, 0, 1280, 1024}, {1280, 1024}, {1279, 512}},  // maximised: on the right edge
      {{-20, -600, 800, 100}, {1280, 1024}, {790, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QuarloApp::StartupPointerPosition(c.window, c.screen), c.expected)
        << c.window.x << "," << c.window.y << " " << c.window.width << "x" << c.window.height;
  }

  MakeFrame();
  QuarloApp::PlacePointer(frame);
  PumpEvents(30);
  const wxRect rect = frame->GetRect();
  const wxSize screen = wxGetDisplaySize();
  EXPECT_EQ(wxGetMousePosition(), QuarloApp::StartupPointerPosition(rect, screen));
}
