// Location grids: Ctrl+Up/Down extrapolation, the helper's line fill, the first trace number,
// and the layout geometry dialog's fill and read-back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "display/LayoutGeometryForm.h"
#include "display/LayoutHelperModel.h"
#include "display/LocationGridKeys.h"
#include "records/CableLayout.h"
#include "records/SeismicRecord.h"
#include "tests/display/TextGrid.h"

using display_test::TextGrid;

TEST(LocationGrid, ExtrapolationContinuesTheSeries) {
  struct Step {
    bool up;
    int row;
    bool written;
    int cursor;
    const char* column;  // column 2 afterwards
  };
  struct Case {
    int rows;
    std::vector<const char*> start;  // column 2 before
    std::vector<Step> steps;
  };
  const Case cases[] = {
      // Ctrl+Up from row 1 writes 2.50, then at row 0 writes 0.00 and stays.
      {5, {"", "", "5.00", "7.50", "10.00"},
       {{true, 1, true, 0, "|2.50|5.00|7.50|10.00"},
        {true, 0, true, 0, "0.00|2.50|5.00|7.50|10.00"}}},
      // Ctrl+Down: row 1 only moves on, row 2 writes 2 x row 1 - row 0, the last row stays.
      {5, {"1", "4", "x", "", "9"},
       {{false, 1, false, 2, "1|4|x||9"}, {false, 2, true, 3, "1|4|7.00||9"},
        {false, 4, true, 4, "1|4|7.00||-7.00"}}},
      // Texts that are not numbers count 0; the last two rows cannot go up.
      {5, {"", "abc", "1,5", "3", "4"},
       {{true, 3, false, 2, "|abc|1,5|3|4"}, {true, 4, false, 3, "|abc|1,5|3|4"},
        {true, 1, true, 0, "|-1.00|1,5|3|4"}}},
      {2, {"1", "2"}, {{true, 0, false, 0, "1|2"}, {false, 0, false, 1, "1|2"},
                       {false, 1, false, 1, "1|2"}, {true, 1, false, 0, "1|2"}}},
      {1, {"1"}, {{true, 0, false, 0, "1"}, {false, 0, false, 0, "1"}}},
  };
  for (const Case& c : cases) {
    TextGrid grid(c.rows, 5);
    for (int r = 0; r < c.rows; ++r) grid.Set(r, 2, c.start[static_cast<size_t>(r)]);
    for (const Step& s : c.steps) {
      const LocationGridEdit edit = ExtrapolateLocationCell(grid, s.row, 2, s.up);
      EXPECT_EQ(edit.written, s.written) << c.rows << " rows, row " << s.row;
      EXPECT_EQ(edit.cursorRow, s.cursor) << c.rows << " rows, row " << s.row;
      EXPECT_EQ(grid.Column(2), s.column) << c.rows << " rows, row " << s.row;
    }
  }
}

TEST(LocationGrid, ExtrapolationLeavesReadOnlyCellsAndNoCursor) {
  TextGrid grid(4, 5);
  for (int r = 0; r < 4; ++r) grid.Set(r, 1, "7");
  grid.Lock(0, 1);
  const LocationGridEdit edit = ExtrapolateLocationCell(grid, 0, 1, true);
  EXPECT_FALSE(edit.written);
  EXPECT_EQ(grid.GetText(0, 1), "7");
  // No cursor (row -1) or a cursor past the grid: nothing.
  for (int row : {-1, 4}) {
    const LocationGridEdit none = ExtrapolateLocationCell(grid, row, 2, true);
    EXPECT_FALSE(none.written);
    EXPECT_EQ(none.cursorRow, row);
  }
}

