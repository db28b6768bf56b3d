// The layout geometry dialog under Xvfb: every field of the cable layout it edits into its
// control and back (unchanged values keep every digit, free type texts, the reference move-ups
// enabled only for Ch. A and Ch. B and stored always), the cell being edited kept by OK, Cancel,
// the remembered focus, rows beyond the layout's lists, the trace numbers, the number filter, the
// grid's coordinates shown as stored and taken or refused by name, the control tree against its
// golden file and a screenshot.
#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include <functional>
#include <optional>
#include <string>

#include "display/QuarloIds.h"
#include "gui/geometry/LayoutGeometryDialog.h"
#include "records/CableLayout.h"
#include "records/SeismicRecord.h"
#include "records/SettingsValues.h"
#include "records/SystemConfig.h"
#include "tests/gui/GeometryDialogTest.h"
#include "tests/gui/GridScrollBarProbe.h"
#include "tests/gui/RefusedEntries.h"
#include "support/FileBytes.h"

using namespace geometry_gui_test;
using quarlo_test::ClickButton;
using quarlo_test::ShowModalWith;

namespace {

// The twelve number fields and the layout component each edits.
struct NumberField {
  int id;
  Location CableLayout::*location;
  double Location::*component;
};
const NumberField kNumberFields[] = {
    {ID_LAYOUT_SOURCE_X, &CableLayout::SourceLocation, &Location::x},
    {ID_LAYOUT_SOURCE_Y, &CableLayout::SourceLocation, &Location::y},
    {ID_LAYOUT_SOURCE_Z, &CableLayout::SourceLocation, &Location::z},
    {ID_LAYOUT_SOURCE_MOVEUP_X, &CableLayout::SourceMoveup, &Location::x},
    {ID_LAYOUT_SOURCE_MOVEUP_Y, &CableLayout::SourceMoveup, &Location::y},
    {ID_LAYOUT_SOURCE_MOVEUP_Z, &CableLayout::SourceMoveup, &Location::z},
    {ID_LAYOUT_RECEIVER_MOVEUP_X, &CableLayout::ReceiverMoveup, &Location::x},
    {ID_LAYOUT_RECEIVER_MOVEUP_Y, &CableLayout::ReceiverMoveup, &Location::y},
    {ID_LAYOUT_RECEIVER_MOVEUP_Z, &CableLayout::ReceiverMoveup, &Location::z},
    {ID_LAYOUT_REF_MOVEUP_X, &CableLayout::RefMoveup, &Location::x},
    {ID_LAYOUT_REF_MOVEUP_Y, &CableLayout::RefMoveup, &Location::y},
    {ID_LAYOUT_REF_MOVEUP_Z, &CableLayout::RefMoveup, &Location::z},
};

double Value(const CableLayout& layout, const NumberField& f) {
  return (layout.*f.location).*f.component;
}
void SetValue(CableLayout& layout, const NumberField& f, double value) {
  (layout.*f.location).*f.component = value;
}

class LayoutGeometryDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LayoutGeometryDialog::ForgetFocus();
    SystemConfig::GetInstance()->NumberOfChannels = 24;
    for (size_t i = 0; i < 24; ++i) layout.Receivers[i] = Location(i / 3.0, 0.5, -1);
  }

  template <typename T>
  T* Get(int id) {
    return dynamic_cast<T*>(dialog->FindWindow(id));
  }
  wxGrid* Grid() { return Get<wxGrid>(ID_LAYOUT_GRID); }
  int FocusId() {
    wxWindow* focus = wxWindow::FindFocus();
    return focus ? focus->GetId() : 0;
  }

  // Opens the dialog on `rows` rows and runs `steps` inside its modal loop.
  int RunDialog(int rows, const std::function<void()>& steps, SeismicRecord* record = nullptr,
          int highest = 0) {
    LayoutGeometryDialog d(&layout, nullptr, record, rows, highest);
    dialog = &d;
    const int result = ShowModalWith(&d, steps);
    dialog = nullptr;
    return result;
  }

  CableLayout layout{24};
  LayoutGeometryDialog* dialog = nullptr;
};

}  // namespace

