// The receiver spread dialog's rows: fill, defaults, the rows of the next shot in a project,
// the checked write-back, grey rows and the remembered cursor.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "display/ReceiverSpreadRows.h"
#include "display/SpreadGroups.h"
#include "records/CableLayout.h"
#include "records/Trace.h"
#include "records/TraceArray.h"
#include "tests/records/SettingsTestFiles.h"

using settings_test::LogCatcher;
using Setup = ReceiverSpreadRows::Setup;

namespace {

// Traces numbered 1..count, each on the channel of its number, stacked from trace number
// stackFrom to stackTo.
std::unique_ptr<TraceArray> Traces(int count, int stackFrom = 0, int stackTo = -1) {
  auto traces = std::make_unique<TraceArray>();
  for (int n = 1; n <= count; ++n) {
    auto trace = std::make_unique<Trace>(traces.get(), n, 0);
    // With the default bounds 0 and -1 no number passes, so none of the traces is stacked.
    trace->MapItem.stack = n >= stackFrom && n <= stackTo;
    traces->Append(std::move(trace));
  }
  return traces;
}

// Channels count from 1: the item at index i holds channel i + 1, with polarity 1 and both flags
// set.
std::vector<TraceMapItem> Natural(int n) {
  std::vector<TraceMapItem> list;
  for (int i = 1; i <= n; ++i) list.emplace_back(i, 1, true, true);
  return list;
}

// Joins the cell texts of one column from the top row down, so that a whole column compares as one
// string such as "1|2".
std::string Column(const ReceiverSpreadRows& rows, int column) {
  std::string out;
  for (int r = 0; r < rows.GetRowCount(); ++r)
    out += (r ? "|" : "") + rows.GetText(r, column).ToStdString();
  return out;
}

// The mask has one bit for each column that may be edited: 8 for the channel, 4 for the polarity,
// 2 for the stack flag and 1 for the on flag. So 15 opens all four, 7 locks the channel and 1
// leaves just the on flag.
Setup Make(int rowCount, int mask, int channels, int highest = 0, int selected = 0) {
  Setup s;
  s.rows = rowCount;
  s.columnMask = mask;
  s.channelCount = channels;
  // In trace map mode the rows start one past this number unless a position is selected: 40 stored
  // traces give a first row for trace 41, but with position 17 selected the first row is trace 17.
  s.highestStoredTrace = highest;
  s.selectedPosition = selected;
  return s;
}

}  // namespace

// A single row gets a channel that depends on the channel count: 23 channels give 13, 24 to 35
// give 25, 36 to 47 give 37, and from 48 on it is 49, so that 60 channels do not lead to 61.
TEST(ReceiverSpreadRows, DefaultOfOneRowInTraceMapMode) {
  struct Case {
    int channels;
    int base;
  };
  const Case cases[] = {{23, 13}, {24, 25}, {35, 25}, {36, 37}, {47, 37}, {48, 49}, {60, 49}};
  for (const Case& c : cases) {
    std::unique_ptr<TraceArray> traces = Traces(48, 41, 41);
    CableLayout layout(24);
    // Mask 7 has no channel bit, yet in trace map mode ApplyDefault still sets the channel, and it
    // does so in the trace itself, without a WriteBack.
    ReceiverSpreadRows rows(&layout, traces.get(), &layout.TraceMap, Make(1, 7, c.channels, 40));
    rows.SetTraceMapMode(true);
    rows.ApplyDefault();
    // Index 40 is trace 41, the one after the 40 stored traces and the only stacked one.
    EXPECT_EQ(traces->Item(40)->MapItem, TraceMapItem(c.base, 1, true, true)) << c.channels;
    EXPECT_EQ(Column(rows, ReceiverSpreadRows::COLUMN_CHANNEL), std::to_string(c.base));
    EXPECT_EQ(traces->Item(41)->MapItem.channel, 42) << c.channels;  // no row, unchanged
  }
  // Two rows or more: 1, 2, 3, ... whatever the channel count.
  std::unique_ptr<TraceArray> traces = Traces(48, 41, 42);
  CableLayout layout(24);
  ReceiverSpreadRows rows(&layout, traces.get(), &layout.TraceMap, Make(2, 15, 60, 40));
  rows.SetTraceMapMode(true);
  rows.ApplyDefault();
  EXPECT_EQ(Column(rows, ReceiverSpreadRows::COLUMN_CHANNEL), "1|2");
  // No trace with the first row's number: "&Default" changes no trace.
  std::vector<TraceMapItem> maps;
  for (unsigned i = 0; i < traces->GetCount(); ++i) maps.push_back(traces->Item(i)->MapItem);
  // With 48 stored traces the first row stands for trace 49, which the 48 traces do not include.
  ReceiverSpreadRows past(&layout, traces.get(), &layout.TraceMap, Make(2, 15, 60, 48));
  past.SetTraceMapMode(true);
  past.ApplyDefault();
  for (unsigned i = 0; i < traces->GetCount(); ++i) EXPECT_EQ(traces->Item(i)->MapItem, maps[i]);
}

