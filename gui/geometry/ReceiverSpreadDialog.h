// The modal dialog "Receiver spread": one grid row per trace with its channel, polarity, stack
// and on flag, over ReceiverSpreadRows (display/ReceiverSpreadRows.h), in three forms:
//   spread       the layout's trace map, edited in place (no active record window);
//   acquisition  the layout's trace map, first made a copy of the acquisition record's trace
//                maps; OK also writes the rows into the record's traces;
//   record       a copy of a record's trace maps, written back into its traces on OK.
// "&Default" and the group-reversal helper (Ctrl+Space) write at once; Cancel restores nothing.
// A clear column-mask bit makes its column grey and read-only (8 Channel, which also disables
// "&Default" and refuses the helper with a message, 4 Polarity, 2 Stack, 1 Trace). In trace-map
// mode the helper reverses the channels of the traces the rows show.
#pragma once

#include <wx/dialog.h>

#include <vector>

#include "display/ReceiverSpreadRows.h"
#include "records/TraceMapItem.h"

class CableLayout;
class ReceiverSpreadCtrl;
class TraceArray;

class ReceiverSpreadDialog : public wxDialog {
 public:
  // Spread form: `list` is edited in place.
  ReceiverSpreadDialog(CableLayout* layout, wxWindow* parent, std::vector<TraceMapItem>* list,
                       int rows, int highestStoredTrace, int columnMask, int selectedPosition);
  // Record form: a copy of the traces' maps, written back into the traces on OK.
  ReceiverSpreadDialog(CableLayout* layout, wxWindow* parent, TraceArray* traces, int rows,
                       int highestStoredTrace, int columnMask, int selectedPosition);
  // Acquisition form: `list` becomes a copy of the traces' maps now, whatever the result.
  ReceiverSpreadDialog(CableLayout* layout, wxWindow* parent, TraceArray* traces,
                       std::vector<TraceMapItem>* list, int rows, int highestStoredTrace,
                       int columnMask, int selectedPosition);
  ~ReceiverSpreadDialog() override;

  // On for a project record: the rows stand for the traces the next shot fills. Called before
  // ShowModal.
  void SetTraceMapMode(bool on);

  // The rows from the list or the traces into the grid.
  bool TransferDataToWindow() override;
  // The cell being edited is committed, then every row is checked and, when all are valid,
  // written (list, traces, roll-along window, remembered cursor). False writes nothing: a
  // refused edit, or a channel outside the instrument, named in the range box. Where the
  // channels can be edited and two traces would record one channel, the operator is asked
  // first, the question naming both traces; No keeps the dialog open on the second trace.
  bool TransferDataFromWindow() override;

  // The rows the grid shows, with what they were built on.
  const ReceiverSpreadRows& Rows() const { return m_rows; }

 private:
  static ReceiverSpreadRows::Setup MakeSetup(int rows, int highestStoredTrace, int columnMask,
                                             int selectedPosition);
  void CreateControls();
  ReceiverSpreadCtrl* Grid() const;
  // TransferDataFromWindow, with the question about a shared channel or without it.
  bool WriteRows(bool askSharedChannel);

  void OnDefault(wxCommandEvent& event);
  void OnHelper(wxCommandEvent& event);

  TraceArray* m_traces;  // not owned; null in the spread form
  ReceiverSpreadRows m_rows;

  wxDECLARE_EVENT_TABLE();
};
