// Receiver rows of the layout geometry grid.
#include "display/LayoutReceiverTable.h"

#include "records/CableLayout.h"
#include "records/SeismicRecord.h"
#include "records/TextCodec.h"

const char* LayoutReceiverTable::ColumnLabel(int column) {
  static const char* const kLabels[COLUMN_COUNT] = {"Trace", "Channel", "X", "Y", "Z"};
  return column >= 0 && column < COLUMN_COUNT ? kLabels[column] : "";
}

unsigned LayoutReceiverTable::FirstTraceNumber(const SeismicRecord* record,
                                               int highestStoredTrace) {
  if (record && record->SelectedPosition != 0)
    return static_cast<unsigned>(record->SelectedPosition);
  return static_cast<unsigned>(highestStoredTrace) + 1u;
}

LayoutReceiverTable::LayoutReceiverTable(const CableLayout& layout, unsigned firstTrace,
                                         int channelCount) {
  const size_t count = channelCount > 0 ? static_cast<size_t>(channelCount) : 0;
  rows_.resize(count);
  for (size_t i = 0; i < count; ++i) {
    Row& row = rows_[i];
    row.label = TextCodec::CFormat("%u:", firstTrace + static_cast<unsigned>(i));
    if (i < layout.TraceMap.size())
      row.channel = TextCodec::CFormat("%i", layout.TraceMap[i].channel);
    if (i < layout.Receivers.size()) {
      const Location& p = layout.Receivers[i];
      const double values[3] = {p.x, p.y, p.z};
      for (int k = 0; k < 3; ++k)
        row.xyz[k] = ShownNumber(values[k], TextCodec::FormatDouble(values[k]));
    }
    row.editable = i < layout.TraceMap.size() && i < layout.Receivers.size();
  }
}

wxString LayoutReceiverTable::GetText(int row, int column) const {
  if (!Contains(row, column)) return wxString();
  const Row& r = rows_[static_cast<size_t>(row)];
  switch (column) {
    case COLUMN_TRACE: return r.label;
    case COLUMN_CHANNEL: return r.channel;
    default: return r.xyz[column - COLUMN_X].Text();
  }
}

void LayoutReceiverTable::SetText(int row, int column, const wxString& text) {
  if (IsReadOnly(row, column)) return;
  rows_[static_cast<size_t>(row)].xyz[column - COLUMN_X].SetText(text);
}

bool LayoutReceiverTable::IsReadOnly(int row, int column) const {
  return !Contains(row, column) || column < COLUMN_X || !IsRowEditable(row);
}

bool LayoutReceiverTable::IsRowEditable(int row) const {
  return row >= 0 && row < GetRowCount() && rows_[static_cast<size_t>(row)].editable;
}

void LayoutReceiverTable::Store(CableLayout& layout) const {
  for (size_t i = 0; i < rows_.size() && i < layout.Receivers.size(); ++i) {
    const Row& row = rows_[i];
    if (!row.editable) continue;
    layout.Receivers[i] = Location(row.xyz[0].Value(), row.xyz[1].Value(), row.xyz[2].Value());
  }
}
