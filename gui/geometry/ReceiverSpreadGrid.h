// The grid of the receiver spread dialog and of its group-reversal helper. Column 0 holds channel
// numbers, column 1 a polarity sign, the columns from 2 on a flag ("1" or "0"). To the toolkit's
// grid it adds the program's key filter, the fast-editing keys (display/SpreadKeys.h), the range
// check of typed channel numbers with its message box, and a cursor that leaves read-only cells
// for an editable cell of the same row.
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

 private:
  void OnKeyDown(wxKeyEvent& event);
  void OnCellChange(wxGridEvent& event);
  void OnSelectCell(wxGridEvent& event);
  void OnEditorShown(wxGridEvent& event);

  int m_minChannel;
  int m_maxChannel;
  int m_savedChannel = 0;  // column 0 of the cursor row when an editor last opened there

  wxDECLARE_EVENT_TABLE();
};

// The channel cells' editor: the toolkit's integer editor without a range, editing in a plain
// text field that takes any character (a text that is no whole number is dropped when the edit
// ends, without a message).
class SpreadGridCellNumberEditor : public wxGridCellNumberEditor {
 public:
  SpreadGridCellNumberEditor() : wxGridCellNumberEditor(-1, -1) {}

  void Create(wxWindow* parent, wxWindowID id, wxEvtHandler* evtHandler) override;
  wxGridCellEditor* Clone() const override { return new SpreadGridCellNumberEditor; }
};

// The layout of both spread dialogs once their sizer holds the grid: the grid sized to its
// labels and cells, but never so tall that the dialog (with its buttons) leaves the screen: then
// the grid scrolls. The dialog is fitted to its sizer, which is also its minimum size.
void FitSpreadDialog(wxDialog* dialog, wxGrid* grid);
