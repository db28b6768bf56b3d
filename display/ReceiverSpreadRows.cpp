// Rows of the receiver spread dialog: fill, defaults and the checked write-back.
#include "display/ReceiverSpreadRows.h"

#include <wx/log.h>

#include <algorithm>

#include "display/NumberText.h"
#include "display/SpreadKeys.h"
#include "records/CableLayout.h"
#include "records/TextCodec.h"
#include "records/Trace.h"
#include "records/TraceArray.h"

namespace {

// Turns trace maps into a grid of cell texts and back. The constructors settle the source, and
// list_ then points at the caller's list or at ownCopy_. Fill derives the texts and editable_ from
// it, SetText changes texts only, and WriteBack stores them once WrittenChannels has accepted each
// channel. ApplyDefault does not wait for that: it changes the list or the traces at once and
// fills again. In trace-map mode a row has two traces, one it shows and one it is written to,
// found by two separate anchors. The cursor variables here belong to no instance, so the position
// carries over from one dialog to the next.
int rememberedRow = 0;
int rememberedColumn = 0;

// Channel, stack and on as they are; a negative polarity -1, any other +1.
TraceMapItem Normalised(const TraceMapItem& item) {
  TraceMapItem copy = item;
  copy.polarity = item.polarity < 0 ? -1 : 1;
  return copy;
}

// The default channel of the one row of a trace-map dialog: the reference-channel position of
// the instrument's size (13, 25, 37 or 49).
int SingleRowBaseChannel(int channelCount) {
  // The limits lie just below 24, 36 and 48: 23 channels give 13, 24 give 25, and 48 or more give
  // 49.
  if (channelCount <= 23) return 13;
  if (channelCount <= 35) return 25;
  if (channelCount <= 47) return 37;
  return 49;
}

}  // namespace

const char* ReceiverSpreadRows::ColumnLabel(int column) {
  static const char* const kLabels[COLUMN_COUNT] = {"Channel", "Polarity", "Stack", "Trace"};
  return column >= 0 && column < COLUMN_COUNT ? kLabels[column] : "";
}

ReceiverSpreadRows::ReceiverSpreadRows(CableLayout* layout, std::vector<TraceMapItem>* list,
                                       const Setup& setup)
    : layout_(layout), traces_(nullptr), list_(list ? list : &ownCopy_), setup_(setup),
      mask_(setup.columnMask) {
  // traceMapMode_ is still false at this point, so the first fill shows list items; after
  // SetTraceMapMode the rows follow the new mode only with another Fill.
  Fill();
}

ReceiverSpreadRows::ReceiverSpreadRows(CableLayout* layout, TraceArray* traces,
                                       const Setup& setup)
    : layout_(layout), traces_(traces), list_(&ownCopy_), setup_(setup),
      mask_(setup.columnMask) {
  if (traces_) {
    for (unsigned i = 0; i < traces_->GetCount(); ++i)
      ownCopy_.push_back(Normalised(traces_->Item(i)->MapItem));
  }
  Fill();
}

ReceiverSpreadRows::ReceiverSpreadRows(CableLayout* layout, TraceArray* traces,
                                       std::vector<TraceMapItem>* list, const Setup& setup)
    : layout_(layout), traces_(traces), list_(list ? list : &ownCopy_), setup_(setup),
      mask_(setup.columnMask) {
  if (traces_) {
    // Cuts or extends the caller's list to the trace count, so that one index means the same trace
    // in both.
    list_->resize(traces_->GetCount());
    for (unsigned i = 0; i < traces_->GetCount(); ++i)
      (*list_)[i] = Normalised(traces_->Item(i)->MapItem);
  }
  Fill();
}

int ReceiverSpreadRows::RowTraceNumber(int row) const {
  // With selected position 5 the rows are 5, 6, 7; with none selected and 12 as the highest stored
  // trace they are 13, 14, 15.
  return setup_.selectedPosition > 0 ? setup_.selectedPosition + row
                                     : setup_.highestStoredTrace + 1 + row;
}

bool ReceiverSpreadRows::IsColumnEditable(int column) const {
  static const int kBits[COLUMN_COUNT] = {kMaskChannel, kMaskPolarity, kMaskStack, kMaskOn};
  return column >= 0 && column < COLUMN_COUNT && (mask_ & kBits[column]) != 0;
}

bool ReceiverSpreadRows::IsRowEditable(int row) const {
  return row >= 0 && row < GetRowCount() && editable_[static_cast<size_t>(row)];
}

Trace* ReceiverSpreadRows::TraceAt(int index) const {
  return traces_ && index >= 0 ? traces_->Item(static_cast<unsigned>(index)) : nullptr;
}

