// The table behind a receiver spread grid: the cell texts and the read-only cells come from a
// GridCells working copy (the dialog's rows, the helper's groups), so the grid always shows what
// the copy holds. Each column has one attribute (alignment, editor, renderer); a read-only cell
// shows it light grey and opens no editor.
#pragma once

#include <wx/grid.h>

#include <vector>

#include "display/GridCells.h"

class SpreadGridTable : public wxGridTableBase {
 public:
  // `cells` is not owned and must outlive the table's grid.
  explicit SpreadGridTable(GridCells* cells);
  ~SpreadGridTable() override;

  // The column's label and its attribute for editable cells (this table takes the reference);
  // the read-only cells of the column get a copy of it, grey and read-only.
  void SetColumn(int column, const wxString& label, wxGridCellAttr* attr);

  int GetNumberRows() override { return cells_->GetRowCount(); }
  int GetNumberCols() override { return cells_->GetColumnCount(); }
  wxString GetValue(int row, int col) override { return cells_->GetText(row, col); }
  void SetValue(int row, int col, const wxString& value) override;
  bool IsEmptyCell(int row, int col) override { return GetValue(row, col).empty(); }

  wxString GetRowLabelValue(int row) override;
  wxString GetColLabelValue(int col) override;
  void SetRowLabelValue(int row, const wxString& label) override;
  void SetColLabelValue(int col, const wxString& label) override;

  // The column's attribute, grey and read-only where the working copy says so. Only merged
  // attributes are answered: the grid's per-cell setters have nothing to change here.
  wxGridCellAttr* GetAttr(int row, int col, wxGridCellAttr::wxAttrKind kind) override;
  bool CanHaveAttributes() override { return true; }

 private:
  GridCells* cells_;
  std::vector<wxString> rowLabels_;
  std::vector<wxString> columnLabels_;
  std::vector<wxGridCellAttr*> editable_;  // one reference each
  std::vector<wxGridCellAttr*> readOnly_;
};

// Shows what the working copy holds now: every cell's attribute looked up again (a cell may have
// become read-only or editable) and the grid repainted.
void RefreshSpreadGrid(wxGrid* grid);
