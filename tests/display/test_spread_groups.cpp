// The receiver spread helper's groups: rows, marks, reversal and numbering of the trace map.
#include <gtest/gtest.h>

#include <wx/defs.h>

#include <algorithm>
#include <string>
#include <vector>

#include "display/SpreadGroups.h"
#include "display/SpreadKeys.h"

namespace {

// Each item gets polarity -1 and stack false, so a test that moves channels can check that those
// two fields stayed as they were.
std::vector<TraceMapItem> Map(std::vector<int> channels) {
  std::vector<TraceMapItem> list;
  for (int c : channels) list.emplace_back(c, -1, false, true);
  return list;
}

std::vector<TraceMapItem> Natural(int n) {
  std::vector<int> channels(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) channels[static_cast<size_t>(i)] = i + 1;
  return Map(channels);
}

std::vector<int> Channels(const std::vector<TraceMapItem>& list) {
  std::vector<int> channels;
  for (const TraceMapItem& item : list) channels.push_back(item.channel);
  return channels;
}

// Includes both ends and counts down when from is larger: Range(24, 13) gives 24, 23 and so on to
// 13. The result is never empty, since equal ends give one value, so callers must handle an empty
// stretch themselves.
std::vector<int> Range(int from, int to) {
  std::vector<int> out;
  for (int c = from; from <= to ? c <= to : c >= to; c += from <= to ? 1 : -1) out.push_back(c);
  return out;
}

std::vector<int> Join(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Joins the two columns of a row with a space and the rows with '|', as in "1 12|13 24". A helper
// without rows gives an empty string.
std::string Rows(const SpreadGroups& groups) {
  std::string out;
  for (int r = 0; r < groups.GetRowCount(); ++r)
    out += (r ? "|" : "") + (groups.GetText(r, 0) + " " + groups.GetText(r, 1)).ToStdString();
  return out;
}

}  // namespace

TEST(SpreadGroups, ReverseTheSecondOfTwoGroups) {
  std::vector<TraceMapItem> list = Natural(24);
  SpreadGroups groups(&list, 12);
  ASSERT_EQ(groups.GroupCount(), 2);
  EXPECT_EQ(groups.FirstTrace(1), 13);
  EXPECT_EQ(groups.LastTrace(1), 24);
  EXPECT_EQ(Rows(groups), "1 12|13 24");

  // The argument is the group index from 0, one less than the key the user presses, while
  // FirstTrace and LastTrace return trace numbers from 1.
  EXPECT_TRUE(groups.ToggleMark(1));  // key 2
  EXPECT_EQ(Rows(groups), "1 12|24 13");
  groups.ReverseMarked();  // OK
  EXPECT_EQ(Channels(list), Join(Range(1, 12), Range(24, 13)));
  for (const TraceMapItem& item : list) {
    EXPECT_EQ(item.polarity, -1);  // only channels change
    EXPECT_FALSE(item.stack);
  }

  // Key 2 twice: nothing. Reversed again (a new helper): back to natural.
  SpreadGroups twice(&list, 12);
  twice.ToggleMark(1);
  twice.ToggleMark(1);
  twice.ReverseMarked();
  EXPECT_EQ(Channels(list), Join(Range(1, 12), Range(24, 13)));
  // A new helper reads its rows from the list and starts without marks, so the group reversed
  // earlier shows as 24 13 until it is marked again.
  SpreadGroups again(&list, 12);
  EXPECT_EQ(Rows(again), "1 12|24 13");
  again.ToggleMark(1);
  EXPECT_EQ(Rows(again), "1 12|13 24");
  again.ReverseMarked();
  EXPECT_EQ(Channels(list), Range(1, 24));
}

TEST(SpreadGroups, ReversalNeverDuplicatesAChannel) {
  // The first group runs from 5 to 12 but also holds 1 to 4, so counting down between its end
  // channels would give wrong numbers. Reversal has to move the channels that are there.
  std::vector<TraceMapItem> list = Map(Join({5, 2, 3, 4, 1}, Range(6, 24)));
  SpreadGroups groups(&list, 12);
  groups.ToggleMark(0);
  EXPECT_EQ(Rows(groups), "12 5|13 24");
  groups.ReverseMarked();
  EXPECT_EQ(Channels(list), Join({12, 11, 10, 9, 8, 7, 6, 1, 4, 3, 2, 5}, Range(13, 24)));
  std::vector<int> sorted = Channels(list);
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, Range(1, 24));
}