TEST_F(LayoutGeometryDialogTest, EveryFieldIntoItsControlAndBack) {
  for (size_t f = 0; f < std::size(kNumberFields); ++f)
    SetValue(layout, kNumberFields[f], (f + 1) / 3.0);
  layout.ReferenceChannel = REF_CHANNEL_B;
  layout.Unit.code = UNIT_FEET;
  layout.SourceType = "";
  layout.ReceiverType = "Accelerometer";
  layout.RollAlongReverse = true;
  layout.RollAlongStep = 3;
  layout.NrOfActiveTraces = 12;
  layout.TraceMap[4].channel = 17;
  const CableLayout before = layout;

  // Unchanged, every value comes back with every digit; an empty source type becomes "Untitled".
  EXPECT_EQ(RunDialog(24, [&] {
              for (size_t f = 0; f < std::size(kNumberFields); ++f) {
                EXPECT_EQ(Get<wxTextCtrl>(kNumberFields[f].id)->GetValue(),
                          wxString::Format("%.2f", (f + 1) / 3.0));
              }
              EXPECT_EQ(Grid()->GetCellValue(4, 1), "17");
              // The grid shows what is stored, every digit of it.
              EXPECT_EQ(Grid()->GetCellValue(4, 2), "1.3333333333333333");
              EXPECT_EQ(Grid()->GetCellValue(4, 3), "0.5");
              EXPECT_EQ(Get<wxChoice>(ID_LAYOUT_REF_CHANNEL)->GetSelection(), REF_CHANNEL_B);
              EXPECT_EQ(Get<wxChoice>(ID_LAYOUT_UNITS)->GetSelection(), UNIT_FEET);
              EXPECT_EQ(Get<wxComboBox>(ID_LAYOUT_SOURCE_TYPE)->GetValue(), "Untitled");
              EXPECT_EQ(Get<wxComboBox>(ID_LAYOUT_RECEIVER_TYPE)->GetValue(), "Accelerometer");
              EXPECT_TRUE(Get<wxCheckBox>(ID_LAYOUT_ROLL_REVERSE)->GetValue());
              EXPECT_EQ(Get<wxSpinCtrl>(ID_LAYOUT_ROLL_STEP)->GetValue(), 3);
              EXPECT_EQ(Get<wxSpinCtrl>(ID_LAYOUT_NO_OF_TRACES)->GetValue(), 12);
              EXPECT_FALSE(Get<wxSpinCtrl>(ID_LAYOUT_NO_OF_TRACES)->IsEnabled());
              ClickButton(dialog, wxID_OK);
            }),
            wxID_OK);
  for (const NumberField& f : kNumberFields) EXPECT_EQ(Value(layout, f), Value(before, f)) << f.id;
  EXPECT_EQ(layout.Receivers, before.Receivers);
  EXPECT_EQ(layout.TraceMap, before.TraceMap);
  EXPECT_EQ(layout.SourceType, "Untitled");
  EXPECT_EQ(layout.ReceiverType, "Accelerometer");
  EXPECT_EQ(layout.ReferenceChannel, REF_CHANNEL_B);
  EXPECT_EQ(layout.Unit.code, UNIT_FEET);
  EXPECT_TRUE(layout.RollAlongReverse);
  EXPECT_EQ(layout.RollAlongStep, 3);
  EXPECT_EQ(layout.NrOfActiveTraces, 12);

  // Every control changed: each value lands in its own field. The cell is typed into and left
  // open when OK is clicked.
  EXPECT_EQ(RunDialog(24, [&] {
              for (size_t f = 0; f < std::size(kNumberFields); ++f) {
                Get<wxTextCtrl>(kNumberFields[f].id)
                    ->ChangeValue(wxString::Format("%g", -2.25 * (f + 1)));
              }
              quarlo_test::SelectChoice(dialog, ID_LAYOUT_UNITS, UNIT_INCHES);
              quarlo_test::SelectChoice(dialog, ID_LAYOUT_REF_CHANNEL, REF_CHANNEL_OFF);
              Get<wxComboBox>(ID_LAYOUT_SOURCE_TYPE)->ChangeValue("Sledge 8 kg");
              Get<wxComboBox>(ID_LAYOUT_RECEIVER_TYPE)->SetSelection(2);
              quarlo_test::SetCheckBox(dialog, ID_LAYOUT_ROLL_REVERSE, false);
              quarlo_test::SetSpin(dialog, ID_LAYOUT_ROLL_STEP, 7);
              Grid()->SetGridCursor(5, 3);
              ASSERT_TRUE(Focus(Grid()));
              TypeText("42.5");
              ASSERT_TRUE(Grid()->IsCellEditControlEnabled());
              ClickButton(dialog, wxID_OK);
            }),
            wxID_OK);
  for (size_t f = 0; f < std::size(kNumberFields); ++f)
    EXPECT_EQ(Value(layout, kNumberFields[f]), -2.25 * (f + 1)) << kNumberFields[f].id;
  EXPECT_EQ(layout.Unit.code, UNIT_INCHES);
  EXPECT_EQ(layout.ReferenceChannel, REF_CHANNEL_OFF);
  EXPECT_EQ(layout.SourceType, "Sledge 8 kg");
  EXPECT_EQ(layout.ReceiverType, "SH_Horizontal_Geophone");
  EXPECT_FALSE(layout.RollAlongReverse);
  EXPECT_EQ(layout.RollAlongStep, 7);
  EXPECT_EQ(layout.Receivers[5], Location(5 / 3.0, 42.5, -1));
  EXPECT_EQ(layout.NrOfActiveTraces, 12);
}