// ApplyDefault goes by the mask bits and covers the whole list, here 60 items although 12 rows are
// shown. Bit 8 numbers the channels from 1, bit 4 sets the polarity to 1 and bit 2 sets the stack
// and on flags together. Bit 1 alone changes nothing.
TEST(ReceiverSpreadRows, DefaultOfTheWholeListByMask) {
  struct Case {
    int mask;
    bool channels, polarity, flags;
  };
  const Case cases[] = {{15, true, true, true}, {8, true, false, false}, {4, false, true, false},
                        {2, false, false, true}, {1, false, false, false}};
  for (const Case& c : cases) {
    // Each field starts with a value the default does not give, so a field left alone can be told
    // from one that was set.
    std::vector<TraceMapItem> list(60, TraceMapItem(-1, -1, false, false));
    ReceiverSpreadRows rows(nullptr, &list, Make(12, c.mask, 60));
    // This answer depends on the channel bit alone; calling ApplyDefault still works by the other
    // bits when it is false.
    EXPECT_EQ(rows.IsDefaultEnabled(), (c.mask & 8) != 0);
    rows.ApplyDefault();
    for (int p = 0; p < 60; ++p) {
      const TraceMapItem& item = list[static_cast<size_t>(p)];
      EXPECT_EQ(item.channel, c.channels ? p + 1 : -1) << c.mask << " item " << p;
      EXPECT_EQ(item.polarity, c.polarity ? 1 : -1) << c.mask;
      EXPECT_EQ(item.stack, c.flags) << c.mask;
      EXPECT_EQ(item.on, c.flags) << c.mask;
    }
    // Channel -1 shows the row number.
    EXPECT_EQ(Column(rows, 0), "1|2|3|4|5|6|7|8|9|10|11|12") << c.mask;
  }
}

// The label of a row and the trace it is written to can differ. In the last case the rows are
// labelled from 41, but the first stacked trace is 43, so row 0 goes to trace 43 and row 11 to
// trace 54.
TEST(ReceiverSpreadRows, RowsOfTheNextShot) {
  struct Case {
    int highest, selected;
    int stackFrom;   // first stacked trace number
    int firstLabel;  // the first row's trace number
    int written;     // the first trace written
  };
  const Case cases[] = {
      {40, 0, 41, 41, 41},
      {40, 17, 17, 17, 17},
      {40, 0, 43, 41, 43},  // rows show 41.., written from the first stacked trace
  };
  for (const Case& c : cases) {
    std::unique_ptr<TraceArray> traces = Traces(60, c.stackFrom, c.stackFrom + 11);
    // The traces start with polarity 1; turning it to -1 makes the "-" read after Fill prove that
    // the rows show the traces' own maps.
    for (int i = 0; i < 60; ++i) traces->Item(static_cast<unsigned>(i))->MapItem.polarity = -1;
    CableLayout layout(24);
    ReceiverSpreadRows rows(&layout, traces.get(), &layout.TraceMap,
                            Make(12, 15, 60, c.highest, c.selected));
    rows.SetTraceMapMode(true);
    rows.Fill();
    EXPECT_EQ(layout.TraceMap.size(), 60u);  // made a copy of the traces' maps at once
    EXPECT_EQ(rows.RowTraceNumber(0), c.firstLabel);
    EXPECT_EQ(rows.RowTraceNumber(11), c.firstLabel + 11);
    EXPECT_EQ(rows.GetText(0, 0), std::to_string(c.firstLabel));
    EXPECT_EQ(rows.GetText(0, 1), "-");

    for (int r = 0; r < 12; ++r) rows.SetText(r, 0, std::to_string(r + 30));
    ASSERT_TRUE(rows.WriteBack(0, 0));
    for (int r = 0; r < 12; ++r) {
      const TraceMapItem& map = traces->Item(static_cast<unsigned>(c.written - 1 + r))->MapItem;
      EXPECT_EQ(map.channel, r + 30) << c.written << " row " << r;
      // The layout's map is filled from its start whichever trace the rows begin with: row 0 goes
      // to item 0 even when its trace is number 41.
      EXPECT_EQ(layout.TraceMap[static_cast<size_t>(r)].channel, r + 30);
    }
    // The trace just before the first written one keeps the channel of its own number, so the
    // writing does not start too early: for 43 this is index 41, trace 42, on channel 42.
    EXPECT_EQ(traces->Item(static_cast<unsigned>(c.written - 2))->MapItem.channel, c.written - 1);
    // The typed channels run from 30 in row 0 to 30 + 11 = 41 in row 11, and WriteBack stores
    // these two as the roll-along range.
    EXPECT_EQ(layout.RollAlongFirst, 30);
    EXPECT_EQ(layout.RollAlongLast, 41);
  }
}

