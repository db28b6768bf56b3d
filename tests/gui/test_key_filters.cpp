// The key filters with synthetic key events: the global filter over a recording handler, the
// velocity dialog's handler with and without its dialog, and the main window's key hook (LCD
// time-out, F2, the File popup).
#include <gtest/gtest.h>

#include <wx/stockitem.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <map>
#include <vector>

#include "FilesFixture.h"
#include "gui/record/FrequencyView.h"
#include "gui/record/RecordView.h"
#include "gui/record/TraceView.h"
#include "gui/app/EvtHandler.h"
#include "display/QuarloIds.h"
#include "gui/app/VelocityAnalyzerHandler.h"
#include "support/GuiTest.h"

using quarlo_test::PumpEvents;
using quarlo_test::RunUntil;

namespace {

// What reaches the window below the filters: keys and the commands that come back down.
class Recorder : public wxEvtHandler {
 public:
  struct Key {
    int code;
    int modifiers;
    bool operator==(const Key&) const = default;
  };
  struct Command {
    wxEventType type;
    int id;
    int value;
    bool operator==(const Command&) const = default;
  };
  bool ProcessEvent(wxEvent& event) override {
    if (event.GetEventType() == wxEVT_CHAR) {
      auto& key = static_cast<wxKeyEvent&>(event);
      keys.push_back({key.GetKeyCode(), key.GetModifiers()});
      return true;
    }
    auto* command = dynamic_cast<wxCommandEvent*>(&event);
    if (command && event.GetEventType() == wxEVT_MENU) {
      commands.push_back({event.GetEventType(), event.GetId(), command->GetInt()});
      return true;
    }
    return wxEvtHandler::ProcessEvent(event);
  }
  std::vector<Key> keys;
  std::vector<Command> commands;
};

wxKeyEvent MakeKey(wxEventType type, int code, int modifiers) {
  wxKeyEvent key(type);
  key.m_keyCode = code;
  key.m_shiftDown = (modifiers & wxMOD_SHIFT) != 0;
  key.m_controlDown = (modifiers & wxMOD_CONTROL) != 0;
  key.m_altDown = (modifiers & wxMOD_ALT) != 0;
  return key;
}

class KeyFilterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "Keys", wxPoint(0, 0), wxSize(300, 200));
    panel = new wxPanel(frame, 4711);
    panel->PushEventHandler(&recorder);
    frame->Show();
    PumpEvents(50);
  }
  void TearDown() override {
    while (panel->GetEventHandler() != panel) {
      wxEvtHandler* handler = panel->PopEventHandler();
      if (handler != &recorder) delete handler;
    }
    frame->Destroy();
    PumpEvents(30);
  }

  // Presses a key in the panel; true when a filter consumed it.
  bool Press(int code, int modifiers = wxMOD_NONE) {
    wxKeyEvent key = MakeKey(wxEVT_CHAR, code, modifiers);
    key.SetEventObject(panel);
    key.SetId(panel->GetId());
    const size_t before = recorder.keys.size();
    panel->GetEventHandler()->ProcessEvent(key);
    return recorder.keys.size() == before;
  }

  Recorder recorder;
  wxFrame* frame = nullptr;
  wxPanel* panel = nullptr;
};

}  // namespace