TEST(LocationGrid, HelperFillsOneLocation) {
  LayoutHelperModel helper(4);
  helper.SetLocations(Location(10, 0, 0), Location(0, 0, 0), Location(2.5, 0, 1));
  struct Case {
    int first;  // the grid's first coordinate column
    int untouched;
  };
  for (const Case& c : {Case{2, 1}, Case{4, 3}}) {
    TextGrid grid(4, 7);
    for (int r = 0; r < 4; ++r) grid.Set(r, c.untouched, "u");
    grid.Lock(1, c.first);  // a read-only cell keeps its text
    const std::vector<int> rows = FillLocationColumns(grid, c.first, helper);
    EXPECT_EQ(rows, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(grid.Column(c.first), "10.00||15.00|17.50");
    EXPECT_EQ(grid.Column(c.first + 1), "0.00|0.00|0.00|0.00");
    EXPECT_EQ(grid.Column(c.first + 2), "0.00|1.00|2.00|3.00");
    EXPECT_EQ(grid.Column(c.untouched), "u|u|u|u");
  }
}

TEST(LocationGrid, FirstTraceNumber) {
  SeismicRecord record(nullptr, 0, true);
  struct Case {
    bool withRecord;
    int selected;
    int highest;
    unsigned first;
  };
  const Case cases[] = {{false, 0, 0, 1}, {true, 25, 48, 25}, {true, 0, 48, 49}, {false, 7, 0, 1}};
  for (const Case& c : cases) {
    record.SelectedPosition = c.selected;
    EXPECT_EQ(LayoutReceiverTable::FirstTraceNumber(c.withRecord ? &record : nullptr, c.highest),
              c.first);
  }
  record.SelectedPosition = 0;
  CableLayout layout(3);
  const LayoutReceiverTable table(layout, LayoutReceiverTable::FirstTraceNumber(&record, 48), 3);
  EXPECT_EQ(table.GetText(0, 0), "49:");
  EXPECT_EQ(table.GetText(2, 0), "51:");
}

TEST(LayoutGeometryForm, UnchangedFieldsKeepEveryValue) {
  CableLayout layout(24);
  layout.SourceLocation = Location(1.23456, -7.5, 0.001);
  layout.SourceMoveup = Location(2, 0, 0);
  layout.ReceiverMoveup = Location(0.125, 0, 0);
  layout.RefMoveup = Location(0, 3.333, 0);
  for (size_t i = 0; i < 24; ++i) layout.Receivers[i] = Location(i * 1.111, 0.5, -1);
  layout.TraceMap[3].channel = 17;
  layout.ReferenceChannel = REF_CHANNEL_B;
  layout.Unit.code = UNIT_FEET;
  layout.SourceType = "Hammer";
  layout.RollAlongReverse = true;
  layout.RollAlongStep = 3;
  layout.NrOfActiveTraces = 24;
  const CableLayout before = layout;

  LayoutGeometryForm form(layout, nullptr, 24, 0);
  EXPECT_EQ(form.GetNumberText(LayoutGeometryForm::SOURCE_X), "1.23");
  EXPECT_EQ(form.GetNumberText(LayoutGeometryForm::REF_MOVEUP_Y), "3.33");
  EXPECT_EQ(form.Receivers().GetText(3, LayoutReceiverTable::COLUMN_CHANNEL), "17");
  // The receivers' cells show what is stored: the shortest text that reads back as the value.
  EXPECT_EQ(form.Receivers().GetText(2, LayoutReceiverTable::COLUMN_X), "2.222");
  EXPECT_EQ(form.Receivers().GetText(2, LayoutReceiverTable::COLUMN_Y), "0.5");
  EXPECT_EQ(form.Receivers().GetText(2, LayoutReceiverTable::COLUMN_Z), "-1");
  for (int r = 0; r < 24; ++r) {
    const wxString text = form.Receivers().GetText(r, LayoutReceiverTable::COLUMN_X);
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), layout.Receivers[static_cast<size_t>(r)].x) << r;
    EXPECT_LE(text.length(), 18u) << text;
  }
  EXPECT_EQ(form.ReceiverType, "Untitled");
  EXPECT_TRUE(form.IsRefMoveupEnabled());
  form.Store(layout);
  EXPECT_EQ(layout.SourceLocation, before.SourceLocation);
  EXPECT_EQ(layout.RefMoveup, before.RefMoveup);
  EXPECT_EQ(layout.Receivers, before.Receivers);
  EXPECT_EQ(layout.ReferenceChannel, REF_CHANNEL_B);
  EXPECT_EQ(layout.Unit.code, UNIT_FEET);
  EXPECT_EQ(layout.SourceType, "Hammer");
  EXPECT_EQ(layout.ReceiverType, "Untitled");
  EXPECT_TRUE(layout.RollAlongReverse);
  EXPECT_EQ(layout.RollAlongStep, 3);
  EXPECT_EQ(layout.TraceMap, before.TraceMap);
}