// WriteBack has to check the channels of all rows before it stores anything, since a refusal
// halfway would leave the traces partly renumbered. The valid range here is 1 to 48, so 0 and 49
// lie just outside. 65537 is 65536 + 1 and would pass as channel 1 if it were cut to 16 bits.
TEST(ReceiverSpreadRows, OneBadChannelWritesNothing) {
  for (const char* bad : {"0", "abc", "49", "", "65537", "-1"}) {
    std::unique_ptr<TraceArray> traces = Traces(12);
    CableLayout layout(12);
    layout.RollAlongFirst = 3;
    layout.RollAlongLast = 4;
    ReceiverSpreadRows rows(&layout, traces.get(), Make(12, 15, 48));
    ReceiverSpreadRows::SetRememberedCursor(2, 1);
    // Rows 0 to 11 get 48 down to 37, none of them the channel its trace already has, so a single
    // stored value would show in the comparison below.
    for (int r = 0; r < 12; ++r) rows.SetText(r, 0, std::to_string(48 - r));
    rows.SetText(5, 0, bad);
    rows.SetText(0, 1, "-");
    LogCatcher log;
    EXPECT_FALSE(rows.WriteBack(7, 3)) << bad;
    // The rows are logged as they are checked: five good ones, then one more line, and nothing for
    // the rows after the bad one. The log names the trace by its index from 0, and a line in it
    // does not mean that the value was stored.
    ASSERT_EQ(log.lines.size(), 6u) << bad;
    EXPECT_EQ(log.lines[0], "Save channel: 48 to trace 0");
    EXPECT_EQ(log.lines[4], "Save channel: 44 to trace 4");
    for (unsigned i = 0; i < 12; ++i) {
      EXPECT_EQ(traces->Item(i)->MapItem, TraceMapItem(static_cast<int>(i + 1), 1, false, true));
    }
    // A refused WriteBack does not remember the cursor (7, 3) it was given either.
    EXPECT_EQ(ReceiverSpreadRows::RememberedCursor(), std::make_pair(2, 1));
    EXPECT_EQ(layout.RollAlongFirst, 3);
    EXPECT_EQ(layout.RollAlongLast, 4);
  }
}

// Built from traces without a list of maps, the rows write straight to the traces. Locked columns
// are written back too, from what they show: the polarity -7 appears as "-" and so returns as -1
// although mask 1 does not let it be edited.
TEST(ReceiverSpreadRows, RecordFormWritesAllFourValues) {
  std::unique_ptr<TraceArray> traces = Traces(4, 1, 4);
  traces->Item(2)->MapItem.polarity = -7;
  CableLayout layout(4);
  ReceiverSpreadRows rows(&layout, traces.get(), Make(4, 1, 24));
  for (int c = 0; c < 3; ++c) EXPECT_TRUE(rows.IsReadOnly(0, c)) << c;
  EXPECT_FALSE(rows.IsReadOnly(0, ReceiverSpreadRows::COLUMN_ON));
  EXPECT_FALSE(rows.IsDefaultEnabled());
  EXPECT_EQ(Column(rows, ReceiverSpreadRows::COLUMN_POLARITY), "+|+|-|+");
  rows.SetText(1, ReceiverSpreadRows::COLUMN_ON, "0");
  ASSERT_TRUE(rows.WriteBack(1, 3));
  const TraceMapItem expected[4] = {{1, 1, true, true}, {2, 1, true, false}, {3, -1, true, true},
                                    {4, 1, true, true}};
  for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(traces->Item(i)->MapItem, expected[i]) << i;
  EXPECT_EQ(layout.RollAlongFirst, 1);
  EXPECT_EQ(layout.RollAlongLast, 4);
  EXPECT_EQ(ReceiverSpreadRows::RememberedCursor(), std::make_pair(1, 3));
}

