// The location grid and its layout helper under Xvfb, with keys typed through the X server: the
// helper's computed row (Space, Enter, Tab, the number filter, OK and Cancel with the global
// configuration), and the grid's keys (Space fills one location from the helper, Ctrl+Up and
// Ctrl+Down, Tab and Shift+Tab leave the grid, column 0 is never current, a cell edited without
// a change keeps its text, a typed coordinate is taken as one number of its range or refused by
// name). Screenshots of the helper and of a refused cell.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <array>
#include <string>

#include "display/QuarloIds.h"
#include "gui/geometry/LayoutGeometryHelper.h"
#include "gui/geometry/LayoutGridCellFloatEditor.h"
#include "gui/geometry/LayoutGridCtrl.h"
#include "gui/geometry/SpreadGridTable.h"
#include "records/SettingsValues.h"
#include "tests/display/TextGrid.h"
#include "tests/gui/GeometryDialogTest.h"
#include "tests/gui/RefusedEntries.h"

using namespace geometry_gui_test;
using display_test::TextGrid;

namespace {

constexpr int kBefore = 7001;
constexpr int kAfter = 7002;

// A dialog holding a button, a location grid over a working copy of `rows` rows and 5 columns
// (trace label, a locked column, X, Y, Z), and another button.
class GridHost {
 public:
  explicit GridHost(int rows) : cells(rows, 5) {
    for (int r = 0; r < rows; ++r) {
      cells.Set(r, 0, (std::to_string(r + 1) + ":").c_str());
      cells.Lock(r, 0);
      cells.Lock(r, 1);
    }
    dialog = new wxDialog(nullptr, wxID_ANY, "grid host");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxButton(dialog, kBefore, "before"), 0, wxALL, 2);
    grid = new LayoutGridCtrl(dialog, ID_LAYOUT_GRID, wxDefaultPosition, wxSize(400, 200),
                              wxWANTS_CHARS, "panel");
    auto* table = new SpreadGridTable(&cells);
    const char* labels[5] = {"Trace", "Channel", "X", "Y", "Z"};
    for (int c = 0; c < 5; ++c) {
      auto* attr = new wxGridCellAttr;
      if (c >= 2) {
        attr->SetRenderer(new wxGridCellFloatRenderer(8, 2));
        attr->SetEditor(new LayoutGridCellFloatEditor(8, 2));
      }
      table->SetColumn(c, labels[c], attr);
    }
    grid->UseTable(table, 2);
    sizer->Add(grid, 1, wxEXPAND | wxALL, 2);
    sizer->Add(new wxButton(dialog, kAfter, "after"), 0, wxALL, 2);
    dialog->SetSizerAndFit(sizer);
    dialog->Show();
    RunUntil([this] { return dialog->IsShownOnScreen(); });
    PumpEvents(30);
  }
  ~GridHost() {
    dialog->Destroy();
    PumpEvents(10);
  }

  TextGrid cells;
  wxDialog* dialog;
  LayoutGridCtrl* grid;
};

wxTextCtrl* Field(wxWindow* helper, int id) {
  return dynamic_cast<wxTextCtrl*>(helper->FindWindow(id));
}

// The nine fields' texts, row by row: "start x y z|end x y z|separation x y z".
std::string Fields(wxWindow* helper) {
  std::string out;
  for (int f = 0; f < 9; ++f) {
    out += (f == 0 ? "" : f % 3 == 0 ? "|" : " ") +
           Field(helper, ID_HELPER_START_X + f)->GetValue().ToStdString();
  }
  return out;
}

std::string Enabled(wxWindow* helper) {
  std::string out;
  for (int f = 0; f < 9; ++f) out += Field(helper, ID_HELPER_START_X + f)->IsEnabled() ? '1' : '0';
  return out;
}

// Shows a helper for `rows` rows modeless (which fills its fields).
std::unique_ptr<LayoutGeometryHelper> ShowHelper(int rows) {
  auto helper = std::make_unique<LayoutGeometryHelper>(nullptr, rows);
  helper->Show();
  RunUntil([&] { return helper->IsShownOnScreen(); });
  PumpEvents(30);
  return helper;
}

}  // namespace

