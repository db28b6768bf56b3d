// The cell editor of the location grids' coordinate cells: the toolkit's float editor in a plain
// text field (normal border, left-aligned, any character may be typed; a text that is not a
// number is refused when editing ends and the cell keeps its text).
#pragma once

#include <wx/grid.h>

class LayoutGridCellFloatEditor : public wxGridCellFloatEditor {
 public:
  LayoutGridCellFloatEditor(int width, int precision);
  ~LayoutGridCellFloatEditor() override;

  void Create(wxWindow* parent, wxWindowID id, wxEvtHandler* evtHandler) override;
  void BeginEdit(int row, int col, wxGrid* grid) override;
  // An edit that leaves the text as it was started changes nothing: the cell keeps its text and
  // with it every digit of its number, not the rounded text the editor opened with.
  bool EndEdit(int row, int col, const wxGrid* grid, const wxString& oldval,
               wxString* newval) override;
  wxGridCellEditor* Clone() const override;

 private:
  int m_width;
  int m_precision;
  wxString m_startText;
};