// The texts are read leniently: "+" gives polarity 1, while "x" and an empty cell give -1; "7abc"
// counts as a set flag and "0" as a cleared one; blanks around a channel number are ignored.
TEST(ReceiverSpreadRows, CellTextsWrittenBack) {
  std::vector<TraceMapItem> list = Natural(3);
  ReceiverSpreadRows rows(nullptr, &list, Make(3, 15, 24));
  const char* const polarity[3] = {"+", "x", ""};
  const char* const stack[3] = {"1", "0", "7abc"};
  for (int r = 0; r < 3; ++r) {
    rows.SetText(r, 1, polarity[r]);
    rows.SetText(r, 2, stack[r]);
    // The flag texts run in reverse here, so rows 0 and 2 get different texts for stack and on,
    // yet both must come out set.
    rows.SetText(r, 3, stack[2 - r]);
  }
  rows.SetText(2, 0, " 5 ");
  ASSERT_TRUE(rows.WriteBack(0, 0));
  const TraceMapItem expected[3] = {{1, 1, true, true}, {2, -1, false, false},
                                    {5, -1, true, true}};
  for (unsigned i = 0; i < 3; ++i) EXPECT_EQ(list[i], expected[i]) << i;
}

// A row can be edited when there is something behind it: a list item, a trace, or in trace map
// mode the trace with the row's number. In the third case the 12 rows stand for traces 41 to 52,
// of which 41 to 48 exist, so 8 rows are editable. In the second the list has items enough, but
// without traces no row is.
TEST(ReceiverSpreadRows, RowsWithoutItemOrTraceAreGrey) {
  struct Case {
    const char* name;
    int rows;
    int listLength;
    int traces;      // 0: no trace list
    bool traceMap;
    int stackFrom;
    int editable;    // rows editable from the top
  };
  const Case cases[] = {
      {"spread over a short map", 48, 24, 0, false, 0, 24},
      {"trace map without traces", 12, 24, 0, true, 0, 0},
      {"next shot past the last trace", 12, 48, 48, true, 41, 8},
      {"record form over fewer traces", 6, 4, 4, false, 1, 4},
  };
  for (const Case& c : cases) {
    std::vector<TraceMapItem> list = Natural(c.listLength);
    const std::vector<TraceMapItem> before = list;
    std::unique_ptr<TraceArray> traces =
        c.traces ? Traces(c.traces, c.stackFrom, c.traces) : nullptr;
    CableLayout layout(24);
    layout.RollAlongFirst = 77;
    layout.RollAlongLast = 78;
    std::unique_ptr<ReceiverSpreadRows> rows;
    // The constructor decides the form: a list alone, traces with a list, or traces alone.
    if (!traces) {
      rows = std::make_unique<ReceiverSpreadRows>(&layout, &list, Make(c.rows, 15, 60, 40));
    } else if (c.traceMap) {
      rows = std::make_unique<ReceiverSpreadRows>(&layout, traces.get(), &list,
                                                  Make(c.rows, 15, 60, 40));
    } else {
      rows = std::make_unique<ReceiverSpreadRows>(&layout, traces.get(), Make(c.rows, 15, 60));
    }
    rows->SetTraceMapMode(c.traceMap);
    rows->Fill();
    for (int r = 0; r < c.rows; ++r) {
      EXPECT_EQ(rows->IsRowEditable(r), r < c.editable) << c.name << " row " << r;
      if (r >= c.editable) {
        for (int col = 0; col < 4; ++col) EXPECT_TRUE(rows->IsReadOnly(r, col)) << c.name;
        EXPECT_EQ(rows->GetText(r, 0), "") << c.name;
        rows->SetText(r, 0, "5");
        EXPECT_EQ(rows->GetText(r, 0), "") << c.name;
      } else {
        // 60 is the channel count given to Make and thus the highest channel accepted.
        rows->SetText(r, 0, "60");
      }
    }
    LogCatcher log;
    // Grey rows show an empty channel, which would be refused in an editable row. WriteBack must
    // skip them, or a dialog with one grey row could not be closed with its values stored.
    ASSERT_TRUE(rows->WriteBack(0, 0)) << c.name;
    EXPECT_EQ(log.lines.size(), static_cast<size_t>(c.editable)) << c.name;
    EXPECT_EQ(list.size(), static_cast<size_t>(c.listLength)) << c.name;
    // With no row to take a channel from, the roll-along range keeps the 77 and 78 set above.
    if (c.editable == 0) {
      EXPECT_EQ(list, before) << c.name;
      EXPECT_EQ(layout.RollAlongFirst, 77) << c.name;
      EXPECT_EQ(layout.RollAlongLast, 78) << c.name;
    } else {
      EXPECT_EQ(layout.RollAlongLast, 60) << c.name;
    }
    if (traces && !c.traceMap) {
      for (unsigned i = 0; i < traces->GetCount(); ++i)
        EXPECT_EQ(traces->Item(i)->MapItem.channel, 60) << c.name;
    }
  }
}

