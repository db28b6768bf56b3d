// The receiver spread grid, helper and dialog under Xvfb: channels typed into the grid, taken only
// as one whole number in range or refused by the range box (through the prompt interface), keys
// that mean nothing in a sign or flag cell, clicks on read-only cells, Tab to OK, the column
// mask, the record and acquisition forms, the remembered cursor, the helper opened by Ctrl+Space
// and on its own (with and without rows), and the screenshots of every form.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/log.h>
#include <wx/modalhook.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/AcquisitionPrompt.h"
#include "display/NamedColours.h"
#include "display/ReceiverSpreadRows.h"
#include "display/QuarloIds.h"
#include "gui/app/WindowColours.h"
#include "gui/geometry/ReceiverSpreadDialog.h"
#include "gui/geometry/ReceiverSpreadGrid.h"
#include "gui/geometry/ReceiverSpreadHelper.h"
#include "records/CableLayout.h"
#include "records/SystemConfig.h"
#include "records/Trace.h"
#include "records/TraceArray.h"
#include "support/DialogTest.h"
#include "support/GuiTest.h"
#include "tests/gui/GridScrollBarProbe.h"

using quarlo_test::ClickButton;
using quarlo_test::PumpEvents;
using quarlo_test::RunUntil;
using quarlo_test::ShowModalWith;

namespace {

// Answers every box and question (with `answer`) and keeps what it showed.
class RecordingPrompt : public AcquisitionPrompt {
 public:
  struct Box {
    wxString text;
    wxString caption;
    PromptIcon icon;
  };
  void ShowMessage(const wxString& text, const wxString& caption, PromptIcon icon) override {
    boxes.push_back({text, caption, icon});
  }
  bool AskYesNo(const wxString& text, const wxString& caption) override {
    questions.push_back({text, caption, PromptIcon::Question});
    return answer;
  }

  std::vector<Box> boxes;
  std::vector<Box> questions;
  bool answer = true;
};

// Runs `steps` inside the modal loop of the next dialog of class T that is shown modally; the
// steps end that dialog as the operator would.
template <class T>
class StepsInNextModal : public wxModalDialogHook {
 public:
  explicit StepsInNextModal(std::function<void(T*)> steps) : steps_(std::move(steps)) {
    Register();
  }
  ~StepsInNextModal() override { Unregister(); }

  bool opened = false;
  bool done = false;

 protected:
  int Enter(wxDialog* dialog) override {
    T* target = dynamic_cast<T*>(dialog);
    if (!target || opened) return wxID_NONE;
    opened = true;
    target->CallAfter([this, target] {
      RunUntil([target] { return target->IsShownOnScreen(); });
      PumpEvents(50);
      steps_(target);
      if (target->IsModal()) {
        ADD_FAILURE() << "the dialog was still open after the steps";
        target->EndModal(wxID_NONE);
      }
      done = true;
    });
    return wxID_NONE;
  }
  void Exit(wxDialog*) override {}

 private:
  std::function<void(T*)> steps_;
};

// Keeps the log lines of a test ("Save channel: ..." for every row written) to itself.
class KeptLog : public wxLog {
 public:
  KeptLog() : previous_(wxLog::SetActiveTarget(this)) {}
  ~KeptLog() override { wxLog::SetActiveTarget(previous_); }
  std::vector<wxString> lines;

 protected:
  void DoLogRecord(wxLogLevel, const wxString& msg, const wxLogRecordInfo&) override {
    lines.push_back(msg);
  }

 private:
  wxLog* previous_;
};

std::vector<TraceMapItem> Natural(int count) {
  std::vector<TraceMapItem> list;
  for (int i = 1; i <= count; ++i) list.emplace_back(i, 1, true, true);
  return list;
}

std::vector<int> Channels(const std::vector<TraceMapItem>& list) {
  std::vector<int> channels;
  for (const TraceMapItem& item : list) channels.push_back(item.channel);
  return channels;
}

std::vector<int> Range(int from, int to) {
  std::vector<int> out;
  for (int i = from; from <= to ? i <= to : i >= to; i += from <= to ? 1 : -1) out.push_back(i);
  return out;
}

// Traces numbered 1..maps.size() with the given maps.
std::unique_ptr<TraceArray> Traces(const std::vector<TraceMapItem>& maps) {
  auto traces = std::make_unique<TraceArray>();
  int number = 1;
  for (const TraceMapItem& map : maps) {
    auto trace = std::make_unique<Trace>(traces.get(), number++, 0);
    trace->MapItem = map;
    traces->Append(std::move(trace));
  }
  return traces;
}

ReceiverSpreadCtrl* GridOf(wxWindow* dialog, int id = ID_SPREAD_GRID) {
  return dynamic_cast<ReceiverSpreadCtrl*>(dialog->FindWindow(id));
}

// The grid's cell window gets the keyboard focus, as after a click into the grid, and its dialog
// is the active window, so that simulated keys reach it (the first ones are lost otherwise).
void FocusGrid(wxGrid* grid) {
  auto* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(grid));
  ASSERT_NE(top, nullptr);
  grid->GetGridWindow()->SetFocus();
  // GTK reports the grid itself as focused while its cell window has the keys.
  ASSERT_TRUE(RunUntil([grid, top] {
    wxWindow* focus = wxWindow::FindFocus();
    return top->IsActive() && (focus == grid || focus == grid->GetGridWindow());
  }));
}