int ReceiverSpreadRows::ShowAnchor() const {
  if (!traces_) return -1;
  const int number = RowTraceNumber(0);
  for (unsigned i = 0; i < traces_->GetCount(); ++i) {
    // Only the first row is looked up by number; the rows after it take the following indices,
    // whatever numbers those traces have.
    if (static_cast<int>(traces_->Item(i)->Number) == number) return static_cast<int>(i);
  }
  return -1;
}

int ReceiverSpreadRows::WriteAnchor() const {
  // An anchor of 0 makes row and trace index equal outside trace-map mode.
  if (!traces_ || !traceMapMode_) return 0;
  for (unsigned i = 0; i < traces_->GetCount(); ++i) {
    if (traces_->Item(i)->MapItem.stack) return static_cast<int>(i);
  }
  return 0;
}

bool ReceiverSpreadRows::RowHasTarget(int row, int showAnchor, int writeAnchor) const {
  if (row < 0 || static_cast<size_t>(row) >= list_->size()) return false;
  if (!traces_) return !traceMapMode_;
  if (!traceMapMode_) return TraceAt(row) != nullptr;
  // Both traces must exist. With 8 traces, show anchor 3 and write anchor 6, rows 0 and 1 are
  // written to traces 6 and 7, while row 2 would need index 8 and stays grey although it could be
  // shown.
  return TraceAt(std::max(showAnchor, 0) + row) != nullptr &&
         TraceAt(writeAnchor + row) != nullptr;
}

void ReceiverSpreadRows::Fill() {
  const size_t rows = setup_.rows > 0 ? static_cast<size_t>(setup_.rows) : 0;
  // Starts from empty, read-only rows, so texts not yet written back are lost and a row skipped
  // below stays grey.
  cells_.assign(rows, {});
  editable_.assign(rows, false);
  const int show = ShowAnchor();
  const int write = WriteAnchor();
  for (size_t i = 0; i < rows; ++i) {
    const int row = static_cast<int>(i);
    if (!RowHasTarget(row, show, write)) continue;
    editable_[i] = true;
    const TraceMapItem item =
        traceMapMode_ ? TraceAt(std::max(show, 0) + row)->MapItem : (*list_)[i];
    std::array<wxString, COLUMN_COUNT>& cells = cells_[i];
    cells[COLUMN_CHANNEL] = TextCodec::CFormat("%d", item.channel >= 1 ? item.channel : row + 1);
    cells[COLUMN_POLARITY] = item.polarity >= 1 ? "+" : "-";
    cells[COLUMN_STACK] = item.stack ? "1" : "0";
    cells[COLUMN_ON] = item.on ? "1" : "0";
  }
}

void ReceiverSpreadRows::ApplyDefault() {
  if (traceMapMode_) {
    const int show = ShowAnchor();
    // Fill falls back to the first trace when no trace has the first row's number; the default
    // changes nothing in that case.
    if (show >= 0) {
      const int base = setup_.rows == 1 ? SingleRowBaseChannel(setup_.channelCount) : 1;
      for (int row = 0; row < setup_.rows; ++row) {
        Trace* trace = TraceAt(show + row);
        if (!trace) break;
        // Set in the trace itself, ahead of any WriteBack, because Fill takes its texts from the
        // traces in this mode.
        trace->MapItem = TraceMapItem(base + row, 1, true, true);
      }
    }
  } else {
    // Runs over the whole list, including items beyond the rows shown.
    for (size_t p = 0; p < list_->size(); ++p) {
      TraceMapItem& item = (*list_)[p];
      if (mask_ & kMaskChannel) item.channel = static_cast<int>(p + 1);
      if (mask_ & kMaskPolarity) item.polarity = 1;
      if (mask_ & kMaskStack) item.stack = item.on = true;
    }
  }
  Fill();
}

void ReceiverSpreadRows::PrepareHelper() {
  if (!traceMapMode_) return;
  for (int row = 0; row < GetRowCount(); ++row) {
    // editable_ dates from the last Fill and EditedList hands the list out, so the list's length
    // is tested again.
    if (!IsRowEditable(row) || static_cast<size_t>(row) >= list_->size()) continue;
    (*list_)[static_cast<size_t>(row)].channel =
        ReadLeadingInt(cells_[static_cast<size_t>(row)][COLUMN_CHANNEL]);
  }
}

void ReceiverSpreadRows::TakeHelperResult() {
  if (!traceMapMode_) {
    // The helper worked on the list that the cells come from, so a complete fill shows its result.
    Fill();
    return;
  }
  // The shown traces' maps are only written by the write-back: the cells carry the result.
  for (int row = 0; row < GetRowCount(); ++row) {
    if (!IsRowEditable(row) || static_cast<size_t>(row) >= list_->size()) continue;
    const int channel = (*list_)[static_cast<size_t>(row)].channel;
    cells_[static_cast<size_t>(row)][COLUMN_CHANNEL] =
        TextCodec::CFormat("%d", channel >= 1 ? channel : row + 1);
  }
}