// Given traces and a list, the constructor replaces the list's contents at once: 24 items become
// 5, one for each trace. Polarities are reduced to a sign on the way, -3 to -1 and 0 to 1.
TEST(ReceiverSpreadRows, AcquisitionFormCopiesTheTracesMaps) {
  std::unique_ptr<TraceArray> traces = Traces(5, 1, 2);
  traces->Item(1)->MapItem.polarity = -3;
  traces->Item(2)->MapItem.polarity = 0;
  std::vector<TraceMapItem> list = Natural(24);
  ReceiverSpreadRows rows(nullptr, traces.get(), &list, Make(5, 7, 24));
  ASSERT_EQ(list.size(), 5u);
  const TraceMapItem expected[5] = {{1, 1, true, true}, {2, -1, true, true}, {3, 1, false, true},
                                    {4, 1, false, true}, {5, 1, false, true}};
  for (unsigned i = 0; i < 5; ++i) EXPECT_EQ(list[i], expected[i]) << i;
  // The rows work on the caller's own list, so it must outlive them.
  EXPECT_EQ(rows.EditedList(), &list);
  EXPECT_TRUE(rows.IsReadOnly(0, ReceiverSpreadRows::COLUMN_CHANNEL));
  EXPECT_FALSE(rows.IsDefaultEnabled());
}

TEST(ReceiverSpreadRows, HelperChangesAreShownAndWrittenBack) {
  // Every column editable: the helper's reversal reaches list and traces.
  std::unique_ptr<TraceArray> traces = Traces(24, 1, 24);
  CableLayout layout(24);
  ReceiverSpreadRows rows(&layout, traces.get(), &layout.TraceMap, Make(24, 15, 24));
  ASSERT_TRUE(rows.IsHelperAllowed());
  // The order matters: PrepareHelper readies the list, the helper changes it in place, and
  // TakeHelperResult brings the change into the cells. The traces get it from WriteBack alone.
  rows.PrepareHelper();
  SpreadGroups helper(rows.EditedList(), 12);
  // Group 0 holds the first 12 channels; reversed they run from 12 down to 1, while channel 13 in
  // the next group stays.
  helper.ToggleMark(0);
  helper.ReverseMarked();
  rows.TakeHelperResult();
  EXPECT_EQ(rows.GetText(0, 0), "12");
  ASSERT_TRUE(rows.WriteBack(0, 1));
  EXPECT_EQ(traces->Item(0)->MapItem.channel, 12);
  EXPECT_EQ(traces->Item(11)->MapItem.channel, 1);
  EXPECT_EQ(traces->Item(12)->MapItem.channel, 13);
  // This is the channel of the first row, not the smallest one, which after the reversal is 1 in
  // row 11.
  EXPECT_EQ(layout.RollAlongFirst, 12);
  EXPECT_EQ(layout.RollAlongLast, 24);
}

TEST(ReceiverSpreadRows, DataInMemoryFixesChannelsAndPolaritiesAndRefusesTheHelper) {
  // Mask 3 (data in memory): only stack and on flags editable; masks without the channel bit
  // refuse the helper, which would renumber the channels the next shot is added from.
  struct Case {
    int mask;
    bool channel, polarity, helper;
  };
  const Case cases[] = {{3, false, false, false}, {7, false, true, false}, {1, false, false, false},
                        {15, true, true, true}, {11, true, false, true}};
  for (const Case& c : cases) {
    std::unique_ptr<TraceArray> traces = Traces(12, 1, 12);
    CableLayout layout(12);
    ReceiverSpreadRows rows(&layout, traces.get(), &layout.TraceMap, Make(12, c.mask, 24));
    EXPECT_EQ(!rows.IsReadOnly(3, ReceiverSpreadRows::COLUMN_CHANNEL), c.channel) << c.mask;
    EXPECT_EQ(!rows.IsReadOnly(3, ReceiverSpreadRows::COLUMN_POLARITY), c.polarity) << c.mask;
    EXPECT_EQ(!rows.IsReadOnly(3, ReceiverSpreadRows::COLUMN_STACK), (c.mask & 2) != 0) << c.mask;
    // The channel bit alone decides: mask 11 allows the helper although its polarities are locked,
    // mask 7 refuses it although they are open.
    EXPECT_EQ(rows.IsHelperAllowed(), c.helper) << c.mask;
    // A sign typed into a locked polarity cell is not taken, and OK writes the old one.
    rows.SetText(3, ReceiverSpreadRows::COLUMN_POLARITY, "-");
    ASSERT_TRUE(rows.WriteBack(0, 3));
    EXPECT_EQ(traces->Item(3)->MapItem.polarity, c.polarity ? -1 : 1) << c.mask;
  }
}