TEST(LayoutHelperDialog, SpaceMovesTheComputedRowAndEnterOrTabRecomputes) {
  ScopedGlobalConfig config("helper_keys");
  auto helper = ShowHelper(24);
  // First use: end computed from start (0, 0, 0) and separation (5, 0, 0).
  EXPECT_EQ(Fields(helper.get()), "0.00 0.00 0.00|0.00 0.00 0.00|5.00 0.00 0.00");
  EXPECT_EQ(Enabled(helper.get()), "111000111");

  // Tab in start X: the focus moves on, and end is computed as if Enter had been pressed.
  ASSERT_TRUE(Focus(Field(helper.get(), ID_HELPER_START_X)));
  Type(WXK_TAB);
  EXPECT_EQ(wxWindow::FindFocus(), Field(helper.get(), ID_HELPER_START_Y));
  EXPECT_EQ(Fields(helper.get()), "0.00 0.00 0.00|115.00 0.00 0.00|5.00 0.00 0.00");

  // Space in separation dz: the end row becomes editable, its Z field takes the focus, the
  // separation is computed from now on; no text changes, and no blank is typed.
  ASSERT_TRUE(Focus(Field(helper.get(), ID_HELPER_SEPARATION_Z)));
  Type(WXK_SPACE);
  EXPECT_EQ(Enabled(helper.get()), "111111000");
  EXPECT_EQ(wxWindow::FindFocus(), Field(helper.get(), ID_HELPER_END_Z));
  EXPECT_EQ(helper->Model().AutoRow(), AUTO_ROW_SEPARATION);
  EXPECT_EQ(Fields(helper.get()), "0.00 0.00 0.00|115.00 0.00 0.00|5.00 0.00 0.00");

  // Space in end Y while the separation is computed: the separation fields are enabled, the
  // focus goes to dy, the end fields are disabled, the texts stay.
  ASSERT_TRUE(Focus(Field(helper.get(), ID_HELPER_END_Y)));
  Type(WXK_SPACE);
  EXPECT_EQ(Enabled(helper.get()), "111000111");
  EXPECT_EQ(wxWindow::FindFocus(), Field(helper.get(), ID_HELPER_SEPARATION_Y));
  EXPECT_EQ(helper->Model().AutoRow(), AUTO_ROW_END);
  EXPECT_EQ(Fields(helper.get()), "0.00 0.00 0.00|115.00 0.00 0.00|5.00 0.00 0.00");

  // Enter typed into dx after a new separation: the end follows.
  Field(helper.get(), ID_HELPER_SEPARATION_X)->ChangeValue("2.5");
  ASSERT_TRUE(Focus(Field(helper.get(), ID_HELPER_SEPARATION_X)));
  Type(WXK_RETURN);
  EXPECT_EQ(Fields(helper.get()), "0.00 0.00 0.00|57.50 0.00 0.00|2.50 0.00 0.00");
  EXPECT_TRUE(helper->IsShown()) << "Enter in a field closed the helper";
}

TEST(LayoutHelperDialog, NumberFieldsTakeOnlyNumberCharacters) {
  ScopedGlobalConfig config("helper_filter");
  auto helper = ShowHelper(4);
  struct Case {
    const char* typed;
    const char* shown;
  };
  // ',' stays: it is read as the decimal separator.
  const Case cases[] = {{"2,5", "2,5"}, {"-1.5e+2", "-1.5e+2"}, {"x7a", "7"}};
  for (const Case& c : cases) {
    wxTextCtrl* field = Field(helper.get(), ID_HELPER_START_X);
    field->ChangeValue("");
    ASSERT_TRUE(Focus(field));
    TypeText(c.typed);
    EXPECT_EQ(field->GetValue(), c.shown) << c.typed;
  }
}

