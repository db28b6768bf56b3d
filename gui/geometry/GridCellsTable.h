// A window grid's table over a working copy of cell texts (display/GridCells.h): the grid shows
// and edits the copy's texts, and a cell the copy keeps read-only is shown grey and never opens an
// editor. Each column has one look (alignment, renderer, editor) shared by all its cells.
#pragma once

#include <wx/grid.h>

#include <vector>

#include "display/GridCells.h"

class GridCellsTable : public wxGridTableBase {
 public:
  // `cells` is not owned and outlives the table; `columnLabels` are shown as they are given.
  GridCellsTable(GridCells* cells, const std::vector<wxString>& columnLabels);
  ~GridCellsTable() override;

  // The look of column `column`'s cells; the table takes the reference. Cells the copy keeps
  // read-only get a grey, read-only version of it.
  void SetColumnAttr(int column, wxGridCellAttr* attr);

  GridCells& Cells() { return *m_cells; }

  int GetNumberRows() override;
  int GetNumberCols() override;
  wxString GetValue(int row, int col) override;
  void SetValue(int row, int col, const wxString& value) override;
  wxString GetColLabelValue(int col) override;
  wxString GetRowLabelValue(int row) override;
  bool CanHaveAttributes() override { return false; }
  wxGridCellAttr* GetAttr(int row, int col, wxGridCellAttr::wxAttrKind kind) override;

 private:
  GridCells* m_cells;
  std::vector<wxString> m_labels;
  std::vector<wxGridCellAttr*> m_editable;  // one reference each, or null
  std::vector<wxGridCellAttr*> m_readOnly;
};