TEST_F(LayoutGeometryDialogTest, ReferenceMoveupsEnabledOnlyForChannelAOrB) {
  layout.RefMoveup = Location(1, 2, 3);
  EXPECT_EQ(RunDialog(24, [&] {
              const int fields[] = {ID_LAYOUT_REF_MOVEUP_X, ID_LAYOUT_REF_MOVEUP_Y,
                                    ID_LAYOUT_REF_MOVEUP_Z};
              for (int choice : {REF_CHANNEL_A, REF_CHANNEL_OFF, REF_CHANNEL_B, REF_CHANNEL_OFF}) {
                quarlo_test::SelectChoice(dialog, ID_LAYOUT_REF_CHANNEL, choice);
                PumpEvents(60);  // update-UI events come with idle time
                for (int id : fields)
                  EXPECT_EQ(Get<wxTextCtrl>(id)->IsEnabled(), choice != REF_CHANNEL_OFF)
                      << "choice " << choice << ", field " << id;
                if (choice == REF_CHANNEL_B) Get<wxTextCtrl>(ID_LAYOUT_REF_MOVEUP_Y)->ChangeValue("-8");
              }
              ClickButton(dialog, wxID_OK);
            }),
            wxID_OK);
  // Stored while the fields are disabled too.
  EXPECT_EQ(layout.RefMoveup, Location(1, -8, 3));
  EXPECT_EQ(layout.ReferenceChannel, REF_CHANNEL_OFF);
}

TEST_F(LayoutGeometryDialogTest, CancelChangesNothing) {
  layout.SourceType = "Hammer";
  const CableLayout before = layout;
  for (const char* how : {"Cancel", "Escape"}) {
    EXPECT_EQ(RunDialog(24, [&] {
                Get<wxTextCtrl>(ID_LAYOUT_SOURCE_X)->ChangeValue("99");
                Grid()->SetCellValue(0, 2, "99");
                quarlo_test::SelectChoice(dialog, ID_LAYOUT_UNITS, UNIT_METERS);
                Get<wxComboBox>(ID_LAYOUT_SOURCE_TYPE)->ChangeValue("other");
                ASSERT_TRUE(Focus(Get<wxWindow>(ID_LAYOUT_ROLL_STEP)));
                if (std::string(how) == "Cancel") {
                  ClickButton(dialog, wxID_CANCEL);
                } else {
                  quarlo_test::PressEscape(dialog);
                }
              }),
              wxID_CANCEL)
        << how;
    EXPECT_EQ(layout.SourceLocation, before.SourceLocation) << how;
    EXPECT_EQ(layout.Receivers, before.Receivers) << how;
    EXPECT_EQ(layout.Unit.code, before.Unit.code) << how;
    EXPECT_EQ(layout.SourceType, "Hammer") << how;
    EXPECT_EQ(LayoutGeometryDialog::RememberedFocus(), ID_LAYOUT_SOURCE_X) << how;
  }
}

TEST_F(LayoutGeometryDialogTest, FocusRememberedFromTheLastOk) {
  struct Opening {
    int focusAtOpen;
    int focusBeforeClosing;  // 0: the grid
    int result;
  };
  const Opening openings[] = {
      {ID_LAYOUT_SOURCE_X, ID_LAYOUT_ROLL_STEP, wxID_OK},
      {ID_LAYOUT_ROLL_STEP, ID_LAYOUT_SOURCE_Z, wxID_CANCEL},  // Cancel keeps it
      {ID_LAYOUT_ROLL_STEP, wxID_OK, wxID_OK},
      {wxID_OK, 0, wxID_OK},
      {ID_LAYOUT_SOURCE_X, ID_LAYOUT_UNITS, wxID_OK},  // the grid's windows name no control
      {ID_LAYOUT_UNITS, ID_LAYOUT_UNITS, wxID_CANCEL},
  };
  for (const Opening& o : openings) {
    RunDialog(24, [&] {
      EXPECT_EQ(FocusId(), o.focusAtOpen);
      wxWindow* target = o.focusBeforeClosing ? Get<wxWindow>(o.focusBeforeClosing)
                                              : Grid();
      ASSERT_TRUE(Focus(target));
      ClickButton(dialog, o.result);
    });
  }
}

