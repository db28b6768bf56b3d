// The receiver spread helper: the trace map seen as groups of channelsPerGroup traces, one row
// per whole group showing its first and last channel. The first four groups can be marked for
// reversal (keys 1 to 4); OK reverses every marked group in the list: item j of a group takes
// the channel that item g - 1 - j held. "&Default" numbers the whole list 1, 2, 3, ... at once.
// The grid cells only display (all read-only); the list is changed in place.
#pragma once

#include <wx/string.h>

#include <array>
#include <vector>

#include "display/GridCells.h"
#include "records/TraceMapItem.h"

class SpreadGroups : public GridCells {
 public:
  static constexpr int kMarkableGroups = 4;

  // `list` is the caller's and must outlive this object. The group count is fixed here: the
  // list's length divided by channelsPerGroup (items after the last whole group are in none).
  SpreadGroups(std::vector<TraceMapItem>* list, int channelsPerGroup);

  int GroupCount() const { return groups_; }
  int ChannelsPerGroup() const { return perGroup_; }
  // The first and last trace of a group, counted from 1, for the row label.
  int FirstTrace(int group) const { return group * perGroup_ + 1; }
  int LastTrace(int group) const { return group * perGroup_ + perGroup_; }
  bool IsMarked(int group) const;

  // Keys 1 to 4 (group 0 to 3): flips the mark. True when a shown row changed.
  bool ToggleMark(int group);
  // "&Default": every item's channel becomes its position counted from 1.
  void NumberAll();
  // OK: reverses the channels inside every marked group.
  void ReverseMarked();

  // Rows: groups; column 0 the first item's channel, column 1 the last item's, swapped for a
  // marked group (what OK will make of them). Every cell is read-only.
  int GetRowCount() const override { return groups_; }
  int GetColumnCount() const override { return 2; }
  wxString GetText(int row, int column) const override;
  void SetText(int, int, const wxString&) override {}
  bool IsReadOnly(int, int) const override { return true; }

 private:
  std::vector<TraceMapItem>* list_;
  int perGroup_;
  int groups_;
  std::array<bool, kMarkableGroups> marks_{};
};