TEST(SpreadGroups, GroupsOfTheInstrument) {
  struct Case {
    int items;
    int perGroup;
    const char* rows;
  };
  const Case cases[] = {
      {48, 24, "1 24|25 48"},
      {36, 24, "1 24"},  // items 25 to 36 in no group
      {10, 12, ""},
      {60, 12, "1 12|13 24|25 36|37 48|49 60"},
  };
  for (const Case& c : cases) {
    std::vector<TraceMapItem> list = Natural(c.items);
    SpreadGroups groups(&list, c.perGroup);
    EXPECT_EQ(Rows(groups), c.rows) << c.items;
    // With 36 items in groups of 24, just k = 0 has a group, so the toggle must return true once
    // and false for the other keys.
    for (int k = 0; k < SpreadGroups::kMarkableGroups; ++k) {
      EXPECT_EQ(groups.ToggleMark(k), k < groups.GroupCount()) << c.items << " key " << k + 1;
    }
    EXPECT_FALSE(groups.ToggleMark(4));  // the fifth group has no key
    groups.ReverseMarked();
    std::vector<int> expected;
    // Counts whole groups only: for 36 items by 24, g = 0 ends at 24 and fits, while g = 1 would
    // end at 48 and stops the loop.
    for (int g = 0; g * c.perGroup + c.perGroup <= c.items; ++g) {
      const int first = g * c.perGroup + 1;
      const int last = first + c.perGroup - 1;
      // Only the first four groups could be marked, so with 60 items channels 49 to 60 stay
      // ascending.
      expected = Join(expected, g < 4 ? Range(last, first) : Range(first, last));
    }
    // The guard is needed because Range counts down: with 48 items already covered, Range(49, 48)
    // would add two channels instead of none.
    if (static_cast<int>(expected.size()) < c.items)
      expected = Join(expected, Range(static_cast<int>(expected.size()) + 1, c.items));
    EXPECT_EQ(Channels(list), expected) << c.items;
  }
}

TEST(SpreadGroups, DefaultNumbersTheWholeList) {
  std::vector<TraceMapItem> list = Map(Join(Range(36, 25), Range(24, 1)));
  SpreadGroups groups(&list, 24);
  groups.ToggleMark(0);
  // Numbering covers items 25 to 36 too, though they belong to no group. The mark survives it, so
  // the row shows the new channels 1 to 24 in reverse.
  groups.NumberAll();
  EXPECT_EQ(Channels(list), Range(1, 36));
  EXPECT_TRUE(groups.IsMarked(0));
  EXPECT_EQ(Rows(groups), "24 1");
}

TEST(SpreadGroups, KeysChangeNoHelperCell) {
  std::vector<TraceMapItem> list = Natural(24);
  SpreadGroups groups(&list, 12);
  for (int key : {'+', '-', ' ', '1', '0'}) {
    for (bool shift : {false, true}) {
      // Shift acts on a whole column in the key table, so both shift states are tried on the
      // helper's first cell.
      const SpreadKeyResult result = ApplySpreadKey(groups, key, shift, false, 0, 0);
      EXPECT_TRUE(result.changedRows.empty()) << key;
    }
  }
  EXPECT_EQ(Rows(groups), "1 12|13 24");
  EXPECT_EQ(Channels(list), Range(1, 24));
}