TEST(LayoutHelperDialog, OkSavesTheFieldsAndCancelDoesNot) {
  ScopedGlobalConfig config("helper_config");
  {
    // Enter saves the fields as they stood before its computation; Cancel saves nothing more.
    auto helper = ShowHelper(24);
    Field(helper.get(), ID_HELPER_START_X)->ChangeValue("1");
    ASSERT_TRUE(Focus(Field(helper.get(), ID_HELPER_START_X)));
    Type(WXK_RETURN);
    EXPECT_EQ(Fields(helper.get()), "1.00 0.00 0.00|116.00 0.00 0.00|5.00 0.00 0.00");
    quarlo_test::ClickButton(helper.get(), wxID_CANCEL);
  }
  {
    auto helper = ShowHelper(24);
    EXPECT_EQ(Fields(helper.get()), "1.00 0.00 0.00|0.00 0.00 0.00|5.00 0.00 0.00");
    // OK saves the fields as shown and the computed row.
    ASSERT_TRUE(Focus(Field(helper.get(), ID_HELPER_START_X)));
    Type(WXK_SPACE);
    Field(helper.get(), ID_HELPER_END_X)->ChangeValue("47");
    quarlo_test::ClickButton(helper.get(), wxID_OK);
    EXPECT_FALSE(helper->IsShown());
  }
  wxString text;
  config.Get()->SetPath("/LayoutGeometryHelper");
  EXPECT_EQ(config.Get()->Read("AutoRow", -1L), AUTO_ROW_START);
  EXPECT_EQ(config.Get()->Read("End", wxString()), "X=47.00, Y=0.00, Z=0.00");
  config.Get()->SetPath("/");
  auto helper = ShowHelper(24);
  EXPECT_EQ(Enabled(helper.get()), "000111111");
  EXPECT_EQ(Fields(helper.get()), "1.00 0.00 0.00|47.00 0.00 0.00|5.00 0.00 0.00");
}

TEST(LayoutHelperDialog, TypedNumbersAreTakenOrRefusedByNameWithNothingSaved) {
  // The separation's dx: what the field shows after typing (its filter takes number characters
  // only), and the dx OK saves; none when OK is refused.
  struct Case {
    std::string typed;
    const char* shown;
    const char* saved;
  };
  const auto& t = quarlo_test::kTypedTexts;
  const Case cases[] = {{t[0], "", nullptr},       {t[1], "-", nullptr},
                        {t[2], "1-2", nullptr},    {t[3], "e5", nullptr},
                        {t[4], "2,5", "dx=2.50"},  {t[5], "999", "dx=999.00"},
                        {t[6], "", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.typed + "\"");
    ScopedGlobalConfig config("helper_typed");
    auto helper = ShowHelper(4);
    wxTextCtrl* dx = Field(helper.get(), ID_HELPER_SEPARATION_X);
    // Tab and Enter compute the helper's rows: the text is left in the field for OK.
    quarlo_test::RefusalCatcher catcher;
    ASSERT_TRUE(quarlo_test::TypeInto(dx, c.typed, false));
    EXPECT_EQ(dx->GetValue(), c.shown);
    quarlo_test::ClickButton(helper.get(), wxID_OK);
    config.Get()->SetPath("/LayoutGeometryHelper");
    const wxString saved = config.Get()->Read("Separation", wxString());
    config.Get()->SetPath("/");
    if (c.saved) {
      EXPECT_TRUE(catcher.messages.empty());
      EXPECT_FALSE(helper->IsShown());
      EXPECT_TRUE(saved.StartsWith(c.saved)) << saved;
    } else {
      ASSERT_EQ(catcher.messages.size(), 1u);
      EXPECT_TRUE(catcher.messages[0].Contains("Receiver separation X")) << catcher.messages[0];
      EXPECT_TRUE(helper->IsShown());
      EXPECT_TRUE(RunUntil([&] { return wxWindow::FindFocus() == dx; }));
      EXPECT_EQ(saved, "") << "a refused OK saves nothing";
    }
  }
  // The refusal as it stands on the screen.
  ScopedGlobalConfig config("helper_refusal");
  auto helper = ShowHelper(4);
  Field(helper.get(), ID_HELPER_SEPARATION_X)->ChangeValue("");
  EXPECT_TRUE(quarlo_test::CaptureRefusal(
      "refusal_layout_helper", [&] { quarlo_test::ClickButton(helper.get(), wxID_OK); }));
}

TEST(LayoutHelperDialog, ControlsAndScreenshot) {
  ScopedGlobalConfig config("helper_screen");
  LayoutGeometryHelper helper(nullptr, 24);
  helper.Show();
  RunUntil([&] { return helper.IsShownOnScreen(); });
  PumpEvents(30);
  quarlo_test::ExpectMatchesGolden(quarlo_test::DumpControls(&helper),
                                   std::string(QUARLO_TEST_DATA) + "/golden/layout_helper.txt");
  quarlo_test::SaveDialogScreenshot(&helper, "layout_helper");
}