TEST_F(KeyFilterTest, KeypadKeysArriveAsThePlainKeysAndFunctionKeysAsQueuedCommands) {
  panel->PushEventHandler(new EvtHandler);
  struct Case {
    int code;
    int modifiers;
    bool consumed;
    Recorder::Key below;
  };
  const Case keys[] = {
      {WXK_NUMPAD_UP, wxMOD_SHIFT, false, {WXK_PAGEUP, wxMOD_SHIFT}},
      {WXK_NUMPAD_DOWN, wxMOD_SHIFT, false, {WXK_PAGEDOWN, wxMOD_SHIFT}},
      {WXK_NUMPAD_DOWN, wxMOD_NONE, false, {WXK_DOWN, wxMOD_NONE}},
      {WXK_NUMPAD_LEFT, wxMOD_CONTROL, false, {WXK_LEFT, wxMOD_CONTROL}},
      {WXK_NUMPAD_PAGEDOWN, wxMOD_NONE, false, {WXK_PAGEDOWN, wxMOD_NONE}},
      {WXK_F2, wxMOD_NONE, true, {}},
      {WXK_F3, wxMOD_NONE, true, {}},
      {WXK_F4, wxMOD_NONE, true, {}},
      {WXK_F11, wxMOD_NONE, true, {}},
      {WXK_F3, wxMOD_SHIFT, false, {WXK_F3, wxMOD_SHIFT}},
      {WXK_F3, wxMOD_CONTROL, false, {WXK_F3, wxMOD_CONTROL}},
      {WXK_F3, wxMOD_CONTROL | wxMOD_SHIFT, false, {WXK_F3, wxMOD_CONTROL | wxMOD_SHIFT}},
      {WXK_F3, wxMOD_CONTROL | wxMOD_ALT, false, {WXK_F3, wxMOD_CONTROL | wxMOD_ALT}},
      {WXK_F3, wxMOD_ALT, false, {WXK_F3, wxMOD_ALT}},
      {WXK_F2, wxMOD_SHIFT, false, {WXK_F2, wxMOD_SHIFT}},
  };
  std::vector<Recorder::Key> expectedBelow;
  for (const Case& c : keys) {
    EXPECT_EQ(Press(c.code, c.modifiers), c.consumed) << c.code << " " << c.modifiers;
    if (!c.consumed) expectedBelow.push_back(c.below);
  }
  EXPECT_EQ(recorder.keys, expectedBelow);
  // The commands are queued: none came down inside the key events.
  EXPECT_TRUE(recorder.commands.empty());
  PumpEvents(50);
  const std::vector<Recorder::Command> expected = {
      {wxEVT_MENU, wxID_NEW, 0},    {wxEVT_MENU, wxID_SAVE, 0},   {wxEVT_MENU, wxID_PRINT, 0},
      {wxEVT_MENU, wxID_HELP, 0},   {wxEVT_MENU, wxID_SAVEAS, 0}, {wxEVT_MENU, wxID_SAVE, 1},
      {wxEVT_MENU, wxID_SAVEAS, 0}, {wxEVT_MENU, wxID_SAVE, 1},
  };
  EXPECT_EQ(recorder.commands, expected);
}

TEST_F(KeyFilterTest, VelocityKeysBecomeTheDialogsEventsOnlyWhileItExists) {
  panel->PushEventHandler(new VelocityAnalyzerHandler);
  panel->PushEventHandler(new EvtHandler);
  // Without the dialog every key reaches the control.
  for (int code : {int('+'), int('-'), int(WXK_ESCAPE)}) EXPECT_FALSE(Press(code)) << code;
  EXPECT_FALSE(Press(WXK_LEFT, wxMOD_CONTROL));
  EXPECT_EQ(recorder.keys.size(), 4u);

  auto* analyzer = new wxDialog(frame, wxID_ANY, "Velocity", wxDefaultPosition, wxDefaultSize,
                                wxDEFAULT_DIALOG_STYLE, "VelocityAnalyzer");
  // The events are queued on the dialog itself and reach its own table.
  Recorder velocity;
  for (wxEventType type : {EVT_VELOCITY_SHIFT_TRACES, EVT_VELOCITY_SHIFT_TIME,
                           EVT_VELOCITY_END_TIME, EVT_VELOCITY_END_TRACE}) {
    analyzer->Bind(wxEventTypeTag<wxCommandEvent>(type), [&velocity](wxCommandEvent& event) {
      velocity.commands.push_back({event.GetEventType(), event.GetId(), event.GetInt()});
    });
  }
  struct Case {
    int code;
    int modifiers;
    wxEventType type;
    int direction;
  };
  const Case cases[] = {
      {'+', wxMOD_SHIFT, EVT_VELOCITY_SHIFT_TRACES, 1},
      {'-', wxMOD_SHIFT, EVT_VELOCITY_SHIFT_TRACES, -1},
      {'+', wxMOD_CONTROL, EVT_VELOCITY_SHIFT_TIME, 1},
      {'-', wxMOD_NONE, EVT_VELOCITY_SHIFT_TIME, -1},
      {WXK_RIGHT, wxMOD_CONTROL, EVT_VELOCITY_END_TRACE, 1},
      {WXK_UP, wxMOD_CONTROL, EVT_VELOCITY_END_TIME, -1},
  };
  std::vector<Recorder::Command> expected;
  for (const Case& c : cases) {
    EXPECT_TRUE(Press(c.code, c.modifiers)) << c.code;
    expected.push_back({c.type, panel->GetId(), c.direction});
  }
  // Other keys still reach the control.
  EXPECT_FALSE(Press('a'));
  PumpEvents(50);
  EXPECT_EQ(velocity.commands, expected);

  // Shift+Esc ends the dialog's modal loop with -1.
  int result = 0;
  analyzer->CallAfter([&] {
    PumpEvents(30);
    Press(WXK_ESCAPE, wxMOD_SHIFT);
  });
  result = analyzer->ShowModal();
  EXPECT_EQ(result, -1);
  analyzer->Destroy();
  PumpEvents(30);
}

