// Receiver rows of the layout geometry grid.
#include "display/LayoutReceiverTable.h"

#include <algorithm>

#include "records/CableLayout.h"
#include "records/SeismicRecord.h"
#include "records/SystemConfig.h"
#include "records/TextCodec.h"

const char* LayoutReceiverTable::ColumnLabel(int column) {
  static const char* const kLabels[COLUMN_COUNT] = {"Trace", "Channel", "X", "Y", "Z"};
  return column >= 0 && column < COLUMN_COUNT ? kLabels[column] : "";
}

// A selected position of 0 counts as no selection, as a null record does. Numbering then continues
// after the stored traces: with 41 as the highest, the first row is 42.
unsigned LayoutReceiverTable::FirstTraceNumber(const SeismicRecord* record,
                                               int highestStoredTrace) {
  if (record && record->SelectedPosition != 0)
    return static_cast<unsigned>(record->SelectedPosition);
  return static_cast<unsigned>(highestStoredTrace) + 1u;
}

LayoutReceiverTable::Rows LayoutReceiverTable::RowsOf(const CableLayout& layout) {
  return layout.MeasureMode == MEASURE_ROLL_ALONG ? Rows::ByChannel : Rows::ByTrace;
}

int LayoutReceiverTable::RowCountOf(const CableLayout& layout, bool acquisitionRecord) {
  const SystemConfig* system = SystemConfig::GetInstance();
  if (RowsOf(layout) == Rows::ByChannel) {
    // By channel, no row goes beyond the layout's receivers, and a negative channel count gives an
    // empty grid. The by-trace count below has no such limit; rows without a receiver are made
    // read-only by the constructor.
    return std::clamp(system->GetGeophoneChannels(), 0, static_cast<int>(layout.Receivers.size()));
  }
  return acquisitionRecord ? static_cast<int>(layout.NrOfActiveTraces) : system->NumberOfChannels;
}

LayoutReceiverTable::LayoutReceiverTable(const CableLayout& layout, unsigned firstTrace,
                                         int rowCount, Rows rows) {
  // A negative count must become 0 before the cast, which would otherwise turn it into a huge
  // size.
  const size_t count = rowCount > 0 ? static_cast<size_t>(rowCount) : 0;
  rows_.resize(count);
  // Only active traces are searched for a channel, and never past the end of the trace map.
  const size_t traces = std::min<size_t>(layout.TraceMap.size(), layout.NrOfActiveTraces);
  for (size_t i = 0; i < count; ++i) {
    Row& row = rows_[i];
    if (rows == Rows::ByChannel) {
      const int channel = static_cast<int>(i + 1);
      row.channel = TextCodec::CFormat("%d", channel);
      for (size_t j = 0; j < traces; ++j) {
        // Channels count from 1, and the first trace recording the channel names the row. With
        // firstTrace 101 and channel 3 at index 4 the label is "105:"; a channel without a trace
        // keeps an empty label.
        if (layout.TraceMap[j].channel != channel) continue;
        row.label = TextCodec::CFormat("%u:", firstTrace + static_cast<unsigned>(j));
        break;
      }
    } else {
      row.label = TextCodec::CFormat("%u:", firstTrace + static_cast<unsigned>(i));
      if (i < layout.TraceMap.size())
        row.channel = TextCodec::CFormat("%i", layout.TraceMap[i].channel);
    }
    if (i < layout.Receivers.size()) {
      const Location& p = layout.Receivers[i];
      const double values[3] = {p.x, p.y, p.z};
      for (int k = 0; k < 3; ++k)
        row.xyz[k] = ShownNumber(values[k], TextCodec::FormatDouble(values[k]));
    }
    // A row can be edited only if it has a receiver to store into; by trace it also needs an entry
    // in the trace map.
    row.editable = i < layout.Receivers.size() &&
                   (rows == Rows::ByChannel || i < layout.TraceMap.size());
  }
}

wxString LayoutReceiverTable::GetText(int row, int column) const {
  if (!Contains(row, column)) return wxString();
  const Row& r = rows_[static_cast<size_t>(row)];
  switch (column) {
    case COLUMN_TRACE: return r.label;
    case COLUMN_CHANNEL: return r.channel;
    // Contains has limited the column, so only X, Y and Z arrive here and the index is 0 to 2.
    default: return r.xyz[column - COLUMN_X].Text();
  }
}

void LayoutReceiverTable::SetText(int row, int column, const wxString& text) {
  // This test also covers the bounds and the Trace and Channel columns, so the indexing below
  // needs no check of its own.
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
  // The row index is the receiver index in both row modes. The layout's size is tested again
  // because this layout may hold fewer receivers than the one the rows were built from.
  for (size_t i = 0; i < rows_.size() && i < layout.Receivers.size(); ++i) {
    const Row& row = rows_[i];
    if (!row.editable) continue;
    layout.Receivers[i] = Location(row.xyz[0].Value(), row.xyz[1].Value(), row.xyz[2].Value());
  }
}