// The middle of a cell on the screen.
wxPoint CellOnScreen(wxGrid* grid, int row, int col) {
  const wxRect rect = grid->CellToRect(row, col);
  const wxPoint inWindow = grid->CalcScrolledPosition(rect.GetPosition());
  return grid->GetGridWindow()->ClientToScreen(inWindow +
                                               wxPoint(rect.width / 2, rect.height / 2));
}

// A key pressed on the grid, delivered as the grid's cell window passes it on (through the key
// filter pushed onto the grid); true when the grid's handlers consumed it.
bool PressOnGrid(wxGrid* grid, int keyCode, int modifiers = wxMOD_NONE) {
  wxKeyEvent event(wxEVT_KEY_DOWN);
  event.m_keyCode = keyCode;
  event.m_shiftDown = (modifiers & wxMOD_SHIFT) != 0;
  event.m_controlDown = (modifiers & wxMOD_CONTROL) != 0;
  event.SetEventObject(grid->GetGridWindow());
  return grid->GetEventHandler()->ProcessEvent(event);
}

std::string ColumnTexts(wxGrid* grid, int col) {
  std::string out;
  for (int row = 0; row < grid->GetNumberRows(); ++row)
    out += (row ? "|" : "") + grid->GetCellValue(row, col).ToStdString();
  return out;
}

class ReceiverSpreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedChannels_ = SystemConfig::GetInstance()->NumberOfChannels;
    SystemConfig::GetInstance()->NumberOfChannels = 48;
    previousPrompt_ = SetAcquisitionPrompt(&prompt);
    ReceiverSpreadRows::SetRememberedCursor(0, 0);
  }

  void TearDown() override {
    Close();
    SetAcquisitionPrompt(previousPrompt_);
    SystemConfig::GetInstance()->NumberOfChannels = savedChannels_;
  }

  // The spread form over `list` (the main window's command with no record window active).
  ReceiverSpreadDialog* OpenSpread(std::vector<TraceMapItem>* list, int rows, int mask = 15) {
    dialog = new ReceiverSpreadDialog(&layout, nullptr, list, rows, 0, mask, 0);
    return dialog;
  }

  void Show() {
    dialog->Show();
    ASSERT_TRUE(RunUntil([this] { return dialog->IsShownOnScreen(); }));
    PumpEvents(20);
  }

  void Close() {
    delete dialog;
    dialog = nullptr;
    PumpEvents(10);
  }

  ReceiverSpreadCtrl* Grid() { return GridOf(dialog); }

  KeptLog log;
  RecordingPrompt prompt;
  CableLayout layout{24};
  ReceiverSpreadDialog* dialog = nullptr;

 private:
  int savedChannels_ = 24;
  AcquisitionPrompt* previousPrompt_ = nullptr;
};

