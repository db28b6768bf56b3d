// The receiver spread grids' key table: modifier x key group x column, with the texts, the
// cursor and whether the key is consumed.
#include <gtest/gtest.h>

#include <wx/defs.h>

#include <string>
#include <vector>

#include "display/SpreadKeys.h"
#include "tests/display/TextGrid.h"

using display_test::TextGrid;

namespace {

// A failure message prints the modifier as its number, so "mod 2" means CTRL.
enum Mod { NONE, SHIFT, CTRL, CTRL_SHIFT };

// One key press on one column. Only that column is filled before the key is applied, and the
// expected cursor row is given even when the key is not consumed.
struct KeyCase {
  Mod mod;
  int key;
  int row, column;
  std::vector<const char*> before;  // the column's texts
  bool consumed;
  const char* after;                // the column's texts afterwards, '|' between rows
  int cursor;                       // the cursor row afterwards
};

// The table holds twelve texts, so n must lie between 0 and 12; a larger n would read past its
// end.
std::vector<const char*> Numbers(int n) {
  static const char* const kTexts[] = {"1", "2", "3", "4",  "5",  "6",
                                      "7", "8", "9", "10", "11", "12"};
  return std::vector<const char*>(kTexts, kTexts + n);
}

}  // namespace

TEST(SpreadKeys, Table) {
  const std::vector<const char*> twelve(12, "7");
  // The cases keep c_str() pointers into these strings, so they must be named variables that live
  // as long as the table; a temporary would leave dangling pointers.
  const std::string ascending = "1|2|3|4|5|6|7|8|9|10|11|12";
  const std::string descending = "12|11|10|9|8|7|6|5|4|3|2|1";
  const std::string sevens = "7|7|7|7|7|7|7|7|7|7|7|7";
  // Column 0 holds channel numbers, column 1 signs, and columns 2 and 3 zeros and ones. Space
  // turns "+" into "-" and "1" into "0", and any other text there, such as "x" or an empty one,
  // into "+" or "1". Shift with plus or minus numbers column 0 from the top row wherever the
  // cursor is: from row 3 the result still begins with 1. A cursor row of -1 changes no text, and
  // Space moves it to row 0.
  const KeyCase cases[] = {
      // Shift: the whole column, cursor stays.
      {SHIFT, '+', 3, 0, twelve, true, ascending.c_str(), 3},
      {SHIFT, WXK_NUMPAD_ADD, 3, 0, twelve, true, ascending.c_str(), 3},
      {SHIFT, '-', 0, 0, twelve, true, descending.c_str(), 0},
      {CTRL_SHIFT, WXK_SUBTRACT, 0, 0, twelve, true, descending.c_str(), 0},
      {SHIFT, '+', 0, 2, twelve, true, sevens.c_str(), 0},
      {SHIFT, '-', 0, 2, twelve, true, sevens.c_str(), 0},
      {SHIFT, ' ', 1, 1, {"+", "-", "x"}, true, "-|+|+", 1},
      {SHIFT, ' ', 2, 3, {"1", "0", ""}, true, "0|1|1", 2},
      {SHIFT, '1', 0, 1, {"-", "x", "+"}, true, "+|+|+", 0},
      {SHIFT, WXK_NUMPAD0, 0, 1, {"-", "x", "+"}, true, "-|-|-", 0},
      {SHIFT, '1', 0, 2, {"0", "", "1"}, true, "1|1|1", 0},
      {SHIFT, '0', 0, 3, {"0", "", "1"}, true, "0|0|0", 0},
      {SHIFT, '1', 0, 0, {"5", "6"}, true, "5|6", 0},
      {SHIFT, '0', 0, 0, {"5", "6"}, true, "5|6", 0},
      {SHIFT, ' ', 0, 0, {"5", "6"}, true, "5|6", 0},
      {SHIFT, WXK_TAB, 0, 1, {"+", "+"}, false, "+|+", 0},
      {SHIFT, WXK_DOWN, 0, 1, {"+", "+"}, false, "+|+", 0},
      // No modifier: the cursor cell; Space then moves down, staying on the last row.
      {NONE, ' ', 4, 2, {"0", "0", "0", "0", "1", "1", "0"}, true, "0|0|0|0|0|1|0", 5},
      {NONE, ' ', 2, 2, {"0", "0", "1"}, true, "0|0|0", 2},
      {NONE, ' ', 1, 1, {"+", "+", "+"}, true, "+|-|+", 2},
      {NONE, ' ', 0, 0, Numbers(3), true, "1|2|3", 1},
      {NONE, ' ', -1, 2, {"1", "1"}, true, "1|1", 0},
      {NONE, '+', 1, 1, {"-", "-"}, true, "-|+", 1},
      {NONE, WXK_NUMPAD_SUBTRACT, 1, 1, {"+", "+"}, true, "+|-", 1},
      {NONE, '1', 0, 1, {"-", "-"}, true, "+|-", 0},
      {NONE, '0', 0, 2, {"1", "1"}, true, "0|1", 0},
      {NONE, WXK_NUMPAD1, 1, 3, {"0", "0"}, true, "0|1", 1},
      {NONE, '+', 0, 2, {"1", "1"}, true, "1|1", 0},
      {NONE, '+', 0, 0, {"5", "6"}, true, "5|6", 0},
      {NONE, '-', 0, 0, {"5", "6"}, false, "5|6", 0},  // starts the editor: "-3" stays whole
      {NONE, '1', 0, 0, {"5", "6"}, false, "5|6", 0},  // starts the channel editor
      {NONE, '0', 0, 0, {"5", "6"}, false, "5|6", 0},
      {NONE, '7', 0, 0, {"5", "6"}, false, "5|6", 0},
      {NONE, WXK_UP, 1, 1, {"+", "+"}, false, "+|+", 1},
      // Ctrl without Shift: consumed, nothing changes, the cursor stays.
      {CTRL, ' ', 0, 2, {"1", "1"}, true, "1|1", 0},
      {CTRL, '+', 0, 0, {"5", "6"}, true, "5|6", 0},
      {CTRL, '1', 1, 1, {"-", "-"}, true, "-|-", 1},
      {CTRL, WXK_DOWN, 0, 1, {"-", "-"}, true, "-|-", 0},
  };
  for (const KeyCase& c : cases) {
    const int rows = static_cast<int>(c.before.size());
    TextGrid grid(rows, 4);
    for (int r = 0; r < rows; ++r) grid.Set(r, c.column, c.before[static_cast<size_t>(r)]);
    // CTRL_SHIFT sets both flags, and its case expects the same result as Shift alone: Shift takes
    // precedence over the rule that Ctrl swallows the key.
    const bool shift = c.mod == SHIFT || c.mod == CTRL_SHIFT;
    const bool ctrl = c.mod == CTRL || c.mod == CTRL_SHIFT;
    const SpreadKeyResult result = ApplySpreadKey(grid, c.key, shift, ctrl, c.row, c.column);
    const std::string where = "key " + std::to_string(c.key) + " mod " + std::to_string(c.mod) +
                              " at " + std::to_string(c.row) + "," + std::to_string(c.column);
    EXPECT_EQ(result.consumed, c.consumed) << where;
    EXPECT_EQ(grid.Column(c.column), c.after) << where;
    EXPECT_EQ(result.cursorRow, c.cursor) << where;
    // Holds for Shift+Tab too, which is left unconsumed in the table; only Tab without a modifier
    // asks for the OK button.
    EXPECT_FALSE(result.focusOk) << where;
    // The rows reported changed are exactly those whose text changed.
    std::vector<int> changed;
    // A row rewritten with the text it already had must not be reported. Numbering twelve cells of
    // "7" upwards leaves row 6 at "7", so the other eleven rows are expected, in ascending order.
    for (int r = 0; r < rows; ++r) {
      if (grid.GetText(r, c.column) != c.before[static_cast<size_t>(r)]) changed.push_back(r);
    }
    EXPECT_EQ(result.changedRows, changed) << where;
  }
}

