// Location grids: Ctrl+Up/Down extrapolation, the helper's line fill, the first trace number,
// and the layout geometry dialog's fill and read-back, by trace and, in a roll-along, by channel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "display/LayoutGeometryForm.h"
#include "display/LayoutHelperModel.h"
#include "display/LocationGridKeys.h"
#include "records/AcquisitionSetup.h"
#include "records/CableLayout.h"
#include "records/SeismicRecord.h"
#include "records/SeismicRecordManager.h"
#include "records/SystemConfig.h"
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

// A roll-along of 12 traces over the 24 geophone channels of a 28-channel instrument: the rows
// are the geophone channels, each with its own station, whatever position the window has rolled
// to; the helper fills every one of them, and every record of the roll, and a standard record
// after it, places each trace at the station of its channel.
TEST(LayoutGeometryForm, ARollAlongEditsTheStationOfEveryGeophoneChannel) {
  SystemConfig* system = SystemConfig::GetInstance();
  const int channels = system->NumberOfChannels;
  system->NumberOfChannels = 28;
  system->SetGeophoneChannels(24);
  CableLayout layout(28);
  layout.MeasureMode = MEASURE_ROLL_ALONG;
  layout.NrOfActiveTraces = 12;
  // The window rolled to channels 13 to 24, as a crew meets it after twelve records.
  layout.TraceMap.resize(12);
  for (int j = 0; j < 12; ++j) layout.TraceMap[static_cast<size_t>(j)] = TraceMapItem(13 + j, 1, true, true);
  const Location aux(-7, 0, 0);
  for (size_t k = 24; k < 28; ++k) layout.Receivers[k] = aux;

  const int rows = LayoutReceiverTable::RowCountOf(layout, true);
  ASSERT_EQ(rows, 24);
  LayoutGeometryForm form(layout, nullptr, rows, 0);
  const LayoutReceiverTable& table = form.Receivers();
  for (int r = 0; r < 24; ++r) {
    EXPECT_EQ(table.GetText(r, LayoutReceiverTable::COLUMN_CHANNEL), wxString::Format("%d", r + 1)) << r;
    // Trace j records channel 13 + j now; channels 1 to 12 no trace of the window.
    EXPECT_EQ(table.GetText(r, LayoutReceiverTable::COLUMN_TRACE),
              r < 12 ? wxString() : wxString::Format("%d:", r - 11)) << r;
    EXPECT_TRUE(table.IsRowEditable(r)) << r;
  }
  LayoutHelperModel helper(rows);
  helper.SetLocations(Location(10, 0, 0), Location(0, 0, 0), Location(5, 0, 0));
  FillLocationColumns(form.Receivers(), LayoutReceiverTable::kFirstLocationColumn, helper);
  form.Store(layout);
  for (size_t k = 0; k < 24; ++k) EXPECT_EQ(layout.Receivers[k], Location(10 + 5.0 * k, 0, 0)) << k;
  for (size_t k = 24; k < 28; ++k) EXPECT_EQ(layout.Receivers[k], aux) << k;

  // Opened at the first position instead, the rows are the same.
  CableLayout atStart = layout;
  for (int j = 0; j < 12; ++j) atStart.TraceMap[static_cast<size_t>(j)].channel = 1 + j;
  const LayoutGeometryForm first(atStart, nullptr, rows, 0);
  const LayoutGeometryForm last(layout, nullptr, rows, 0);
  for (int r = 0; r < 24; ++r) {
    EXPECT_EQ(first.Receivers().GetText(r, LayoutReceiverTable::COLUMN_TRACE),
              r < 12 ? wxString::Format("%d:", r + 1) : wxString()) << r;
    for (int c = LayoutReceiverTable::COLUMN_CHANNEL; c < LayoutReceiverTable::COLUMN_COUNT; ++c)
      EXPECT_EQ(first.Receivers().GetText(r, c), last.Receivers().GetText(r, c)) << r << "," << c;
  }
  EXPECT_EQ(last.Receivers().GetText(23, LayoutReceiverTable::COLUMN_X), "125");

  // Every record of the roll, and a standard record of 24 traces after it.
  AcquisitionSetup setup;
  setup.NoOfSamples = 16;
  for (int start : {1, 7, 13}) {
    for (int j = 0; j < 12; ++j) layout.TraceMap[static_cast<size_t>(j)].channel = start + j;
    SeismicRecord record(&layout, 12, false);
    SeismicRecordManager(&record).Apply(setup, layout);
    ASSERT_EQ(record.Traces->GetCount(), 12u);
    for (unsigned j = 0; j < 12; ++j) {
      EXPECT_EQ(record.Traces->Item(j)->ReceiverLocation, Location(10 + 5.0 * (start - 1 + j), 0, 0))
          << start << " " << j;
    }
  }
  layout.MeasureMode = MEASURE_STANDARD;
  layout.NrOfActiveTraces = 24;
  layout.StartTraceMap();
  SeismicRecord standard(&layout, 24, false);
  SeismicRecordManager(&standard).Apply(setup, layout);
  ASSERT_EQ(standard.Traces->GetCount(), 24u);
  for (unsigned j = 0; j < 24; ++j)
    EXPECT_EQ(standard.Traces->Item(j)->ReceiverLocation, Location(10 + 5.0 * j, 0, 0)) << j;

  system->SetGeophoneChannels(0);
  system->NumberOfChannels = channels;
}