TEST_F(ReceiverSpreadTest, ATypedChannelIsTakenAsTypedOrRefusedWithTheRangeBox) {
  // Whatever is typed into a channel cell is one whole number from 1 to 48 or refused by the
  // range box naming the trace; a refused text never reaches the cell or the list.
  enum Start { kTyping, kEditorOpen };
  enum End { kEnter, kOk };  // Enter ends the edit, or OK is clicked with the editor open
  struct Case {
    const char* name;
    Start start;
    std::vector<int> keys;  // typed into the channel cell of row 4 (trace 5), which holds 7
    End end;
    const char* box;        // the range box's text, or none
    const char* after;      // the cell's text afterwards
    int stored;             // item 4's channel after OK
  };
  const char* const notWhole = "\" (trace 5) is not a whole number.\nValid range [1,48]";
  const std::string x1 = std::string("Error!\nChannel number \"x1") + notWhole;
  const std::string x12 = std::string("Error!\nChannel number \"12x") + notWhole;
  const std::string comma = std::string("Error!\nChannel number \"2,5") + notWhole;
  const std::string exponent = std::string("Error!\nChannel number \"1e1") + notWhole;
  const std::string letters = std::string("Error!\nChannel number \"abc") + notWhole;
  const Case cases[] = {
      {"99 over 7", kTyping, {'9', '9'}, kEnter,
       "Error!\nChannel number 99 (trace 5) out of range.\nValid range [1,48]", "7", 7},
      {"emptied", kEditorOpen, {WXK_BACK}, kEnter,
       "Error!\nChannel number 0 (trace 5) out of range.\nValid range [1,48]", "7", 7},
      {"0", kTyping, {'0'}, kEnter,
       "Error!\nChannel number 0 (trace 5) out of range.\nValid range [1,48]", "7", 7},
      {"-3 over 7", kTyping, {'-', '3'}, kEnter,
       "Error!\nChannel number -3 (trace 5) out of range.\nValid range [1,48]", "7", 7},
      {"-3 in the open editor", kEditorOpen, {'-', '3'}, kEnter,
       "Error!\nChannel number -3 (trace 5) out of range.\nValid range [1,48]", "7", 7},
      // A letter starts the editor like a digit: "x1" is not the channel 1.
      {"x1 over 7", kTyping, {'x', '1'}, kEnter, x1.c_str(), "7", 7},
      {"x1 in the open editor", kEditorOpen, {'x', '1'}, kEnter, x1.c_str(), "7", 7},
      {"abc", kTyping, {'a', 'b', 'c'}, kEnter, letters.c_str(), "7", 7},
      {"a number and a letter", kEditorOpen, {'1', '2', 'x'}, kEnter, x12.c_str(), "7", 7},
      {"2,5", kEditorOpen, {'2', ',', '5'}, kEnter, comma.c_str(), "7", 7},
      {"1e1", kTyping, {'1', 'e', '1'}, kEnter, exponent.c_str(), "7", 7},
      // OK with the refused text still in the editor: refused alike, and the dialog stays open.
      {"x1 and OK", kTyping, {'x', '1'}, kOk, x1.c_str(), "7", 7},
      {"99 and OK", kEditorOpen, {'9', '9'}, kOk,
       "Error!\nChannel number 99 (trace 5) out of range.\nValid range [1,48]", "7", 7},
      {"48 over 7", kTyping, {'4', '8'}, kEnter, nullptr, "48", 48},
      {"12 in the open editor", kEditorOpen, {'1', '2'}, kEnter, nullptr, "12", 12},
      {"12 and OK", kTyping, {'1', '2'}, kOk, nullptr, "12", 12},
  };
  wxUIActionSimulator keyboard;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prompt.boxes.clear();
    std::vector<TraceMapItem> list = Natural(48);
    list[4].channel = 7;
    OpenSpread(&list, 48);
    Show();
    ReceiverSpreadCtrl* grid = Grid();
    grid->SetGridCursor(4, 0);
    FocusGrid(grid);
    if (c.start == kEditorOpen) {
      grid->EnableCellEditControl();
      ASSERT_TRUE(RunUntil([grid] { return grid->IsCellEditControlShown(); }));
    }
    for (int key : c.keys) {
      ASSERT_TRUE(keyboard.Char(key));
      PumpEvents(20);
    }
    ASSERT_TRUE(grid->IsCellEditControlEnabled()) << "the keys opened no editor";
    if (c.end == kEnter) {
      ASSERT_TRUE(keyboard.Char(WXK_RETURN));
      ASSERT_TRUE(RunUntil([grid] { return !grid->IsCellEditControlEnabled(); }));
      PumpEvents(20);
    } else {
      ClickButton(dialog, wxID_OK);
      EXPECT_FALSE(grid->IsCellEditControlEnabled());
      // Refused: the dialog stays open and nothing is written yet.
      EXPECT_EQ(dialog->IsShown(), c.box != nullptr);
      EXPECT_EQ(list[4].channel, c.box ? 7 : c.stored);
    }
    if (c.box) {
      ASSERT_EQ(prompt.boxes.size(), 1u);
      EXPECT_EQ(prompt.boxes[0].text, c.box);
      EXPECT_EQ(prompt.boxes[0].caption, "Error message");
      EXPECT_EQ(prompt.boxes[0].icon, PromptIcon::Error);
    } else {
      EXPECT_TRUE(prompt.boxes.empty()) << prompt.boxes[0].text;
    }
    EXPECT_EQ(grid->GetCellValue(4, 0), c.after);
    if (dialog->IsShown()) ClickButton(dialog, wxID_OK);
    EXPECT_FALSE(dialog->IsShown());
    EXPECT_EQ(prompt.boxes.size(), c.box ? 1u : 0u) << "OK showed another box";
    EXPECT_EQ(list[4].channel, c.stored);
    for (int i = 0; i < 48; ++i) {
      if (i != 4) {
        EXPECT_EQ(list[static_cast<size_t>(i)].channel, i + 1) << i;
      }
    }
    Close();
  }
}

// " 7 " typed on trace 4's channel cell: Space moves down, trace 5 takes channel 7, which trace 7
// records already. OK asks, naming both traces: No keeps the dialog open, nothing written, the
// cursor on the second trace's channel; Yes keeps both on channel 7. Channels of their own pass
// without a question.
TEST_F(ReceiverSpreadTest, TwoTracesOnOneChannelAreAskedAboutNamingBoth) {
  std::vector<TraceMapItem> list = Natural(12);
  OpenSpread(&list, 12);
  Show();
  ReceiverSpreadCtrl* grid = Grid();
  grid->SetGridCursor(3, 0);
  FocusGrid(grid);
  wxUIActionSimulator keyboard;
  for (int key : {static_cast<int>(WXK_SPACE), static_cast<int>('7'), static_cast<int>(WXK_SPACE)}) {
    ASSERT_TRUE(keyboard.Char(key));
    PumpEvents(20);
  }
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "Yes" : "No");
    prompt.questions.clear();
    prompt.answer = keep;
    ClickButton(dialog, wxID_OK);
    ASSERT_EQ(prompt.questions.size(), 1u);
    EXPECT_EQ(prompt.questions[0].text, "Traces 5 and 7 both record channel 7.\nKeep two traces on one channel?");
    EXPECT_EQ(prompt.questions[0].caption, "Two traces on one channel");
    EXPECT_TRUE(prompt.boxes.empty());
    EXPECT_EQ(dialog->IsShown(), !keep);
    EXPECT_EQ(list[4].channel, keep ? 7 : 5);
    EXPECT_EQ(list[6].channel, 7);
    if (!keep) {
      EXPECT_EQ(grid->GetGridCursorRow(), 6);
      EXPECT_EQ(grid->GetGridCursorCol(), 0);
    }
  }
  Close();

  prompt.questions.clear();
  list = Natural(12);
  OpenSpread(&list, 12);
  Show();
  ClickButton(dialog, wxID_OK);
  EXPECT_FALSE(dialog->IsShown());
  EXPECT_TRUE(prompt.questions.empty());
}