TEST(SpreadKeys, TabGoesToOk) {
  TextGrid grid(3, 4);
  for (int column = 0; column < 4; ++column) {
    // The key acts alike from each of the four columns and leaves the cursor row alone.
    const SpreadKeyResult result = ApplySpreadKey(grid, WXK_TAB, false, false, 1, column);
    EXPECT_TRUE(result.consumed);
    EXPECT_TRUE(result.focusOk);
    EXPECT_EQ(result.cursorRow, 1);
  }
}

TEST(SpreadKeys, ReadOnlyCellsNeverChange) {
  // A grey row and a grey column keep their texts, whatever the keys.
  TextGrid grid(3, 4);
  for (int r = 0; r < 3; ++r) {
    grid.Set(r, 0, "9");
    grid.Set(r, 2, "1");
  }
  grid.Lock(2, 0);
  grid.Lock(2, 2);
  // Shift numbers the whole column, yet the locked last row keeps its "9" while the two rows above
  // become 1 and 2.
  ApplySpreadKey(grid, '+', true, false, 0, 0);
  EXPECT_EQ(grid.Column(0), "1|2|9");
  ApplySpreadKey(grid, ' ', true, false, 0, 2);
  EXPECT_EQ(grid.Column(2), "0|0|1");
  // Space on a locked cell changes nothing, and as row 2 is the last one the cursor has nowhere to
  // go.
  const SpreadKeyResult space = ApplySpreadKey(grid, ' ', false, false, 2, 2);
  EXPECT_TRUE(space.changedRows.empty());
  EXPECT_EQ(space.cursorRow, 2);
}