// The helper's group 0 must be the first 12 rows shown, traces 25 to 36, and not the first 12
// traces of the project, which are already stored.
TEST(ReceiverSpreadRows, HelperInTraceMapModeReversesTheShownTraces) {
  // A project with 24 traces stored; the rows stand for traces 25..48, the next shot's, each on
  // the channel of its number.
  std::unique_ptr<TraceArray> traces = Traces(48, 25, 48);
  CableLayout layout(24);
  ReceiverSpreadRows rows(&layout, traces.get(), &layout.TraceMap, Make(24, 15, 48, 24));
  rows.SetTraceMapMode(true);
  rows.Fill();
  // A channel typed but not yet written is what the helper sees.
  rows.SetText(0, ReceiverSpreadRows::COLUMN_CHANNEL, "40");
  rows.PrepareHelper();
  SpreadGroups helper(rows.EditedList(), 12);
  helper.ToggleMark(0);
  helper.ReverseMarked();
  rows.TakeHelperResult();
  std::string shown;
  for (int r = 0; r < 12; ++r) shown += (r ? "|" : "") + rows.GetText(r, 0).ToStdString();
  // Before the reversal the rows held 40, 26, 27 and so on to 36. The typed 40 therefore ends in
  // row 11, and 36 comes first.
  EXPECT_EQ(shown, "36|35|34|33|32|31|30|29|28|27|26|40");
  // Channel 40 is now used twice, in row 11 and in row 15 for trace 40. WriteBack accepts this; it
  // checks the range of a channel, not whether it is repeated.
  ASSERT_TRUE(rows.WriteBack(0, 0));
  const int expected[] = {36, 35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 40};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(traces->Item(24 + i)->MapItem.channel, expected[i]) << i;
  for (int i = 12; i < 24; ++i) EXPECT_EQ(traces->Item(24 + i)->MapItem.channel, 25 + i) << i;
  // The stored traces keep their channels.
  for (int i = 0; i < 24; ++i) EXPECT_EQ(traces->Item(i)->MapItem.channel, i + 1) << i;
  EXPECT_EQ(layout.RollAlongFirst, 36);
  EXPECT_EQ(layout.RollAlongLast, 48);
}

// RestoreCursor limits the remembered cell to the rows and the four columns there are: row 30 of
// 12 becomes 11, column 7 becomes 3.
TEST(ReceiverSpreadRows, RememberedCursor) {
  struct Case {
    int row, column;  // remembered
    int rows;
    bool placed;
    int placedRow, placedColumn;
  };
  const Case cases[] = {
      {30, 2, 12, true, 11, 2},
      {5, 7, 12, true, 5, 3},
      {4, 1, 0, false, 4, 1},  // no rows: no cursor, the remembered one stays
      {0, 0, 1, true, 0, 0},
  };
  for (const Case& c : cases) {
    // The cursor is static and shared by all ReceiverSpreadRows objects, so each case sets it
    // first instead of relying on what ran before.
    ReceiverSpreadRows::SetRememberedCursor(c.row, c.column);
    const std::optional<std::pair<int, int>> cursor = ReceiverSpreadRows::RestoreCursor(c.rows);
    EXPECT_EQ(cursor.has_value(), c.placed) << c.row << "," << c.column;
    const std::pair<int, int> expected(c.placedRow, c.placedColumn);
    if (cursor) {
      EXPECT_EQ(*cursor, expected);
    }
    // The limited position is itself remembered: after a dialog with 12 rows, row 30 is forgotten
    // and 11 stays.
    EXPECT_EQ(ReceiverSpreadRows::RememberedCursor(), expected);
  }
}