TEST_F(ReceiverSpreadTest, AKeyThatMeansNothingInASignOrFlagCellIsToldAndChangesNothing) {
  // The sign and flag cells take + and -, 1 and 0, and Space; any other character is refused
  // with a box naming the column and the trace, the cell as it was.
  struct Case {
    int column;
    int key;
    const char* box;    // none: taken
    const char* after;  // the cell of row 2 (trace 3) afterwards
  };
  const Case cases[] = {
      {1, 'x', "Error!\n\"x\" typed into column \"Polarity\" of trace 3.\nType + or -, or Space "
               "to switch it.", "+"},
      {1, '5', "Error!\n\"5\" typed into column \"Polarity\" of trace 3.\nType + or -, or Space "
               "to switch it.", "+"},
      {2, 'q', "Error!\n\"q\" typed into column \"Stack\" of trace 3.\nType 1 or 0, or Space to "
               "switch it.", "1"},
      {3, '2', "Error!\n\"2\" typed into column \"Trace\" of trace 3.\nType 1 or 0, or Space to "
               "switch it.", "1"},
      {1, '-', nullptr, "-"},
      {2, '0', nullptr, "0"},
      {3, '0', nullptr, "0"},
  };
  wxUIActionSimulator keyboard;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "column " << c.column << " key " << char(c.key));
    prompt.boxes.clear();
    std::vector<TraceMapItem> list = Natural(12);
    OpenSpread(&list, 12);
    Show();
    ReceiverSpreadCtrl* grid = Grid();
    grid->SetGridCursor(2, c.column);
    FocusGrid(grid);
    ASSERT_TRUE(keyboard.Char(c.key));
    PumpEvents(40);
    EXPECT_FALSE(grid->IsCellEditControlEnabled());
    if (c.box) {
      ASSERT_EQ(prompt.boxes.size(), 1u);
      EXPECT_EQ(prompt.boxes[0].text, c.box);
      EXPECT_EQ(prompt.boxes[0].caption, "Error message");
    } else {
      EXPECT_TRUE(prompt.boxes.empty()) << prompt.boxes[0].text;
    }
    EXPECT_EQ(grid->GetCellValue(2, c.column), c.after);
    EXPECT_EQ(ColumnTexts(grid, 0), "1|2|3|4|5|6|7|8|9|10|11|12");
    ClickButton(dialog, wxID_OK);
    EXPECT_EQ(list[2], TraceMapItem(3, c.column == 1 && !c.box ? -1 : 1,
                                    c.column == 2 && !c.box ? false : true,
                                    c.column == 3 && !c.box ? false : true));
    Close();
  }
}

TEST_F(ReceiverSpreadTest, FastKeysReachTheCellsAndOkStoresThem) {
  std::vector<TraceMapItem> list = Natural(12);
  for (TraceMapItem& item : list) item.channel = 5;
  OpenSpread(&list, 12);
  Show();
  ReceiverSpreadCtrl* grid = Grid();
  grid->SetGridCursor(3, 0);
  EXPECT_TRUE(PressOnGrid(grid, WXK_NUMPAD_ADD, wxMOD_SHIFT));
  EXPECT_EQ(ColumnTexts(grid, 0), "1|2|3|4|5|6|7|8|9|10|11|12");
  EXPECT_EQ(grid->GetGridCursorRow(), 3);
  grid->SetGridCursor(10, 2);
  EXPECT_TRUE(PressOnGrid(grid, WXK_SPACE));  // toggles, then down one row
  EXPECT_TRUE(PressOnGrid(grid, WXK_SPACE));  // the last row: toggles, stays
  EXPECT_EQ(grid->GetGridCursorRow(), 11);
  EXPECT_EQ(grid->GetGridCursorCol(), 2);
  grid->SetGridCursor(0, 1);
  EXPECT_TRUE(PressOnGrid(grid, WXK_NUMPAD_SUBTRACT));
  EXPECT_TRUE(PressOnGrid(grid, '1', wxMOD_CONTROL));  // Ctrl alone: consumed, nothing
  EXPECT_EQ(grid->GetCellValue(0, 1), "-");
  PressOnGrid(grid, WXK_DOWN);  // passed on to the grid's own handling
  EXPECT_EQ(grid->GetGridCursorRow(), 1);
  ClickButton(dialog, wxID_OK);
  EXPECT_EQ(Channels(list), Range(1, 12));
  EXPECT_EQ(list[0].polarity, -1);
  EXPECT_FALSE(list[10].stack);
  EXPECT_FALSE(list[11].stack);
  EXPECT_TRUE(list[9].stack);
  EXPECT_EQ(layout.RollAlongFirst, 1);
  EXPECT_EQ(layout.RollAlongLast, 12);
}

