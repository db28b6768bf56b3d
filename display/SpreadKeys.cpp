// The receiver spread grids' key table and its application.
#include "display/SpreadKeys.h"

#include <wx/defs.h>

#include "display/NumberText.h"
#include "records/TextCodec.h"

static_assert(WXK_ADD == 335 && WXK_NUMPAD_ADD == 388 && WXK_SUBTRACT == 337 &&
                  WXK_NUMPAD_SUBTRACT == 390 && WXK_NUMPAD1 == 325 && WXK_NUMPAD0 == 324,
              "the spread keys are the toolkit's key codes");

namespace {

using A = SpreadKeyAction;

enum ColumnKind { kChannel = 0, kSign = 1, kFlag = 2 };

// One line per key group: the action in the channel, sign and flag columns.
struct GroupRow {
  SpreadKeyGroup group;
  A channel, sign, flag;
};

// Shift held, with or without Ctrl: the whole column. Every other key with Shift passes on.
const GroupRow kShiftTable[] = {
    {SpreadKeyGroup::Space, A::Nothing, A::ToggleSign, A::ToggleFlag},
    {SpreadKeyGroup::Plus, A::NumberUp, A::SetPlus, A::Nothing},
    {SpreadKeyGroup::Minus, A::NumberDown, A::SetMinus, A::Nothing},
    {SpreadKeyGroup::One, A::Nothing, A::SetPlus, A::SetOne},
    {SpreadKeyGroup::Zero, A::Nothing, A::SetMinus, A::SetZero},
};

// No modifier: the cursor cell. Every other key passes on.
const GroupRow kPlainTable[] = {
    {SpreadKeyGroup::Tab, A::FocusOk, A::FocusOk, A::FocusOk},
    {SpreadKeyGroup::Space, A::Nothing, A::ToggleSign, A::ToggleFlag},
    {SpreadKeyGroup::Plus, A::Nothing, A::SetPlus, A::Nothing},
    // In the channel column minus starts the editor like a digit, so that a typed "-3" reaches
    // the range check whole instead of arriving as "3".
    {SpreadKeyGroup::Minus, A::PassOn, A::SetMinus, A::Nothing},
    {SpreadKeyGroup::One, A::PassOn, A::SetPlus, A::SetOne},
    {SpreadKeyGroup::Zero, A::PassOn, A::SetMinus, A::SetZero},
};

template <size_t N>
A Find(const GroupRow (&table)[N], SpreadKeyGroup group, int column) {
  for (const GroupRow& row : table) {
    if (row.group != group) continue;
    const int kind = column <= 0 ? kChannel : column == 1 ? kSign : kFlag;
    return kind == kChannel ? row.channel : kind == kSign ? row.sign : row.flag;
  }
  return A::PassOn;
}

// The new text of a cell, or nothing when the action leaves it.
bool NewText(A action, const wxString& old, int row, int rows, wxString* text) {
  switch (action) {
    case A::ToggleSign: *text = old == "+" ? "-" : "+"; return true;
    case A::ToggleFlag: *text = old == "1" ? "0" : "1"; return true;
    case A::SetPlus: *text = "+"; return true;
    case A::SetMinus: *text = "-"; return true;
    case A::SetOne: *text = "1"; return true;
    case A::SetZero: *text = "0"; return true;
    case A::NumberUp: *text = TextCodec::CFormat("%d", row + 1); return true;
    case A::NumberDown: *text = TextCodec::CFormat("%d", rows - row); return true;
    default: return false;
  }
}

// Writes the action's text into one cell; true when the text changed.
bool Apply(GridCells& cells, A action, int row, int column) {
  if (cells.IsReadOnly(row, column)) return false;
  wxString text;
  const wxString old = cells.GetText(row, column);
  if (!NewText(action, old, row, cells.GetRowCount(), &text) || text == old) return false;
  cells.SetText(row, column, text);
  return true;
}

}  // namespace

SpreadKeyGroup ClassifySpreadKey(int keyCode) {
  switch (keyCode) {
    case WXK_SPACE: return SpreadKeyGroup::Space;
    case '+': case WXK_ADD: case WXK_NUMPAD_ADD: return SpreadKeyGroup::Plus;
    case '-': case WXK_SUBTRACT: case WXK_NUMPAD_SUBTRACT: return SpreadKeyGroup::Minus;
    case '1': case WXK_NUMPAD1: return SpreadKeyGroup::One;
    case '0': case WXK_NUMPAD0: return SpreadKeyGroup::Zero;
    case WXK_TAB: return SpreadKeyGroup::Tab;
    default: return SpreadKeyGroup::Other;
  }
}

SpreadKeyRule LookUpSpreadKey(bool shift, bool ctrl, SpreadKeyGroup group, int column) {
  if (shift) return {Find(kShiftTable, group, column), false};
  if (ctrl) return {A::Nothing, false};
  return {Find(kPlainTable, group, column), group == SpreadKeyGroup::Space};
}

SpreadKeyResult ApplySpreadKey(GridCells& cells, int keyCode, bool shift, bool ctrl, int row,
                               int column) {
  SpreadKeyResult result;
  result.cursorRow = row;
  const SpreadKeyRule rule = LookUpSpreadKey(shift, ctrl, ClassifySpreadKey(keyCode), column);
  if (rule.action == A::PassOn) return result;
  result.consumed = true;
  if (rule.action == A::FocusOk) {
    result.focusOk = true;
    return result;
  }
  const int rows = cells.GetRowCount();
  if (column >= 0 && column < cells.GetColumnCount()) {
    if (shift) {
      for (int r = 0; r < rows; ++r) {
        if (Apply(cells, rule.action, r, column)) result.changedRows.push_back(r);
      }
    } else if (row >= 0 && row < rows && Apply(cells, rule.action, row, column)) {
      result.changedRows.push_back(row);
    }
  }
  if (rule.moveDown && row + 1 < rows) result.cursorRow = row + 1;
  return result;
}

int SpreadSelectionColumn(const GridCells& cells, int row, int column) {
  if (!cells.IsReadOnly(row, column)) return column;
  for (int c = 0; c < cells.GetColumnCount(); ++c) {
    if (!cells.IsReadOnly(row, c)) return c;
  }
  return column;
}

ChannelText JudgeChannelText(const wxString& text, int minimum, int maximum) {
  ChannelText judged;
  wxString trimmed = text;
  trimmed.Trim(true).Trim(false);
  if (trimmed.empty()) {
    judged.number = true;
  } else {
    judged.number = ReadTypedInt(trimmed, &judged.value);
  }
  judged.taken = judged.number && judged.value >= minimum && judged.value <= maximum;
  return judged;
}
