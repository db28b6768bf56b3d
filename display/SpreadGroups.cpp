// Trace groups of the receiver spread helper.
#include "display/SpreadGroups.h"

#include <algorithm>

#include "records/TextCodec.h"

// Groups are cut from the list's length once, here; the marks, the shown rows and the reversal all
// work on that count. A size of zero or less becomes 1 so that the division holds, and a null list
// gives no groups. Ten items in groups of 4 make 2 groups; items 8 and 9 belong to none.
SpreadGroups::SpreadGroups(std::vector<TraceMapItem>* list, int channelsPerGroup)
    : list_(list), perGroup_(channelsPerGroup > 0 ? channelsPerGroup : 1) {
  const size_t length = list_ ? list_->size() : 0;
  groups_ = static_cast<int>(length / static_cast<size_t>(perGroup_));
}

bool SpreadGroups::IsMarked(int group) const {
  return group >= 0 && group < kMarkableGroups && marks_[static_cast<size_t>(group)];
}

// The mark flips even for a group past the last row; the result is then false because no shown row
// changes.
bool SpreadGroups::ToggleMark(int group) {
  if (group < 0 || group >= kMarkableGroups) return false;
  marks_[static_cast<size_t>(group)] = !marks_[static_cast<size_t>(group)];
  return group < groups_;
}

void SpreadGroups::NumberAll() {
  if (!list_) return;
  for (size_t p = 0; p < list_->size(); ++p) (*list_)[p].channel = static_cast<int>(p + 1);
}

// Only the channels move; the items keep their places and other fields. The marks stay set, so a
// second call puts the old order back.
void SpreadGroups::ReverseMarked() {
  if (!list_) return;
  for (int group = 0; group < groups_ && group < kMarkableGroups; ++group) {
    if (!IsMarked(group)) continue;
    const size_t first = static_cast<size_t>(group) * static_cast<size_t>(perGroup_);
    const size_t last = first + static_cast<size_t>(perGroup_) - 1;
    // The group count dates from construction, so a list shortened since then is caught here.
    if (last >= list_->size()) break;
    // Group 1 of size 4 swaps items 4 and 7, then 5 and 6; the middle item of an odd size stays.
    for (size_t a = first, b = last; a < b; ++a, --b)
      std::swap((*list_)[a].channel, (*list_)[b].channel);
  }
}

wxString SpreadGroups::GetText(int row, int column) const {
  if (!Contains(row, column) || !list_) return wxString();
  const size_t first = static_cast<size_t>(row) * static_cast<size_t>(perGroup_);
  const size_t last = first + static_cast<size_t>(perGroup_) - 1;
  if (last >= list_->size()) return wxString();
  const bool swapped = IsMarked(row);
  // Column 0 of an unmarked row takes the first item; a mark inverts the choice for both columns.
  const size_t item = (column == 0) != swapped ? first : last;
  return TextCodec::CFormat("%d", (*list_)[item].channel);
}