TEST_F(ReceiverSpreadTest, AClickOnAReadOnlyCellLandsOnTheFirstEditableCellOfItsRow) {
  // Mask 7: the channels are fixed. The list has 10 items for 12 rows: rows 10 and 11 have
  // nothing behind them and are read-only throughout.
  std::vector<TraceMapItem> list = Natural(10);
  OpenSpread(&list, 12, 7);
  Show();
  ReceiverSpreadCtrl* grid = Grid();
  struct Click {
    int row, col;
    int cursorRow, cursorCol;
  };
  const Click clicks[] = {{3, 0, 3, 1}, {6, 2, 6, 2}, {11, 0, 11, 0}, {8, 0, 8, 1}, {10, 3, 10, 3}};
  wxUIActionSimulator mouse;
  for (const Click& c : clicks) {
    SCOPED_TRACE(testing::Message() << "click on " << c.row << "," << c.col);
    grid->MakeCellVisible(c.row, c.col);
    PumpEvents(20);
    ASSERT_TRUE(mouse.MouseMove(CellOnScreen(grid, c.row, c.col)));
    ASSERT_TRUE(mouse.MouseClick());
    EXPECT_TRUE(RunUntil([&] {
      return grid->GetGridCursorRow() == c.cursorRow && grid->GetGridCursorCol() == c.cursorCol;
    }, 3000)) << "cursor at " << grid->GetGridCursorRow() << "," << grid->GetGridCursorCol();
    EXPECT_FALSE(grid->IsCellEditControlEnabled());
  }
  // Left from the polarity column: the channel cell is read-only, the cursor stays.
  grid->SetGridCursor(2, 1);
  FocusGrid(grid);
  PressOnGrid(grid, WXK_LEFT);
  EXPECT_EQ(grid->GetGridCursorCol(), 1);
}

TEST_F(ReceiverSpreadTest, TabGivesTheFocusToOk) {
  std::vector<TraceMapItem> list = Natural(12);
  OpenSpread(&list, 12);
  Show();
  ReceiverSpreadCtrl* grid = Grid();
  grid->SetGridCursor(5, 2);
  FocusGrid(grid);
  wxUIActionSimulator keyboard;
  ASSERT_TRUE(keyboard.Char(WXK_TAB));
  EXPECT_TRUE(RunUntil([this] { return wxWindow::FindFocus() == dialog->FindWindow(wxID_OK); }));
  EXPECT_EQ(grid->GetGridCursorRow(), 5);
  EXPECT_EQ(grid->GetGridCursorCol(), 2);
}

TEST_F(ReceiverSpreadTest, DataInMemoryFixesChannelsAndPolaritiesAndRefusesCtrlSpace) {
  SystemConfig::GetInstance()->NumberOfChannels = 24;  // 12 channels per group
  // The acquisition form at "Data in memory" (mask 3): 24 traces, every one stacked.
  std::vector<TraceMapItem> maps;
  for (int n = 1; n <= 24; ++n) maps.emplace_back(n, n % 3 ? 1 : -1, true, true);
  std::unique_ptr<TraceArray> traces = Traces(maps);
  dialog = new ReceiverSpreadDialog(&layout, nullptr, traces.get(), &layout.TraceMap, 24, 0, 3, 0);
  Show();
  ReceiverSpreadCtrl* grid = Grid();
  EXPECT_FALSE(dialog->FindWindow(wxID_APPLY)->IsEnabled());
  for (int col = 0; col < 4; ++col) EXPECT_EQ(grid->IsReadOnly(3, col), col < 2) << col;
  // Channel and polarity columns are drawn light grey, the stack column is not.
  const wxImage picture = quarlo_test::CaptureWindow(grid->GetGridWindow());
  const wxColour grey = ToWx(NamedColours::kLightGrey);
  for (int col = 0; col < 3; ++col) {
    const wxRect cell = grid->CellToRect(3, col);
    const wxColour colour = quarlo_test::PixelAt(picture, cell.x + 3, cell.y + cell.height / 2);
    EXPECT_EQ(colour == grey, col < 2) << col;
  }
  // The cursor never rests on a locked cell.
  grid->SetGridCursor(5, 0);
  EXPECT_EQ(grid->GetGridCursorCol(), 2);

  // Ctrl+Space: the operator is told, no helper opens, no channel moves.
  StepsInNextModal<ReceiverSpreadHelper> helper([](ReceiverSpreadHelper* h) {
    ClickButton(h, wxID_CANCEL);
  });
  grid->SetGridCursor(7, 2);
  FocusGrid(grid);
  wxUIActionSimulator keyboard;
  ASSERT_TRUE(keyboard.Char(WXK_SPACE, wxMOD_CONTROL));
  ASSERT_TRUE(RunUntil([this] { return !prompt.boxes.empty(); }));
  PumpEvents(20);
  EXPECT_FALSE(helper.opened);
  ASSERT_EQ(prompt.boxes.size(), 1u);
  EXPECT_NE(prompt.boxes[0].text.Find("cannot be changed"), wxNOT_FOUND);
  EXPECT_EQ(Channels(layout.TraceMap), Range(1, 24));
  for (unsigned i = 0; i < 24; ++i) EXPECT_EQ(traces->Item(i)->MapItem, maps[i]) << i;
  // OK writes the values shown, unchanged.
  ClickButton(dialog, wxID_OK);
  for (unsigned i = 0; i < 24; ++i) EXPECT_EQ(traces->Item(i)->MapItem, maps[i]) << i;
}

