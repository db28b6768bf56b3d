// The editor of the shot and receiver locations of a record's traces, one grid row per trace,
// titled "Shot/Receiver locations".
// Record mode: the traces of the record in memory, changed at OK. Project mode (the layout in
// common offset): the rows of the project's trace_info.txt, written at OK into each trace's own
// file (the old file kept as ".bak"), which also replaces the trace's line in the table. Rows the
// table could not read completely are grey and never written.
#pragma once

#include <wx/dialog.h>

#include <memory>

class RecordGeometryTable;
class SeismicRecord;
class TraceArray;

class RecordGeometryDialog : public wxDialog {
 public:
  // `title` names the record in the frame around the grid; the trace list is the record's own,
  // which the rows are read through. None is owned. The rows are read here, once for this
  // opening.
  RecordGeometryDialog(wxWindow* parent, const wxString& title, TraceArray* traces,
                       SeismicRecord* record);
  ~RecordGeometryDialog() override;

  // Scrolls the grid to its last row: the newest traces are in view.
  bool TransferDataToWindow() override;
  // The cell being edited first (a refused text: false, nothing written), then the rows into
  // the record or the trace files (busy cursor in project mode); remembers the focused control.
  bool TransferDataFromWindow() override;

  // The control that gets the focus when the dialog opens: the one that had it when OK was last
  // accepted in this run of the program (-1 before the first OK: the grid).
  static int RememberedFocus();
  static void ForgetFocus();

  // The record the dialog was opened on.
  SeismicRecord* GetRecord() const { return m_record; }

 private:
  void CreateControls();

  wxString m_title;
  SeismicRecord* m_record;
  std::unique_ptr<RecordGeometryTable> m_table;  // the rows the grid edits
};
