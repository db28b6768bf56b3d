// The receiver rows of the layout geometry dialog's location grid: trace label, channel of the
// trace map, and the receiver's X, Y and Z. Row i stands for receiver i and trace-map item i; a
// row beyond either list is grey, read-only and never written.
#pragma once

#include <wx/string.h>

#include <array>
#include <vector>

#include "display/GridCells.h"
#include "display/ShownNumber.h"

class CableLayout;
class SeismicRecord;

class LayoutReceiverTable : public GridCells {
 public:
  enum {
    COLUMN_TRACE = 0,
    COLUMN_CHANNEL = 1,
    COLUMN_X = 2,
    COLUMN_Y = 3,
    COLUMN_Z = 4,
    COLUMN_COUNT = 5,
  };
  // Where the layout helper's X, Y, Z go.
  static constexpr int kFirstLocationColumn = COLUMN_X;
  // "Trace", "Channel", "X", "Y", "Z" (untranslated).
  static const char* ColumnLabel(int column);

  // The trace number of the first row: the record's selected position when there is a record
  // and it is not 0, else the highest stored trace number + 1.
  static unsigned FirstTraceNumber(const SeismicRecord* record, int highestStoredTrace);

  // `channelCount` rows (none when it is 0 or less) filled from the layout: "%u:" of the trace
  // number, "%i" of the trace-map channel, the receiver location's coordinates in their shortest
  // exact form (what the settings file holds).
  LayoutReceiverTable(const CableLayout& layout, unsigned firstTrace, int channelCount);

  int GetRowCount() const override { return static_cast<int>(rows_.size()); }
  int GetColumnCount() const override { return COLUMN_COUNT; }
  wxString GetText(int row, int column) const override;
  void SetText(int row, int column, const wxString& text) override;
  bool IsReadOnly(int row, int column) const override;
  // A row with a receiver and a trace-map item behind it.
  bool IsRowEditable(int row) const;

  // Read-back: the receiver location of every editable row; unchanged cells keep the full value.
  void Store(CableLayout& layout) const;

 private:
  struct Row {
    wxString label;
    wxString channel;
    std::array<ShownNumber, 3> xyz;
    bool editable = false;
  };
  std::vector<Row> rows_;
};
