// The cell editor of the location grids' coordinate cells: the toolkit's float editor in a plain
// text field (normal border, left-aligned, any character may be typed). Any printable key starts
// it with that character, it opens on the cell's text as it stands (every digit of the number),
// and whatever was typed is handed to the grid's check when the edit ends; a number it takes is
// stored in its shortest exact form.
#pragma once

#include <wx/grid.h>

class LayoutGridCellFloatEditor : public wxGridCellFloatEditor {
 public:
  LayoutGridCellFloatEditor(int width, int precision);
  ~LayoutGridCellFloatEditor() override;

  void Create(wxWindow* parent, wxWindowID id, wxEvtHandler* evtHandler) override;
  bool IsAcceptedKey(wxKeyEvent& event) override;
  void StartingKey(wxKeyEvent& event) override;
  void BeginEdit(int row, int col, wxGrid* grid) override;
  // An edit that leaves the text as it was started changes nothing; any other text goes to the
  // grid's check as typed.
  bool EndEdit(int row, int col, const wxGrid* grid, const wxString& oldval,
               wxString* newval) override;
  void ApplyEdit(int row, int col, wxGrid* grid) override;
  wxGridCellEditor* Clone() const override;

 private:
  int m_width;
  int m_precision;
  wxString m_startText;
  wxString m_typed;
};