TEST_F(ReceiverSpreadTest, CtrlSpaceOpensTheHelperAndItsReversalIsWrittenAtOnce) {
  SystemConfig::GetInstance()->NumberOfChannels = 24;  // 12 channels per group
  std::vector<TraceMapItem> list = Natural(24);
  OpenSpread(&list, 24);
  Show();
  ReceiverSpreadCtrl* grid = Grid();
  // Ctrl+Space opens the helper; key 2 marks the second group, OK reverses it; the dialog shows
  // the new channels and has written them back at once.
  StepsInNextModal<ReceiverSpreadHelper> helper([](ReceiverSpreadHelper* h) {
    ReceiverSpreadCtrl* groups = GridOf(h, ID_SPREAD_HELPER_GRID);
    FocusGrid(groups);
    wxUIActionSimulator keyboard;
    ASSERT_TRUE(keyboard.Char('2'));
    EXPECT_TRUE(RunUntil([groups] { return groups->GetCellValue(1, 0) == "24"; }));
    EXPECT_EQ(groups->GetCellValue(1, 1), "13");
    ClickButton(h, wxID_OK);
  });
  grid->SetGridCursor(7, 2);
  FocusGrid(grid);
  wxUIActionSimulator keyboard;
  ASSERT_TRUE(keyboard.Char(WXK_SPACE, wxMOD_CONTROL));
  ASSERT_TRUE(RunUntil([&helper] { return helper.done; }));
  PumpEvents(20);
  EXPECT_EQ(grid->GetCellValue(12, 0), "24");
  EXPECT_EQ(grid->GetCellValue(23, 0), "13");
  std::vector<int> expected = Range(1, 12);
  for (int channel : Range(24, 13)) expected.push_back(channel);
  EXPECT_EQ(Channels(list), expected);
  EXPECT_EQ(layout.RollAlongLast, 13);
  EXPECT_EQ(ReceiverSpreadRows::RememberedCursor(), std::make_pair(7, 2));
  EXPECT_TRUE(prompt.boxes.empty());
  // Cancel keeps what the helper wrote.
  ClickButton(dialog, wxID_CANCEL);
  EXPECT_EQ(Channels(list), expected);
}

TEST_F(ReceiverSpreadTest, CtrlSpaceInAProjectReversesTheTracesOfTheNextShot) {
  SystemConfig::GetInstance()->NumberOfChannels = 24;  // 12 channels per group
  // A project record at rest: traces 1 to 12 stored (channels 13 to 24), traces 13 to 36 filled
  // by the next shot from channels 1 to 24.
  std::vector<TraceMapItem> maps;
  for (int n = 1; n <= 36; ++n) maps.emplace_back(n <= 12 ? n + 12 : n - 12, 1, n > 12, true);
  std::unique_ptr<TraceArray> traces = Traces(maps);
  dialog = new ReceiverSpreadDialog(&layout, nullptr, traces.get(), &layout.TraceMap, 24, 12, 15, 0);
  dialog->SetTraceMapMode(true);
  Show();
  ReceiverSpreadCtrl* grid = Grid();
  EXPECT_EQ(ColumnTexts(grid, 0), "1|2|3|4|5|6|7|8|9|10|11|12|13|14|15|16|17|18|19|20|21|22|23|24");
  StepsInNextModal<ReceiverSpreadHelper> helper([](ReceiverSpreadHelper* h) {
    ReceiverSpreadCtrl* groups = GridOf(h, ID_SPREAD_HELPER_GRID);
    // The helper's groups are the shown traces' channels.
    EXPECT_EQ(groups->GetCellValue(0, 0), "1");
    EXPECT_EQ(groups->GetCellValue(0, 1), "12");
    FocusGrid(groups);
    wxUIActionSimulator keyboard;
    ASSERT_TRUE(keyboard.Char('1'));
    EXPECT_TRUE(RunUntil([groups] { return groups->GetCellValue(0, 0) == "12"; }));
    ClickButton(h, wxID_OK);
  });
  grid->SetGridCursor(0, 2);
  FocusGrid(grid);
  wxUIActionSimulator keyboard;
  ASSERT_TRUE(keyboard.Char(WXK_SPACE, wxMOD_CONTROL));
  ASSERT_TRUE(RunUntil([&helper] { return helper.done; }));
  PumpEvents(20);
  EXPECT_EQ(ColumnTexts(grid, 0),
            "12|11|10|9|8|7|6|5|4|3|2|1|13|14|15|16|17|18|19|20|21|22|23|24");
  // Written at once into the traces the next shot fills; the stored ones keep theirs.
  for (int n = 1; n <= 36; ++n) {
    const int want = n <= 12 ? n + 12 : n <= 24 ? 25 - n : n - 12;
    EXPECT_EQ(traces->Item(static_cast<unsigned>(n - 1))->MapItem.channel, want) << n;
  }
  EXPECT_EQ(layout.RollAlongFirst, 12);
  EXPECT_EQ(layout.RollAlongLast, 24);
  ClickButton(dialog, wxID_OK);
  EXPECT_EQ(traces->Item(12)->MapItem.channel, 12);
  EXPECT_EQ(traces->Item(23)->MapItem.channel, 1);
}

