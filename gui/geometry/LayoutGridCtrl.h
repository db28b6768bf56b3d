// The location grid of the geometry dialogs: one row per trace, the trace label in column 0 and
// coordinate columns after it. Space fills one location's X, Y and Z from the layout helper, Tab
// and Shift+Tab leave the grid, Ctrl+Up and Ctrl+Down continue a linear series from the two
// neighbouring rows, column 0 never becomes the current cell, and a typed coordinate is taken
// only as one number of the coordinates' range (records/SettingRanges.h). The owning dialog gives it its
// table (UseTable); the key filter is pushed in front of the grid's own handlers.
#pragma once

#include <wx/grid.h>

class LayoutGridCtrl : public wxGrid {
 public:
  LayoutGridCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                 long style, const wxString& name);
  ~LayoutGridCtrl() override;

  // Shows `table` (owned from now on, cell selection) with the cursor at row 0, column 1, each
  // column wide enough for its longest text (a number shows every digit it holds).
  // `locationColumn`: the first of the three columns, X, Y and Z of one location, that the
  // layout helper fills.
  void UseTable(wxGridTableBase* table, int locationColumn);
  int GetLocationColumn() const { return m_locationColumn; }

  // Ends the cell edit still open, as Enter would: false when its text was refused (the cell
  // keeps its old text).
  bool CommitEdit();

 private:
  // Tab and Shift+Tab: the focus goes to the dialog's next (previous) control; the grid cursor
  // stays.
  void MoveFocusOut(bool forward);
  void OnChar(wxKeyEvent& event);
  void OnKeyDown(wxKeyEvent& event);
  void OnSelectCell(wxGridEvent& event);
  // A coordinate typed into a cell is taken only as one number within the coordinates' range;
  // anything else is refused in a box naming the trace and the column, and the cell keeps its
  // text.
  void OnCellChanging(wxGridEvent& event);
  void OnCellChanged(wxGridEvent& event);
  // Widens `column` to its longest text; a text never runs into its neighbours.
  void FitColumnToTexts(int column);

  int m_locationColumn = 2;
  bool m_refused = false;  // the last ended edit was refused

  wxDECLARE_EVENT_TABLE();
};
