// The shot and receiver locations of a record's traces as the record geometry dialog edits them,
// one row per trace. Record mode: the traces of the record in memory. Project mode (the layout
// in MEASURE_COMMON_OFFSET): the rows of the project's trace_info.txt, written back into each
// trace's own file. The rows are read once, when the table is made; Save writes them.
#pragma once

#include <wx/string.h>

#include <array>
#include <cstddef>
#include <vector>

#include "display/GridCells.h"
#include "display/ShownNumber.h"

class SeismicRecord;

class RecordGeometryTable : public GridCells {
 public:
  enum {
    COLUMN_TRACE = 0,
    COLUMN_SHOT_X = 1,
    COLUMN_SHOT_Y = 2,
    COLUMN_SHOT_Z = 3,
    COLUMN_REC_X = 4,
    COLUMN_REC_Y = 5,
    COLUMN_REC_Z = 6,
    COLUMN_COUNT = 7,
  };
  // Where the layout helper's X, Y, Z go: the receiver location.
  static constexpr int kFirstLocationColumn = COLUMN_REC_X;
  // "Trace", "Shot X", "Shot Y", "Shot Z", "Rec. X", "Rec. Y", "Rec. Z" (untranslated).
  static const char* ColumnLabel(int column);

  // Reads the rows of the record (null: no rows). Cells show "%i:" of the trace number and each
  // location component in its shortest exact form.
  explicit RecordGeometryTable(SeismicRecord* record);

  bool IsProjectMode() const { return project_; }
  // The table file of project mode.
  const wxString& InfoPath() const { return infoPath_; }
  // Project mode: lines of the table beyond the rows it can hold.
  size_t LinesLeftOut() const { return linesLeftOut_; }

  int GetRowCount() const override { return static_cast<int>(rows_.size()); }
  int GetColumnCount() const override { return COLUMN_COUNT; }
  wxString GetText(int row, int column) const override;
  void SetText(int row, int column, const wxString& text) override;
  bool IsReadOnly(int row, int column) const override;
  // False for a table line that did not read completely: grey, read-only, never written.
  bool IsRowEditable(int row) const;
  int TraceNumber(int row) const;

  struct SaveResult {
    int written = 0;  // traces (record mode) or trace files (project mode) written
    int skipped = 0;  // project mode: rows not editable, or whose file did not read
    int failed = 0;   // project mode: files whose rewrite failed
  };
  // OK. Record mode: trace i gets the locations of row i; nothing goes to disk. Project mode:
  // every editable row whose trace file reads as one of this project is rewritten with the row's
  // locations (the old file kept as ".bak"), which also replaces its line in the table, and the
  // record's traces of that number take the locations written. A cell not edited gives back
  // the number read for it.
  SaveResult Save();

 private:
  struct Row {
    int traceNumber = 0;
    bool editable = false;
    std::array<ShownNumber, 6> values;  // shot x, y, z, receiver x, y, z
    wxString gps;                       // project mode: the GPS text of the table line
  };
  void ReadProject();
  void ReadRecord();
  SaveResult SaveProject();

  SeismicRecord* record_;
  bool project_ = false;
  wxString infoPath_;
  size_t linesLeftOut_ = 0;
  std::vector<Row> rows_;
};