TEST_F(ReceiverSpreadTest, TheRecordFormEditsOnlyTheOnFlagAndOkWritesEveryValueIntoTheTraces) {
  const std::vector<TraceMapItem> maps = {
      {5, 1, true, true}, {6, -3, false, true}, {7, 4, true, false}, {8, -1, false, false}};
  std::unique_ptr<TraceArray> traces = Traces(maps);
  dialog = new ReceiverSpreadDialog(&layout, nullptr, traces.get(), 4, 0, 1, 0);
  ReceiverSpreadCtrl* grid = Grid();
  EXPECT_FALSE(dialog->FindWindow(wxID_APPLY)->IsEnabled());
  for (int col = 0; col < 4; ++col) EXPECT_EQ(grid->IsReadOnly(1, col), col != 3) << col;
  EXPECT_EQ(ColumnTexts(grid, 1), "+|-|+|-");
  EXPECT_EQ(ShowModalWith(dialog, [grid, this] {
              // The cursor put on a channel cell lands on the on flag.
              grid->SetGridCursor(1, 0);
              EXPECT_EQ(grid->GetGridCursorCol(), 3);
              PressOnGrid(grid, WXK_SPACE);  // row 1 off, cursor to row 2
              PressOnGrid(grid, WXK_SPACE);  // row 2 on
              ClickButton(dialog, wxID_OK);
            }),
            wxID_OK);
  const std::vector<TraceMapItem> written = {
      {5, 1, true, true}, {6, -1, false, false}, {7, 1, true, true}, {8, -1, false, false}};
  for (size_t i = 0; i < written.size(); ++i) {
    EXPECT_EQ(traces->Item(static_cast<unsigned>(i))->MapItem, written[i]) << i;
  }
  EXPECT_EQ(layout.RollAlongFirst, 5);
  EXPECT_EQ(layout.RollAlongLast, 8);
}

TEST_F(ReceiverSpreadTest, TheAcquisitionFormReplacesTheLayoutsMapEvenWhenCancelled) {
  // A project record: traces 1 to 12, 1 to 4 stored, 5 to 8 filled by the next shot.
  std::vector<TraceMapItem> maps;
  for (int n = 1; n <= 12; ++n) maps.emplace_back(n + 20, n % 2 ? 1 : -1, n >= 5 && n <= 8, true);
  std::unique_ptr<TraceArray> traces = Traces(maps);
  layout.TraceMap = Natural(24);
  dialog = new ReceiverSpreadDialog(&layout, nullptr, traces.get(), &layout.TraceMap, 4, 4, 15, 0);
  dialog->SetTraceMapMode(true);
  ReceiverSpreadCtrl* grid = Grid();
  EXPECT_EQ(grid->GetRowLabelValue(0), "Trace  5:");
  EXPECT_EQ(ShowModalWith(dialog, [this, grid] {
              EXPECT_EQ(ColumnTexts(grid, 0), "25|26|27|28");
              grid->SetCellValue(0, 0, "3");
              ClickButton(dialog, wxID_CANCEL);
            }),
            wxID_CANCEL);
  ASSERT_EQ(layout.TraceMap.size(), 12u);
  for (size_t i = 0; i < maps.size(); ++i) {
    EXPECT_EQ(layout.TraceMap[i], maps[i]) << i;
    EXPECT_EQ(traces->Item(static_cast<unsigned>(i))->MapItem, maps[i]) << i;
  }
  EXPECT_EQ(layout.RollAlongFirst, 1);  // untouched
}

