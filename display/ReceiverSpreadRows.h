// The rows of the receiver spread dialog: per trace its channel, polarity, stack and on flag,
// edited as cell texts and written back into a list of trace-map items (and the record's traces)
// only after every row has been checked. Three forms:
//   spread       the layout's trace map in place, no traces;
//   record       a copy of a record's trace maps, written back into its traces;
//   acquisition  the layout's trace map, first made a copy of the acquisition record's trace
//                maps; in trace-map mode (a project record) the rows stand for the traces the
//                next shot fills.
// A row without a list item, or without the trace it stands for, is grey, read-only, never
// written and left out of the roll-along window.
#pragma once

#include <wx/string.h>

#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "display/GridCells.h"
#include "records/TraceMapItem.h"

class CableLayout;
class Trace;
class TraceArray;

class ReceiverSpreadRows : public GridCells {
 public:
  enum {
    COLUMN_CHANNEL = 0,
    COLUMN_POLARITY = 1,
    COLUMN_STACK = 2,
    COLUMN_ON = 3,
    COLUMN_COUNT = 4,
  };
  // Column mask bits: a clear bit makes the column grey and read-only.
  static constexpr int kMaskChannel = 8;  // also enables "&Default"
  static constexpr int kMaskPolarity = 4;
  static constexpr int kMaskStack = 2;
  static constexpr int kMaskOn = 1;
  // "Channel", "Polarity", "Stack", "Trace" (untranslated).
  static const char* ColumnLabel(int column);

  struct Setup {
    int rows = 0;
    int highestStoredTrace = 0;  // the trace list's highest trace-file number
    int columnMask = 15;
    int selectedPosition = 0;    // the record's selected position, 0 when none
    int channelCount = 0;        // NumberOfChannels: the valid channels are 1 to this
  };

  // Spread form: `list` (the layout's trace map) edited in place.
  ReceiverSpreadRows(CableLayout* layout, std::vector<TraceMapItem>* list, const Setup& setup);
  // Record form: a copy of the traces' maps, written back into the traces.
  ReceiverSpreadRows(CableLayout* layout, TraceArray* traces, const Setup& setup);
  // Acquisition form: `list` becomes as long as the trace list and a copy of its traces' maps
  // at once (stays so whatever the dialog's result).
  ReceiverSpreadRows(CableLayout* layout, TraceArray* traces, std::vector<TraceMapItem>* list,
                     const Setup& setup);

  // Trace-map mode: the rows show the traces numbered from the selected position (or the
  // highest stored trace + 1) and are written into the traces from the first stacked one.
  void SetTraceMapMode(bool on) { traceMapMode_ = on; }
  bool IsTraceMapMode() const { return traceMapMode_; }

  // The list behind the rows, for the group-reversal helper.
  std::vector<TraceMapItem>* EditedList() { return list_; }
  // The helper renumbers channels: it is refused where the channel column is read-only.
  bool IsHelperAllowed() const { return IsColumnEditable(COLUMN_CHANNEL); }
  // Before the helper: in trace-map mode each shown row's channel goes into its list item, so
  // the helper reverses the channels the rows show. Without effect otherwise.
  void PrepareHelper();
  // After the helper: the rows show the list's channels (trace-map mode: only the channel cells
  // change; otherwise the fill).
  void TakeHelperResult();

  // The row label's trace number: selected position + row, else highest stored + 1 + row.
  int RowTraceNumber(int row) const;
  bool IsColumnEditable(int column) const;
  // What the rows were built on.
  const Setup& GetSetup() const { return setup_; }
  TraceArray* GetTraces() const { return traces_; }
  const std::vector<TraceMapItem>* GetList() const { return list_; }
  bool IsDefaultEnabled() const { return (mask_ & kMaskChannel) != 0; }
  bool IsRowEditable(int row) const;

  // The fill: every cell from the list or the traces. A channel below 1 shows the row number.
  void Fill();
  // "&Default", then the fill. Trace-map mode: the shown traces get channels base + row (base 1;
  // with one row 13, 25, 37 or 49 by the channel count), polarity +1, stack and on. Otherwise
  // every item of the list, by mask: channel = position, polarity +1, stack and on.
  void ApplyDefault();
  // The read-back (OK, and after the helper). Logs "Save channel: %i to trace %i" row by row and
  // checks every channel first: a cell that is not one whole number from 1 to channelCount
  // returns false with nothing written and its row in `refusedRow`. Otherwise writes every
  // editable row into its list item and its trace, sets the layout's roll-along window from the
  // first and last editable row, remembers the cursor; true.
  bool WriteBack(int cursorRow, int cursorColumn, int* refusedRow = nullptr);
  // The first two rows WriteBack would write with one channel (rows counted from 0), the earlier
  // first; nothing when every row has a channel of its own or a channel cell would be refused.
  std::optional<std::pair<int, int>> SharedChannel() const;

  // The cursor the dialog puts back when it is built: the remembered one, clamped into the
  // grid (and remembered so); nothing without rows.
  static std::optional<std::pair<int, int>> RestoreCursor(int rows);
  static std::pair<int, int> RememberedCursor();
  static void SetRememberedCursor(int row, int column);

  int GetRowCount() const override { return static_cast<int>(cells_.size()); }
  int GetColumnCount() const override { return COLUMN_COUNT; }
  wxString GetText(int row, int column) const override;
  void SetText(int row, int column, const wxString& text) override;
  bool IsReadOnly(int row, int column) const override;

 private:
  // Index of the first trace for showing (-1: no trace has the first row's number) and for
  // writing (the first stacked trace, else 0).
  int ShowAnchor() const;
  int WriteAnchor() const;
  Trace* TraceAt(int index) const;
  bool RowHasTarget(int row, int showAnchor, int writeAnchor) const;
  // The rows WriteBack writes, in order, with their channels (logged row by row with `log`);
  // nothing, with the row in `refusedRow`, at the first channel cell that is refused.
  std::vector<std::pair<int, int>> WrittenChannels(int* refusedRow, bool log) const;

  CableLayout* layout_;
  TraceArray* traces_;
  std::vector<TraceMapItem> ownCopy_;
  std::vector<TraceMapItem>* list_;
  Setup setup_;
  int mask_;
  bool traceMapMode_ = false;
  std::vector<std::array<wxString, COLUMN_COUNT>> cells_;
  std::vector<bool> editable_;
};
