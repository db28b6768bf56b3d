// Keyboard rules of the receiver spread grids. Column 0 holds channel numbers, column 1 a
// polarity sign ("+" or "-"), columns from 2 on a flag ("1" or "0"). Space toggles, plus and
// minus set a sign, 1 and 0 a sign or a flag; with Shift the key acts on the whole column (in
// the channel column plus and minus number the rows up or down); Ctrl alone does nothing; Tab
// goes to the OK button. One table holds it all; the grid turns the result into a refresh.
#pragma once

#include <wx/string.h>

#include <vector>

#include "display/GridCells.h"

enum class SpreadKeyGroup { Space, Plus, Minus, One, Zero, Tab, Other };

// The key group of a key code: Space 32; '+', WXK_ADD, WXK_NUMPAD_ADD; '-', WXK_SUBTRACT,
// WXK_NUMPAD_SUBTRACT; '1', WXK_NUMPAD1; '0', WXK_NUMPAD0; Tab 9.
SpreadKeyGroup ClassifySpreadKey(int keyCode);

enum class SpreadKeyAction {
  PassOn,      // the grid handles the key as usual
  Nothing,     // consumed, no change
  ToggleSign,  // "+" unless the cell holds exactly "+", then "-"
  ToggleFlag,  // "1" unless the cell holds exactly "1", then "0"
  SetPlus,
  SetMinus,
  SetOne,
  SetZero,
  NumberUp,    // row i gets i + 1
  NumberDown,  // row i gets rows - i
  FocusOk,
};

// The table: what a key does by modifier, key group and column (0, 1, or 2 and higher), and
// whether the cursor then moves down one row (Space without modifiers).
struct SpreadKeyRule {
  SpreadKeyAction action;
  bool moveDown;
};
SpreadKeyRule LookUpSpreadKey(bool shift, bool ctrl, SpreadKeyGroup group, int column);

struct SpreadKeyResult {
  bool consumed = false;
  std::vector<int> changedRows;  // rows whose cell in the cursor column got a new text
  int cursorRow = -1;            // the cursor row afterwards
  bool focusOk = false;          // give the keyboard focus to the OK button
};

// Applies one key-down at the cursor (row, column). Only cells that are not read-only change;
// the cursor column is the one acted on. The cursor moves down as the grid's own move does: to
// the next row, staying on the last.
SpreadKeyResult ApplySpreadKey(GridCells& cells, int keyCode, bool shift, bool ctrl, int row,
                               int column);

// The cell the cursor takes when the operator or the program selects (row, column): a
// read-only target in a row with an editable cell gives that row's first editable cell; a row
// without one keeps the target.
int SpreadSelectionColumn(const GridCells& cells, int row, int column);

// A text typed into a channel cell, judged: taken only when it is one whole number (blanks
// around it allowed) from `minimum` to `maximum`. An empty text counts as the number 0; a text
// that is no whole number ("x1", "2,5", "1e1") is no number at all, never its leading digits.
struct ChannelText {
  bool taken = false;
  bool number = false;   // one whole number, whatever its range
  long long value = 0;   // that number
};
ChannelText JudgeChannelText(const wxString& text, int minimum, int maximum);