TEST_F(ReceiverSpreadTest, TheCursorComesBackWhereOkLeftItWithinTheNewGrid) {
  struct Case {
    int rows;
    int mask;
    int okRow, okCol;         // where OK is clicked
    int reopenRows;
    int reopenMask;
    int cursorRow, cursorCol;  // the cursor when opened again
  };
  const Case cases[] = {
      {48, 15, 30, 2, 12, 15, 11, 2},
      {48, 15, 5, 0, 48, 7, 5, 1},
      {48, 15, 5, 1, 48, 3, 5, 2},
      {12, 15, 3, 3, 48, 15, 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << " rows, OK on " << c.okRow << "," << c.okCol);
    std::vector<TraceMapItem> list = Natural(48);
    OpenSpread(&list, c.rows, c.mask);
    EXPECT_EQ(ShowModalWith(dialog, [this, &c] {
                Grid()->SetGridCursor(c.okRow, c.okCol);
                ClickButton(dialog, wxID_OK);
              }),
              wxID_OK);
    Close();
    OpenSpread(&list, c.reopenRows, c.reopenMask);
    EXPECT_EQ(Grid()->GetGridCursorRow(), c.cursorRow);
    EXPECT_EQ(Grid()->GetGridCursorCol(), c.cursorCol);
    Close();
  }
  // OK refused by a bad channel (as the fill keys number rows past the instrument) remembers
  // nothing, writes nothing and names the trace.
  std::vector<TraceMapItem> list = Natural(48);
  OpenSpread(&list, 12);
  Show();
  Grid()->SetGridCursor(2, 0);
  Grid()->SetCellValue(0, 0, "5");
  Grid()->SetCellValue(9, 0, "49");
  ClickButton(dialog, wxID_OK);
  EXPECT_TRUE(dialog->IsShown());
  EXPECT_EQ(ReceiverSpreadRows::RememberedCursor(), std::make_pair(3, 3));
  EXPECT_EQ(list[0].channel, 1);
  ASSERT_EQ(prompt.boxes.size(), 1u);
  EXPECT_EQ(prompt.boxes[0].text,
            "Error!\nChannel number 49 (trace 10) out of range.\nValid range [1,48]");
  EXPECT_EQ(Grid()->GetGridCursorRow(), 9);
  EXPECT_EQ(Grid()->GetGridCursorCol(), 0);
}

TEST_F(ReceiverSpreadTest, TheHelperOpensWithoutRowsAndThenWithRows) {
  SystemConfig::GetInstance()->NumberOfChannels = 24;  // 12 channels per group
  struct Case {
    int items;
    int rows;
    std::vector<int> keys;  // typed in the helper before OK
    std::vector<int> after;
  };
  std::vector<int> secondReversed = Range(1, 12);
  for (int channel : Range(24, 13)) secondReversed.push_back(channel);
  const Case cases[] = {
      {10, 0, {'1', WXK_SPACE}, Range(1, 10)},
      {24, 2, {'2'}, secondReversed},
      {24, 2, {'2', '2', '4'}, Range(1, 24)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.items << " items");
    std::vector<TraceMapItem> list = Natural(c.items);
    auto* helper = new ReceiverSpreadHelper(nullptr, &list);
    ReceiverSpreadCtrl* grid = GridOf(helper, ID_SPREAD_HELPER_GRID);
    EXPECT_EQ(grid->GetNumberRows(), c.rows);
    EXPECT_EQ(grid->GetGridCursorRow(), c.rows ? 0 : -1);
    EXPECT_EQ(grid->GetGridCursorCol(), c.rows ? 0 : -1);
    const int result = ShowModalWith(helper, [helper, grid, &c] {
      FocusGrid(grid);
      wxUIActionSimulator keyboard;
      for (int key : c.keys) {
        EXPECT_TRUE(keyboard.Char(key));
        PumpEvents(20);
      }
      ClickButton(helper, wxID_OK);
    });
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(Channels(list), c.after);
    delete helper;
    PumpEvents(10);
  }
}

TEST_F(ReceiverSpreadTest, Screenshots) {
  SystemConfig::GetInstance()->NumberOfChannels = 24;
  std::vector<TraceMapItem> list = Natural(24);
  list[3].polarity = -1;
  list[5].stack = false;
  list[6].on = false;
  OpenSpread(&list, 24);
  Grid()->SetGridCursor(2, 1);
  quarlo_test::SaveDialogScreenshot(dialog, "receiver_spread_spread");
  Close();

  std::vector<TraceMapItem> maps;
  for (int n = 1; n <= 48; ++n) maps.emplace_back(n, n % 5 ? 1 : -1, n >= 41 && n <= 46, n != 43);
  std::unique_ptr<TraceArray> traces = Traces(maps);
  dialog = new ReceiverSpreadDialog(&layout, nullptr, traces.get(), &layout.TraceMap, 6, 40, 3, 0);
  dialog->SetTraceMapMode(true);
  quarlo_test::SaveDialogScreenshot(dialog, "receiver_spread_acquisition");
  Close();

  dialog = new ReceiverSpreadDialog(&layout, nullptr, traces.get(), 12, 0, 1, 0);
  quarlo_test::SaveDialogScreenshot(dialog, "receiver_spread_record");
  Close();

  SystemConfig::GetInstance()->NumberOfChannels = 48;
  std::vector<TraceMapItem> many = Natural(48);
  OpenSpread(&many, 48);
  quarlo_test::SaveDialogScreenshot(dialog, "receiver_spread_48_channels");
  // Rows beyond the screen are reached by the scroll bar, which stays drawn at the grid's right
  // edge beside the cells.
  EXPECT_TRUE(quarlo_test::DrawsVerticalScrollBar(Grid())) << "no scroll bar at the grid's right edge";
  Close();

  SystemConfig::GetInstance()->NumberOfChannels = 24;
  std::vector<TraceMapItem> groups = Natural(48);
  auto* helper = new ReceiverSpreadHelper(nullptr, &groups);
  wxCommandEvent mark(wxEVT_MENU, ID_SPREAD_REVERSE_GROUP_2);
  helper->ProcessWindowEvent(mark);
  quarlo_test::SaveDialogScreenshot(helper, "receiver_spread_helper");
  delete helper;
  PumpEvents(10);
}

}  // namespace