TEST(LayoutGeometryForm, EditsAreStored) {
  CableLayout layout(4);
  LayoutGeometryForm form(layout, nullptr, 4, 0);
  form.SetNumberText(LayoutGeometryForm::SOURCE_Y, "12.5e1");
  form.SetNumberText(LayoutGeometryForm::REF_MOVEUP_Z, " -3abc");
  form.Receivers().SetText(1, LayoutReceiverTable::COLUMN_Y, "4.75");
  form.Receivers().SetText(1, LayoutReceiverTable::COLUMN_CHANNEL, "9");  // read-only
  form.ReferenceChannel = REF_CHANNEL_OFF;
  form.SourceType = "my own source";
  form.RollAlongStep = 2;
  form.ActiveTraces = 3;  // shown only
  EXPECT_FALSE(form.IsRefMoveupEnabled());
  form.Store(layout);
  EXPECT_EQ(layout.SourceLocation, Location(0, 125, 0));
  EXPECT_EQ(layout.RefMoveup, Location(0, 0, -3));  // stored also while its fields are disabled
  EXPECT_EQ(layout.Receivers[1], Location(0, 4.75, 0));
  EXPECT_EQ(layout.TraceMap[1].channel, 2);
  EXPECT_EQ(layout.SourceType, "my own source");
  EXPECT_EQ(layout.RollAlongStep, 2);
  EXPECT_EQ(layout.NrOfActiveTraces, 1);

  // A choice without selection keeps the layout's value.
  layout.ReferenceChannel = REF_CHANNEL_A;
  layout.Unit.code = UNIT_METERS;
  LayoutGeometryForm unselected(layout, nullptr, 4, 0);
  unselected.ReferenceChannel = -1;
  unselected.UnitCode = -1;
  unselected.Store(layout);
  EXPECT_EQ(layout.ReferenceChannel, REF_CHANNEL_A);
  EXPECT_EQ(layout.Unit.code, UNIT_METERS);
}

TEST(LayoutGeometryForm, RowsBeyondTheListsAreGreyAndNeverWritten) {
  // 48 rows over a map and receiver list of 24 (a roll-along step left NrOfActiveTraces items).
  CableLayout layout(24);
  LayoutGeometryForm form(layout, nullptr, 48, 0);
  const LayoutReceiverTable& rows = form.Receivers();
  ASSERT_EQ(rows.GetRowCount(), 48);
  for (int r : {0, 23}) {
    EXPECT_TRUE(rows.IsRowEditable(r)) << r;
    EXPECT_FALSE(rows.IsReadOnly(r, LayoutReceiverTable::COLUMN_X)) << r;
    EXPECT_TRUE(rows.IsReadOnly(r, LayoutReceiverTable::COLUMN_CHANNEL)) << r;
  }
  for (int r : {24, 47}) {
    EXPECT_FALSE(rows.IsRowEditable(r)) << r;
    for (int c = 0; c < 5; ++c) EXPECT_TRUE(rows.IsReadOnly(r, c)) << r << "," << c;
    EXPECT_EQ(rows.GetText(r, LayoutReceiverTable::COLUMN_TRACE), wxString::Format("%d:", r + 1));
    EXPECT_EQ(rows.GetText(r, LayoutReceiverTable::COLUMN_X), "");
  }
  LayoutHelperModel helper(48);
  FillLocationColumns(form.Receivers(), LayoutReceiverTable::kFirstLocationColumn, helper);
  EXPECT_EQ(rows.GetText(47, LayoutReceiverTable::COLUMN_X), "");
  form.Store(layout);
  EXPECT_EQ(layout.Receivers.size(), 24u);
  EXPECT_EQ(layout.TraceMap.size(), 24u);
  EXPECT_EQ(layout.Receivers[23], Location(115, 0, 0));

  // A map shorter than the receiver list greys the rows beyond it too.
  layout.TraceMap.resize(10);
  LayoutGeometryForm shortMap(layout, nullptr, 24, 0);
  EXPECT_TRUE(shortMap.Receivers().IsRowEditable(9));
  EXPECT_FALSE(shortMap.Receivers().IsRowEditable(10));
  EXPECT_EQ(shortMap.Receivers().GetText(10, LayoutReceiverTable::COLUMN_CHANNEL), "");
}
