// The grid of the receiver spread dialog and of its group-reversal helper. Column 0 holds channel
// numbers, column 1 a polarity sign, the columns from 2 on a flag ("1" or "0"). To the toolkit's
// grid it adds the program's key filter, the fast-editing keys (display/SpreadKeys.h), the check
// of typed channel numbers with its range box (a refused text never reaches the cell), a box for
// a key that means nothing in a sign or flag cell, and a cursor that leaves read-only cells for
// an editable cell of the same row.
#pragma once

#include <wx/grid.h>

class wxDialog;

class ReceiverSpreadCtrl : public wxGrid {
 public:
  // Channels typed into column 0 must lie within [minChannel, maxChannel]. Creates no rows or
  // columns; pushes the key filter onto the grid.
  ReceiverSpreadCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                     int minChannel, int maxChannel, long style = wxWANTS_CHARS,
                     const wxString& name = "panel");
  // Pops the key filter and deletes it.
  ~ReceiverSpreadCtrl() override;

  // Ends the cell edit still open, as Enter would: false when its text was refused (the cell
  // keeps its old text).
  bool CommitEdit();
  // The range box for the channel text `text` of `row`.
  void RefuseChannel(int row, const wxString& text);

 private:
  void OnKeyDown(wxKeyEvent& event);
  void OnChar(wxKeyEvent& event);
  void OnCellChanging(wxGridEvent& event);
  void OnSelectCell(wxGridEvent& event);

  int m_minChannel;
  int m_maxChannel;
  bool m_refused = false;  // the last ended edit was refused

  wxDECLARE_EVENT_TABLE();
};

// The channel cells' editor: the toolkit's integer editor without a range, editing in a plain
// text field that takes any character. Any printable key starts it with that character (a stray
// letter is kept for the grid's check, not lost), it opens on the cell's text as it stands, and
// whatever was typed is handed to the grid's check when the edit ends (a whole number as its
// plain digits).
class SpreadGridCellNumberEditor : public wxGridCellNumberEditor {
 public:
  SpreadGridCellNumberEditor() : wxGridCellNumberEditor(-1, -1) {}

  void Create(wxWindow* parent, wxWindowID id, wxEvtHandler* evtHandler) override;
  bool IsAcceptedKey(wxKeyEvent& event) override;
  void StartingKey(wxKeyEvent& event) override;
  void BeginEdit(int row, int col, wxGrid* grid) override;
  bool EndEdit(int row, int col, const wxGrid* grid, const wxString& oldval,
               wxString* newval) override;
  void ApplyEdit(int row, int col, wxGrid* grid) override;
  wxGridCellEditor* Clone() const override { return new SpreadGridCellNumberEditor; }

 private:
  wxString m_typed;
};

// The layout of both spread dialogs once their sizer holds the grid: the grid sized to its
// labels and cells, but never so tall that the dialog (with its buttons) leaves the screen: then
// the grid scrolls. The dialog is fitted to its sizer, which is also its minimum size.
void FitSpreadDialog(wxDialog* dialog, wxGrid* grid);