namespace quarlo_test {
namespace {

class MainWindowKeysTest : public FilesFixture {
 protected:
  void SetUp() override {
    FilesFixture::SetUp();
    MakeFrame();
  }
  void TearDown() override {
    SystemConfig::GetInstance()->LCDTimeout = savedTimeout;
    FilesFixture::TearDown();
  }

  // A key as the main window's hook sees it; true when the hook let it go on.
  bool Hook(int code, int modifiers = wxMOD_NONE) {
    wxKeyEvent key = MakeKey(wxEVT_CHAR_HOOK, code, modifiers);
    key.SetEventObject(frame);
    key.Skip(false);
    frame->ProcessWindowEvent(key);
    return key.GetSkipped();
  }

  int savedTimeout = SystemConfig::GetInstance()->LCDTimeout;
};

TEST_F(MainWindowKeysTest, LcdTimerStoppedAtOneSecondAndRestartedAbove) {
  SystemConfig::GetInstance()->LCDTimeout = 5000;
  frame->lcdTimer.Stop();
  EXPECT_TRUE(Hook('a'));
  EXPECT_TRUE(frame->lcdTimer.IsRunning());
  EXPECT_EQ(frame->lcdTimer.GetInterval(), 5000);
  EXPECT_TRUE(frame->lcdTimer.IsOneShot());

  SystemConfig::GetInstance()->LCDTimeout = 1000;
  EXPECT_TRUE(Hook('b'));
  EXPECT_FALSE(frame->lcdTimer.IsRunning());
}

TEST_F(MainWindowKeysTest, F2StartsAnAcquisitionAndDuringOneGoesToItsRecordView) {
  // Outside an acquisition: New with 341, the key goes no further.
  EXPECT_FALSE(Hook(WXK_F2));
  PumpEvents(50);
  AcquisitionViewFrame* acquisition = frame->FindAcquisitionFrame();
  ASSERT_NE(acquisition, nullptr);
  ASSERT_EQ(frame->currentAcqRecord, acquisition->record);

  // During one, with a file's record in front: the acquisition's record view gets the key.
  OpenTab(MakeRecord(3).release(), false, "file.sg2");
  Recorder below;
  acquisition->recordView->PushEventHandler(&below);
  EXPECT_FALSE(Hook(WXK_F2));
  PumpEvents(50);
  acquisition->recordView->PopEventHandler();
  EXPECT_EQ(frame->GetActiveChild(), acquisition);
  EXPECT_EQ(below.keys, (std::vector<Recorder::Key>{{WXK_F2, wxMOD_NONE}}));
  EXPECT_EQ(frame->RecordWindows().size(), 2u);
}

TEST_F(MainWindowKeysTest, CtrlSpaceTwiceShowsOnePopup) {
  int opened = 0;
  wxMenu* shown = nullptr;
  frame->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& event) {
    if (event.IsPopup()) {
      ++opened;
      shown = event.GetMenu();
    }
    event.Skip();
  });
  bool secondSkipped = true;
  // The popup opens at the pointer: over the window.
  wxUIActionSimulator keys;
  keys.MouseMove(frame->GetScreenRect().GetPosition() + wxPoint(60, 120));
  PumpEvents(50);
  frame->CallAfter([&] {
    ASSERT_TRUE(RunUntil([&] { return opened > 0; }, 3000));
    // The second Ctrl+Space while the first popup is open.
    secondSkipped = Hook(WXK_SPACE, wxMOD_CONTROL);
    if (shown) {
      std::vector<wxString> labels;
      for (wxMenuItem* item : shown->GetMenuItems()) {
        if (!item->IsSeparator()) labels.push_back(item->GetItemLabel());
      }
      EXPECT_EQ(labels, (std::vector<wxString>{"&1 New", "&2 Open", "&3 Close", "&4 Save",
                                               "&5 Save As", "&6 Change working directory",
                                               "   E&xit", "   &Reboot", "   Po&wer Off"}));
      // No item shows an accelerator: the stock ones (Ctrl+W, Ctrl+Q) do nothing here.
      for (wxMenuItem* item : shown->GetMenuItems()) {
        if (item->IsSeparator()) continue;
        EXPECT_FALSE(wxIsStockID(item->GetId())) << item->GetItemLabel();
        EXPECT_FALSE(item->GetItemLabel().Contains("\t")) << item->GetItemLabel();
        EXPECT_EQ(item->GetAccel(), nullptr) << item->GetItemLabel();
      }
    }
    SaveScreenshot(frame, "file_popup");
    keys.Char(WXK_ESCAPE);
  });
  EXPECT_FALSE(Hook(WXK_SPACE, wxMOD_CONTROL));
  EXPECT_FALSE(secondSkipped);
  EXPECT_EQ(opened, 1);
  // Closed, the popup comes again.
  frame->CallAfter([&] {
    RunUntil([&] { return opened > 1; }, 3000);
    keys.Char(WXK_ESCAPE);
  });
  Hook(WXK_SPACE, wxMOD_CONTROL);
  EXPECT_EQ(opened, 2);
  // An item chosen by its digit runs the File menu's command.
  std::vector<int> ran;
  frame->Bind(wxEVT_MENU, [&](wxCommandEvent& event) { ran.push_back(event.GetId()); }, wxID_SAVE);
  frame->CallAfter([&] {
    RunUntil([&] { return opened > 2; }, 3000);
    keys.Char('4');
  });
  Hook(WXK_SPACE, wxMOD_CONTROL);
  PumpEvents(50);
  EXPECT_EQ(ran, std::vector<int>{wxID_SAVE});
}