TEST_F(LayoutGeometryDialogTest, RowsBeyondTheLayoutsListsAreGrey) {
  // 48 rows over a trace map and receiver list of 24.
  const CableLayout before = layout;
  EXPECT_EQ(RunDialog(48, [&] {
              ASSERT_EQ(Grid()->GetNumberRows(), 48);
              const wxColour grey(192, 192, 192);
              struct Cell {
                int row, column;
                bool grey;
              };
              const Cell cells[] = {{0, 0, true},   {0, 1, true},   {0, 2, false}, {23, 4, false},
                                    {24, 0, true},  {24, 2, true},  {47, 4, true}};
              for (const Cell& c : cells) {
                EXPECT_EQ(Grid()->IsReadOnly(c.row, c.column), c.grey) << c.row << "," << c.column;
                EXPECT_EQ(Grid()->GetCellBackgroundColour(c.row, c.column) == grey, c.grey)
                    << c.row << "," << c.column;
              }
              EXPECT_EQ(Grid()->GetCellValue(47, 0), "48:");
              EXPECT_EQ(Grid()->GetCellValue(47, 2), "");
              ClickButton(dialog, wxID_OK);
            }),
            wxID_OK);
  EXPECT_EQ(layout.Receivers, before.Receivers);
  EXPECT_EQ(layout.TraceMap, before.TraceMap);
}

TEST_F(LayoutGeometryDialogTest, TraceNumbersFromTheRecord) {
  SeismicRecord record(&layout, 24, true);
  struct Case {
    SeismicRecord* record;
    int selected;
    int highest;
    const char* first;
  };
  const Case cases[] = {{nullptr, 0, 0, "1:"}, {&record, 25, 0, "25:"}, {&record, 0, 48, "49:"}};
  for (const Case& c : cases) {
    record.SelectedPosition = c.selected;
    LayoutGeometryDialog d(&layout, nullptr, c.record, 24, c.highest);
    auto* grid = dynamic_cast<wxGrid*>(d.FindWindow(ID_LAYOUT_GRID));
    EXPECT_EQ(grid->GetCellValue(0, 0), c.first);
    EXPECT_EQ(grid->GetGridCursorRow(), 0);
    EXPECT_EQ(grid->GetGridCursorCol(), 1);
  }
}

TEST_F(LayoutGeometryDialogTest, TypedNumbersAreStoredOrRefusedByNameWithTheLayoutKept) {
  // The source's X and the roll-along step: what each field shows after typing, and what OK
  // stores (none: refused, the layout as it was).
  using Case = quarlo_test::TypedCase<double>;
  struct Field {
    int id;
    const char* name;
    std::vector<Case> cases;
    std::function<double(const CableLayout&)> value;
  };
  const auto& t = quarlo_test::kTypedTexts;
  const Field fields[] = {
      {ID_LAYOUT_SOURCE_X,
       "Source location X",
       {{t[0], "", {}}, {t[1], "-", {}}, {t[2], "1-2", {}}, {t[3], "e5", {}}, {t[4], "2,5", 2.5},
        {t[5], "999", 999}, {t[6], "", {}}},
       [](const CableLayout& l) { return l.SourceLocation.x; }},
      {ID_LAYOUT_ROLL_STEP,
       "Step size",
       {{t[0], "", {}}, {t[1], "-", {}}, {t[2], "1-2", {}}, {t[3], "e5", {}}, {t[4], "2,5", {}},
        {t[5], "999", {}}, {t[6], "abc", {}}, {"0x10", "0x10", {}}, {"12", "12", 12}},
       [](const CableLayout& l) { return double(l.RollAlongStep); }},
  };
  for (const Field& field : fields) {
    for (const Case& c : field.cases) {
      SCOPED_TRACE(testing::Message() << field.name << " \"" << c.typed << '"');
      layout.SourceLocation = Location(-2.5, 0, 0);
      layout.RollAlongStep = 3;
      const double before = field.value(layout);
      quarlo_test::RefusalCatcher catcher;
      const int result = RunDialog(24, [&] {
        wxWindow* control = dialog->FindWindow(field.id);
        ASSERT_TRUE(quarlo_test::TypeInto(control, c.typed));
        const wxString shown = dynamic_cast<wxSpinCtrl*>(control)
                                   ? dynamic_cast<wxSpinCtrl*>(control)->GetTextValue()
                                   : dynamic_cast<wxTextCtrl*>(control)->GetValue();
        EXPECT_EQ(shown, c.shown);
        quarlo_test::ClickOkAfterTyping(dialog, control, !c.stored);
      });
      ASSERT_NO_FATAL_FAILURE(quarlo_test::ExpectOkOrRefusedByName(c, result, catcher, field.name));
      EXPECT_EQ(field.value(layout), c.stored ? *c.stored : before);
    }
  }
  // The refusal of an emptied field on the screen.
  RunDialog(24, [&] {
    Get<wxTextCtrl>(ID_LAYOUT_RECEIVER_MOVEUP_Z)->ChangeValue("");
    EXPECT_TRUE(quarlo_test::CaptureRefusal("refusal_layout_geometry",
                                            [&] { ClickButton(dialog, wxID_OK); }));
    ClickButton(dialog, wxID_CANCEL);
  });
}