TEST(LayoutGrid, FreshGridStartsAfterTheLabelColumnWhichIsNeverCurrent) {
  GridHost host(5);
  EXPECT_EQ(host.grid->GetGridCursorRow(), 0);
  EXPECT_EQ(host.grid->GetGridCursorCol(), 1);

  // A click on column 0, Left from column 1, and a program call all leave the cursor.
  ClickCell(host.grid, 3, 3);
  ASSERT_EQ(host.grid->GetGridCursorRow(), 3);
  ASSERT_EQ(host.grid->GetGridCursorCol(), 3);
  ClickCell(host.grid, 1, 0);
  EXPECT_EQ(host.grid->GetGridCursorRow(), 3);
  EXPECT_EQ(host.grid->GetGridCursorCol(), 3);
  host.grid->SetGridCursor(2, 1);
  ASSERT_TRUE(Focus(host.grid));
  Type(WXK_LEFT);
  EXPECT_EQ(host.grid->GetGridCursorCol(), 1);
  host.grid->SetGridCursor(4, 0);
  EXPECT_EQ(host.grid->GetGridCursorRow(), 2);
  EXPECT_EQ(host.grid->GetGridCursorCol(), 1);
}

TEST(LayoutGrid, TabAndShiftTabLeaveTheGrid) {
  GridHost host(5);
  host.grid->SetGridCursor(2, 3);
  struct Case {
    int modifiers;
    int focus;
  };
  for (const Case& c : {Case{wxMOD_NONE, kAfter}, Case{wxMOD_SHIFT, kBefore}}) {
    ASSERT_TRUE(Focus(host.grid));
    Type(WXK_TAB, c.modifiers);
    wxWindow* focus = wxWindow::FindFocus();
    EXPECT_EQ(focus ? focus->GetId() : 0, c.focus) << "modifiers " << c.modifiers;
    EXPECT_EQ(host.grid->GetGridCursorRow(), 2);
    EXPECT_EQ(host.grid->GetGridCursorCol(), 3);
  }
}

TEST(LayoutGrid, CtrlUpAndCtrlDownContinueTheSeries) {
  GridHost host(5);
  host.cells.Set(2, 2, "5.00");
  host.cells.Set(3, 2, "7.50");
  host.cells.Set(4, 2, "10.00");
  host.grid->SetGridCursor(1, 2);
  ASSERT_TRUE(Focus(host.grid));
  struct Step {
    int key;
    const char* column;
    int cursor;
  };
  const Step steps[] = {
      {WXK_UP, "|2.50|5.00|7.50|10.00", 0},
      {WXK_UP, "0.00|2.50|5.00|7.50|10.00", 0},
      {WXK_DOWN, "0.00|2.50|5.00|7.50|10.00", 1},   // row 0: nothing above
      {WXK_DOWN, "0.00|2.50|5.00|7.50|10.00", 2},   // row 1: one row above
      {WXK_DOWN, "0.00|2.50|5.00|7.50|10.00", 3},   // row 2: 2 x 2.50 - 0.00
      {WXK_DOWN, "0.00|2.50|5.00|7.50|10.00", 4},
      {WXK_DOWN, "0.00|2.50|5.00|7.50|10.00", 4},   // the last row stays
  };
  for (const Step& s : steps) {
    Type(s.key, wxMOD_CONTROL);
    EXPECT_EQ(host.cells.Column(2), s.column) << "cursor now " << host.grid->GetGridCursorRow();
    EXPECT_EQ(host.grid->GetGridCursorRow(), s.cursor);
    EXPECT_EQ(host.grid->GetGridCursorCol(), 2);
  }
  // Up without Ctrl only moves.
  Type(WXK_UP);
  EXPECT_EQ(host.grid->GetGridCursorRow(), 3);
  EXPECT_EQ(host.cells.Column(2), "0.00|2.50|5.00|7.50|10.00");
}