std::vector<std::pair<int, int>> ReceiverSpreadRows::WrittenChannels(int* refusedRow,
                                                                     bool log) const {
  const int show = ShowAnchor();
  const int write = WriteAnchor();
  std::vector<std::pair<int, int>> rows;
  for (int row = 0; row < GetRowCount(); ++row) {
    if (!IsRowEditable(row) || !RowHasTarget(row, show, write)) continue;
    const wxString& text = cells_[static_cast<size_t>(row)][COLUMN_CHANNEL];
    const ChannelText channel = JudgeChannelText(text, 1, setup_.channelCount);
    // Logged before the verdict, so a refused row also appears, with whatever number its text
    // begins with.
    if (log) wxLogMessage("Save channel: %i to trace %i", ReadLeadingInt(text), row);
    if (!channel.taken) {
      if (refusedRow) *refusedRow = row;
      return {};
    }
    rows.emplace_back(row, static_cast<int>(channel.value));
  }
  // An empty result can also mean that no row is editable; -1 here tells that case from a refusal.
  if (refusedRow) *refusedRow = -1;
  return rows;
}

std::optional<std::pair<int, int>> ReceiverSpreadRows::SharedChannel() const {
  int refused = -1;
  const std::vector<std::pair<int, int>> rows = WrittenChannels(&refused, false);
  for (size_t a = 0; a < rows.size(); ++a) {
    for (size_t b = a + 1; b < rows.size(); ++b) {
      // Channels 4, 7, 7, 4 give rows 0 and 3, since the earliest row that shares its channel
      // decides. After a refusal rows is empty and the search finds nothing.
      if (rows[a].second == rows[b].second) return std::make_pair(rows[a].first, rows[b].first);
    }
  }
  return std::nullopt;
}

bool ReceiverSpreadRows::WriteBack(int cursorRow, int cursorColumn, int* refusedRow) {
  // Fetched before the first row is stored: the loop changes the stack flags that WriteAnchor
  // searches, so asking again midway could move the remaining rows to other traces.
  const int write = WriteAnchor();
  int refused = -1;
  // The rows written, in order, with their channels.
  const std::vector<std::pair<int, int>> rows = WrittenChannels(&refused, true);
  if (refused >= 0) {
    if (refusedRow) *refusedRow = refused;
    return false;
  }
  for (const auto& [row, channel] : rows) {
    const std::array<wxString, COLUMN_COUNT>& cells = cells_[static_cast<size_t>(row)];
    TraceMapItem& item = (*list_)[static_cast<size_t>(row)];
    item.channel = channel;
    item.polarity = cells[COLUMN_POLARITY] == "+" ? 1 : -1;
    item.stack = ReadLeadingInt(cells[COLUMN_STACK]) != 0;
    item.on = ReadLeadingInt(cells[COLUMN_ON]) != 0;
    // The list item goes by row, the trace by anchor plus row: with anchor 6, row 1 goes to list
    // item 1 and trace 7. Without traces only the list is written.
    if (Trace* trace = TraceAt(write + row)) trace->MapItem = Normalised(item);
  }
  if (cursorRow >= 0 && cursorColumn >= 0) SetRememberedCursor(cursorRow, cursorColumn);
  if (layout_ && !rows.empty()) {
    // First and last follow row order, not size: channels running from 24 down to 1 give a window
    // from 24 to 1.
    layout_->RollAlongFirst = rows.front().second;
    layout_->RollAlongLast = rows.back().second;
  }
  return true;
}

std::optional<std::pair<int, int>> ReceiverSpreadRows::RestoreCursor(int rows) {
  // Without rows the upper bound below would be -1, under the lower bound 0, which std::clamp does
  // not allow.
  if (rows <= 0) return std::nullopt;
  rememberedRow = std::clamp(rememberedRow, 0, rows - 1);
  rememberedColumn = std::clamp(rememberedColumn, 0, COLUMN_COUNT - 1);
  return std::make_pair(rememberedRow, rememberedColumn);
}

std::pair<int, int> ReceiverSpreadRows::RememberedCursor() {
  return {rememberedRow, rememberedColumn};
}

void ReceiverSpreadRows::SetRememberedCursor(int row, int column) {
  rememberedRow = row;
  rememberedColumn = column;
}

wxString ReceiverSpreadRows::GetText(int row, int column) const {
  if (!Contains(row, column)) return wxString();
  return cells_[static_cast<size_t>(row)][static_cast<size_t>(column)];
}

void ReceiverSpreadRows::SetText(int row, int column, const wxString& text) {
  // Editable cells take any text; a bad channel is noticed only when WrittenChannels reads it.
  if (IsReadOnly(row, column)) return;
  cells_[static_cast<size_t>(row)][static_cast<size_t>(column)] = text;
}

bool ReceiverSpreadRows::IsReadOnly(int row, int column) const {
  return !Contains(row, column) || !IsRowEditable(row) || !IsColumnEditable(column);
}