TEST_F(MainWindowKeysTest, DigitAndShiftAcceleratorsRunTheirCommandOnceWhileEnabled) {
  struct Accelerator {
    int key;
    int modifiers;
    int id;
  };
  const Accelerator accelerators[] = {
      {'1', wxMOD_NONE, ID_SETUP_SAMPLING},        {'2', wxMOD_NONE, ID_SETUP_TRIG},
      {'3', wxMOD_NONE, ID_SETUP_NOISE_MONITOR},   {'4', wxMOD_NONE, ID_SETUP_FILTERS},
      {'5', wxMOD_NONE, ID_SETUP_RECEIVER_SPREAD}, {'6', wxMOD_NONE, ID_SETUP_LAYOUT_GEOMETRY},
      {'7', wxMOD_NONE, ID_SETUP_HEADER_INFO},     {'8', wxMOD_NONE, ID_GOTO_TRACE},
      {'9', wxMOD_NONE, ID_VIEW_OPTIONS},          {'0', wxMOD_NONE, ID_REPLACE_TRACE},
      {'0', wxMOD_SHIFT, ID_VIEW_DETAILS},         {'1', wxMOD_SHIFT, ID_VIEW_TOOLBAR},
      {'6', wxMOD_SHIFT, ID_EDIT_LOCATIONS},       {'7', wxMOD_SHIFT, ID_EDIT_HEADER_INFO},
      {'8', wxMOD_SHIFT, ID_VELOCITY_ANALYSIS},    {WXK_SPACE, wxMOD_SHIFT, ID_VIEW_LOGGING},
  };
  // Each menu label carries the accelerator the key hook acts on.
  for (const Accelerator& a : accelerators) {
    wxMenuItem* item = frame->GetMenuBar()->FindItem(a.id);
    ASSERT_NE(item, nullptr) << a.id;
    const wxString key = a.key == WXK_SPACE ? wxString("Space") : wxString(wxUniChar(a.key));
    EXPECT_TRUE(item->GetItemLabel().EndsWith("\t" + wxString(a.modifiers ? "Shift+" : "") + key))
        << item->GetItemLabel();
  }

  // Each command counted where the menu's handler would run, so no dialog opens.
  std::map<int, int> ran;
  for (const Accelerator& a : accelerators) {
    frame->Bind(wxEVT_MENU, [&ran](wxCommandEvent& event) { ++ran[event.GetId()]; }, a.id);
  }
  auto* record = MakeRecord(2).release();
  RecordViewFrame* tab = OpenTab(record, false, "file.sg2");
  ASSERT_NE(tab, nullptr);
  // Without a window manager the keys go to the window under the pointer.
  wxUIActionSimulator keyboard;
  keyboard.MouseMove(tab->recordView->GetScreenRect().GetPosition() + wxPoint(20, 20));
  tab->recordView->SetFocus();
  ASSERT_TRUE(RunUntil([&] { return wxWindow::FindFocus() == tab->recordView; }));
  const bool toolbar = frame->GetMenuBar()->FindItem(ID_VIEW_TOOLBAR)->IsChecked();
  for (const Accelerator& a : accelerators) {
    const bool enabled = frame->IsCommandEnabled(a.id);
    ASSERT_TRUE(keyboard.Char(a.key, a.modifiers));
    if (enabled) RunUntil([&] { return ran[a.id] > 0; }, 3000);
    PumpEvents(100);
    EXPECT_EQ(ran[a.id], enabled ? 1 : 0) << "key " << a.key << " modifiers " << a.modifiers;
  }
  // With a file's record in front the setup keys and Replace are off, the others on.
  EXPECT_EQ(ran[ID_SETUP_SAMPLING], 0);
  EXPECT_EQ(ran[ID_REPLACE_TRACE], 0);
  EXPECT_EQ(ran[ID_GOTO_TRACE], 1);
  EXPECT_EQ(ran[ID_VELOCITY_ANALYSIS], 1);
  // A check item changed its mark as a click does.
  EXPECT_NE(frame->GetMenuBar()->FindItem(ID_VIEW_TOOLBAR)->IsChecked(), toolbar);

  // Typed into a dialog's field, a digit stays there.
  wxDialog dialog(frame, wxID_ANY, "Field");
  auto* field = new wxTextCtrl(&dialog, wxID_ANY, "");
  dialog.Show();
  PumpEvents(100);
  keyboard.MouseMove(field->GetScreenRect().GetPosition() + wxPoint(5, 5));
  field->SetFocus();
  ASSERT_TRUE(RunUntil([&] { return wxWindow::FindFocus() == field; }));
  ran.clear();
  ASSERT_TRUE(keyboard.Char('8'));
  ASSERT_TRUE(RunUntil([&] { return field->GetValue() == "8"; }, 3000));
  PumpEvents(50);
  EXPECT_EQ(ran[ID_GOTO_TRACE], 0);
  dialog.Hide();
}

}  // namespace
}  // namespace quarlo_test