TEST(LayoutGrid, SpaceFillsTheLocationColumnsFromTheHelper) {
  ScopedGlobalConfig config("grid_space");
  GridHost host(4);
  host.cells.Set(0, 2, "1.00");
  const char* start[3] = {"10", "0", "0"};
  const char* separation[3] = {"2.5", "0", "0"};
  // Cancelled: nothing changes.
  FillFromHelper(host.grid, start, separation, false);
  EXPECT_EQ(host.cells.Column(2), "1.00|||");
  EXPECT_EQ(host.cells.Column(3), "|||");
  FillFromHelper(host.grid, start, separation, true);
  EXPECT_EQ(host.cells.Column(2), "10.00|12.50|15.00|17.50");
  EXPECT_EQ(host.cells.Column(3), "0.00|0.00|0.00|0.00");
  EXPECT_EQ(host.cells.Column(4), "0.00|0.00|0.00|0.00");
  EXPECT_EQ(host.cells.Column(1), "|||");
}

TEST(LayoutGrid, ATypedCoordinateIsTakenAsTypedOrRefusedByNameWithTheCellKept) {
  GridHost host(3);
  const char* const kStored = "28.8123456";
  const std::string refusal = "Trace 2, X: enter a number from -10000000 to 10000000.";
  struct Case {
    std::string keys;  // typed with the cursor on (1, 2), then Enter; "\b" is Backspace
    bool opened;       // the editor opened first (its text selected)
    const char* text;  // the cell's text afterwards
    bool refused;
  };
  const Case cases[] = {
      // Opened and closed without a change: the text, with every digit, stays.
      {"", true, kStored, false},
      // A number replaces it, in its shortest exact form; ',' is a decimal separator.
      {"7.5", false, "7.5", false},
      {"2,5", false, "2.5", false},
      {"-1.5e+2", false, "-150", false},
      {"007.250", false, "7.25", false},
      {"10000000", false, "10000000", false},
      {"-1e7", false, "-10000000", false},
      // A letter starts the editor like a digit; whatever is not one number of the range is
      // refused by name, the cell keeps its text.
      {"1O", false, kStored, true},
      {"1-2", false, kStored, true},
      {"abc", false, kStored, true},
      {"1e400", false, kStored, true},
      {"nan", false, kStored, true},
      {"inf", false, kStored, true},
      {"0x10", false, kStored, true},
      {"2,5,1", false, kStored, true},
      {"5e7", false, kStored, true},
      {"-10000000.5", false, kStored, true},
      {"\b", true, kStored, true},
  };
  // A click makes the host the window that gets the keys.
  ClickCell(host.grid, 0, 2);
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.keys + "\"");
    host.cells.Set(1, 2, kStored);
    host.grid->ForceRefresh();
    host.grid->SetGridCursor(1, 2);
    ASSERT_TRUE(Focus(host.grid));
    quarlo_test::RefusalCatcher catcher;
    if (c.opened) {
      host.grid->EnableCellEditControl();
      ASSERT_TRUE(RunUntil([&] { return host.grid->IsCellEditControlShown(); }));
    }
    if (c.keys == "\b") {
      Type(WXK_BACK);
    } else if (!c.keys.empty()) {
      TypeText(c.keys.c_str());
    }
    ASSERT_TRUE(host.grid->IsCellEditControlEnabled()) << "the keys opened no editor";
    Type(WXK_RETURN);
    EXPECT_FALSE(host.grid->IsCellEditControlEnabled());
    EXPECT_EQ(host.cells.GetText(1, 2), c.text);
    ASSERT_NO_FATAL_FAILURE(quarlo_test::ExpectRefusedAs(catcher, c.refused, refusal));
  }
  // Read-only cells open no editor.
  host.grid->SetGridCursor(1, 1);
  ASSERT_TRUE(Focus(host.grid));
  Type('4');
  EXPECT_FALSE(host.grid->IsCellEditControlEnabled());
  EXPECT_EQ(host.cells.GetText(1, 1), "");
}

TEST(LayoutGrid, ARefusedCellOnTheScreen) {
  GridHost host(3);
  host.grid->SetGridCursor(2, 3);
  ASSERT_TRUE(Focus(host.grid));
  TypeText("1O");
  ASSERT_TRUE(host.grid->IsCellEditControlEnabled());
  EXPECT_TRUE(quarlo_test::CaptureRefusal("refusal_location_grid", [&] {
    wxUIActionSimulator keyboard;
    keyboard.Char(WXK_RETURN);
    PumpEvents(60);
  }));
  EXPECT_EQ(host.cells.GetText(2, 3), "");
}