TEST(SpreadKeys, SelectionAvoidsReadOnlyCells) {
  TextGrid grid(2, 4);
  grid.Lock(0, 0);
  for (int c = 0; c < 4; ++c) grid.Lock(1, c);
  // A locked cell sends the selection to a free column of the same row, here from 0 to 1. If the
  // whole row is locked, the column that was asked for is kept.
  EXPECT_EQ(SpreadSelectionColumn(grid, 0, 0), 1);  // a click on a grey channel: polarity
  EXPECT_EQ(SpreadSelectionColumn(grid, 0, 3), 3);
  EXPECT_EQ(SpreadSelectionColumn(grid, 1, 2), 2);  // a fully grey row: the target
}

// Two answers are kept apart: number says whether the text reads as one whole number, taken
// whether that number also lies in the range 1 to 48. "99" is a number but not taken, "1x" is
// neither.
TEST(SpreadKeys, TypedChannelTextIsTakenOnlyAsOneWholeNumberInRange) {
  struct Case {
    const char* text;
    bool taken;
    bool number;
    long long value;  // when a number
  };
  // Blank text counts as the number 0 and so falls below the range, and spaces around a number are
  // ignored. The value must not be narrowed before the range check: 65537 cut to 16 bits would
  // become 1 and be accepted. Twenty nines do not fit a long long and count as no number.
  const Case cases[] = {
      {"48", true, true, 48},      {"1", true, true, 1},       {" 7 ", true, true, 7},
      {"+5", true, true, 5},       {"99", false, true, 99},    {"", false, true, 0},
      {"  ", false, true, 0},      {"0", false, true, 0},      {"-3", false, true, -3},
      {"65537", false, true, 65537}, {"x1", false, false, 0},  {"1x", false, false, 0},
      {" 12abc", false, false, 0}, {"2,5", false, false, 0},   {"2.5", false, false, 0},
      {"1e1", false, false, 0},    {"0x10", false, false, 0},  {"1 2", false, false, 0},
      {"99999999999999999999", false, false, 0}};
  for (const Case& c : cases) {
    const ChannelText judged = JudgeChannelText(c.text, 1, 48);
    EXPECT_EQ(judged.taken, c.taken) << '"' << c.text << '"';
    EXPECT_EQ(judged.number, c.number) << '"' << c.text << '"';
    // For text that is no number the table's 0 is only a filler, so the value is not compared.
    if (c.number) {
      EXPECT_EQ(judged.value, c.value) << '"' << c.text << '"';
    }
  }
}