// A type the settings file cannot hold is refused at OK naming the box and the characters, the
// layout kept; one of the file's characters is stored as typed.
TEST_F(LayoutGeometryDialogTest, TypesTheSettingsFileCannotHoldAreRefusedByName) {
  layout.SourceType = "Hammer";
  layout.ReceiverType = "Vertical_Geophone";
  quarlo_test::RefusalCatcher catcher;
  int result = RunDialog(24, [&] {
    Get<wxComboBox>(ID_LAYOUT_SOURCE_TYPE)->ChangeValue(wxString(L"\u0141\u00F3d\u017A 8 kg"));
    ClickButton(dialog, wxID_OK);
    EXPECT_TRUE(dialog->IsModal()) << "OK refused";
    ClickButton(dialog, wxID_CANCEL);
  });
  EXPECT_EQ(result, wxID_CANCEL);
  ASSERT_EQ(catcher.messages.size(), 1u);
  EXPECT_EQ(catcher.messages[0], wxString(L"Source type: \"\u0141\", \"\u017A\" cannot be stored in the "
                                          L"record and settings files.\nType the text with other characters."));
  EXPECT_EQ(layout.SourceType, "Hammer");
  result = RunDialog(24, [&] {
    Get<wxComboBox>(ID_LAYOUT_RECEIVER_TYPE)->ChangeValue(wxString(L"Wei\u00DF \u20AC"));
    ClickButton(dialog, wxID_OK);
  });
  EXPECT_EQ(result, wxID_OK);
  EXPECT_EQ(catcher.messages.size(), 1u);
  EXPECT_EQ(layout.ReceiverType, wxString(L"Wei\u00DF \u20AC"));
}

TEST_F(LayoutGeometryDialogTest, CoordinatesTypedIntoTheGridAreStoredOrRefusedByName) {
  // Receiver X of trace 4 (row 3) holds 28.8123456, and the grid shows it so. A text is typed
  // into it and ended with Enter, or left in the editor when OK is clicked; OK stores the
  // number, or the text is refused by name with the range of the source fields above, the cell
  // and the layout keep the old value, and a refused OK leaves the dialog open.
  const char* const old = "28.8123456";
  const TypedCell cases[] = {
      {"1O", true, {}, old},       {"1-2", true, {}, old},         {"abc", true, {}, old},
      {"1e400", true, {}, old},    {"nan", true, {}, old},         {"inf", true, {}, old},
      {"5e7", true, {}, old},      {"-10000001", true, {}, old},   {"2,5", true, 2.5, "2.5"},
      {"-1e7", true, -1e7, "-10000000"}, {"28.5", true, 28.5, "28.5"},
      {"1O", false, {}, old},      {"5e7", false, {}, old},        {"7.25", false, 7.25, "7.25"}};
  const std::string refusal = "Trace 4, X: enter a number from -10000000 to 10000000.";
  for (const TypedCell& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.typed << (c.enter ? "\" Enter" : "\" OK"));
    layout.Receivers[3] = Location(28.8123456, 0.5, -1);
    const CableLayout before = layout;
    quarlo_test::RefusalCatcher catcher;
    const int result = RunDialog(24, [&] {
      EXPECT_EQ(Grid()->GetCellValue(3, 2), old);
      ASSERT_NO_FATAL_FAILURE(TypeIntoCell(Grid(), 3, 2, c.typed.c_str(), false));
      ASSERT_TRUE(Grid()->IsCellEditControlEnabled());
      if (c.enter) {
        Type(WXK_RETURN);
        EXPECT_FALSE(Grid()->IsCellEditControlEnabled());
        EXPECT_EQ(Grid()->GetCellValue(3, 2), c.shown);
      }
      ClickButton(dialog, wxID_OK);
      if (!c.stored && !c.enter) {
        EXPECT_TRUE(dialog->IsModal()) << "a refused cell closed the dialog";
        EXPECT_EQ(Grid()->GetCellValue(3, 2), old);
        EXPECT_EQ(layout.Receivers[3], before.Receivers[3]);
        ClickButton(dialog, wxID_OK);
      }
    });
    EXPECT_EQ(result, wxID_OK);
    ASSERT_NO_FATAL_FAILURE(quarlo_test::ExpectRefusedAs(catcher, !c.stored, refusal));
    Location expected = before.Receivers[3];
    if (c.stored) expected.x = *c.stored;
    EXPECT_EQ(layout.Receivers[3], expected);
    for (size_t i = 0; i < 24; ++i) {
      if (i != 3) {
        EXPECT_EQ(layout.Receivers[i], before.Receivers[i]) << i;
      }
    }
  }
}

