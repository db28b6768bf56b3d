// The receiver rows of the layout geometry dialog's location grid: trace label, channel, and the
// X, Y and Z of the receiver the record places that trace at. Each row edits the station the
// record will use:
//   by trace    (every survey but roll-along) row i is trace i: trace-map item i's channel and
//               receiver i, where the record places its trace i;
//   by channel  (roll-along) row i is channel i + 1 and its station, receiver i, where every
//               roll places the trace that records that channel; the trace column names the
//               trace recording it in the window as it stands (empty when none does). The rows
//               cover every geophone channel, whatever position the window has rolled to.
// A row beyond the lists behind it is grey, read-only and never written.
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

  enum class Rows { ByTrace, ByChannel };
  // How the dialog's rows stand for the layout's survey: by channel for a roll-along.
  static Rows RowsOf(const CableLayout& layout);
  // How many rows the dialog shows: a roll-along every geophone channel; with an acquisition
  // record the traces a shot records (NrOfActiveTraces); else every channel.
  static int RowCountOf(const CableLayout& layout, bool acquisitionRecord);

  // `rowCount` rows (none when it is 0 or less) filled from the layout: "%u:" of the trace
  // number, "%i" of the channel, the receiver location's coordinates in their shortest exact
  // form (what the settings file holds). The trace numbers count from `firstTrace`.
  LayoutReceiverTable(const CableLayout& layout, unsigned firstTrace, int rowCount,
                      Rows rows = Rows::ByTrace);

  int GetRowCount() const override { return static_cast<int>(rows_.size()); }
  int GetColumnCount() const override { return COLUMN_COUNT; }
  wxString GetText(int row, int column) const override;
  void SetText(int row, int column, const wxString& text) override;
  bool IsReadOnly(int row, int column) const override;
  // A row with the receiver (and, by trace, the trace-map item) behind it.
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