TEST_F(LayoutGeometryDialogTest, OkWithoutAChangeLeavesTheSettingsFileByteIdentical) {
  // Values the fields show rounded to two decimals come back whole after an OK without edits:
  // the layout saved before and after is the same file, byte for byte. (An empty type name
  // becomes "Untitled" at OK, so both types are named here.)
  layout.SourceLocation = Location(1.0 / 3.0, -2.0 / 3.0, 1e-3);
  layout.SourceMoveup = Location(-0.005, 2.675, 1e6 + 0.25);
  layout.ReceiverMoveup = Location(0.125, 0, 7.777);
  layout.RefMoveup = Location(1.0 / 7.0, 0, -1e-7);
  layout.ReferenceChannel = REF_CHANNEL_A;
  layout.RollAlongStep = 2;
  layout.SourceType = "Hammer";
  layout.ReceiverType = "Vertical_Geophone";
  const std::string dir = quarlo_test::MakeTempDir("layout_unchanged");
  const auto saved = [&](const std::string& name) {
    const std::string path = dir + "/" + name;
    {
      auto config = OpenSettingsFile(path);
      layout.Save(config.get());
      config->Flush();
    }
    return quarlo_test::ReadBytes(path);
  };
  const std::string before = saved("before.txt");
  EXPECT_EQ(RunDialog(24, [&] { ClickButton(dialog, wxID_OK); }), wxID_OK);
  EXPECT_EQ(saved("after.txt"), before);
}

TEST_F(LayoutGeometryDialogTest, ControlsAndScreenshot) {
  for (size_t i = 0; i < 24; ++i) layout.Receivers[i] = Location(5.0 * i, 0, 0);
  layout.SourceLocation = Location(-2.5, 0, 0);
  layout.SourceMoveup = Location(5, 0, 0);
  layout.ReceiverMoveup = Location(5, 0, 0);
  layout.ReferenceChannel = REF_CHANNEL_A;
  layout.Unit.code = UNIT_METERS;
  layout.SourceType = "Hammer";
  layout.ReceiverType = "Vertical_Geophone";
  layout.NrOfActiveTraces = 24;
  layout.RollAlongStep = 12;
  RunDialog(24, [&] {
    quarlo_test::ExpectMatchesGolden(quarlo_test::DumpControls(dialog),
                                     std::string(QUARLO_TEST_DATA) + "/golden/layout_geometry.txt");
    quarlo_test::SaveDialogScreenshot(dialog, "layout_geometry");
    ClickButton(dialog, wxID_CANCEL);
  });
  // 48 channels: the grid shows some of the rows, and its scroll bar stays drawn beside them.
  SystemConfig::GetInstance()->NumberOfChannels = 48;
  RunDialog(48, [&] {
    quarlo_test::SaveDialogScreenshot(dialog, "layout_geometry_48_channels");
    EXPECT_FALSE(Grid()->IsVisible(47, 1, false)) << "all 48 rows shown: nothing to scroll";
    EXPECT_TRUE(quarlo_test::DrawsVerticalScrollBar(Grid())) << "no scroll bar beside the rows";
    ClickButton(dialog, wxID_CANCEL);
  });
}
