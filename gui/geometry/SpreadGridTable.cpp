// The receiver spread grids' table over a GridCells working copy.
#include "gui/geometry/SpreadGridTable.h"

#include "display/NamedColours.h"
#include "gui/app/WindowColours.h"

// Feeds a grid from a GridCells object: texts, sizes and read-only state are asked for at each
// call, while labels and column attributes are kept here. SetColumn stores an editable and a grey
// attribute per column, and GetAttr picks one by the cell's current state. The table holds one
// reference to each stored attribute until the column is replaced or the table is destroyed.
SpreadGridTable::SpreadGridTable(GridCells* cells) : cells_(cells) {}

SpreadGridTable::~SpreadGridTable() {
  for (wxGridCellAttr* attr : editable_) {
    if (attr) attr->DecRef();
  }
  for (wxGridCellAttr* attr : readOnly_) {
    if (attr) attr->DecRef();
  }
}

void SpreadGridTable::SetColumn(int column, const wxString& label, wxGridCellAttr* attr) {
  if (column < 0) {
    // The caller's reference came with the call, so it is released even when the column is
    // refused.
    if (attr) attr->DecRef();
    return;
  }
  const size_t c = static_cast<size_t>(column);
  if (editable_.size() <= c) {
    editable_.resize(c + 1, nullptr);
    readOnly_.resize(c + 1, nullptr);
  }
  if (editable_[c]) editable_[c]->DecRef();
  if (readOnly_[c]) readOnly_[c]->DecRef();
  editable_[c] = attr;
  readOnly_[c] = nullptr;
  if (attr) {
    // A clone, so the grey colour and read-only flag leave the editable cells' attribute
    // unchanged.
    wxGridCellAttr* grey = attr->Clone();
    grey->SetReadOnly(true);
    grey->SetBackgroundColour(ToWx(NamedColours::kLightGrey));
    readOnly_[c] = grey;
  }
  SetColLabelValue(column, label);
}

void SpreadGridTable::SetValue(int row, int col, const wxString& value) {
  cells_->SetText(row, col, value);
}

wxString SpreadGridTable::GetRowLabelValue(int row) {
  if (row >= 0 && static_cast<size_t>(row) < rowLabels_.size())
    return rowLabels_[static_cast<size_t>(row)];
  return wxString();
}

wxString SpreadGridTable::GetColLabelValue(int col) {
  if (col >= 0 && static_cast<size_t>(col) < columnLabels_.size())
    return columnLabels_[static_cast<size_t>(col)];
  return wxString();
}

void SpreadGridTable::SetRowLabelValue(int row, const wxString& label) {
  if (row < 0) return;
  // Grows on demand: labelling row 3 first makes four entries, the first three empty.
  if (rowLabels_.size() <= static_cast<size_t>(row))
    rowLabels_.resize(static_cast<size_t>(row) + 1);
  rowLabels_[static_cast<size_t>(row)] = label;
}

void SpreadGridTable::SetColLabelValue(int col, const wxString& label) {
  if (col < 0) return;
  if (columnLabels_.size() <= static_cast<size_t>(col))
    columnLabels_.resize(static_cast<size_t>(col) + 1);
  columnLabels_[static_cast<size_t>(col)] = label;
}

wxGridCellAttr* SpreadGridTable::GetAttr(int row, int col, wxGridCellAttr::wxAttrKind kind) {
  if (kind != wxGridCellAttr::Any && kind != wxGridCellAttr::Merged) return nullptr;
  if (col < 0 || static_cast<size_t>(col) >= editable_.size()) return nullptr;
  const size_t c = static_cast<size_t>(col);
  wxGridCellAttr* attr = cells_->IsReadOnly(row, col) ? readOnly_[c] : editable_[c];
  // The grid releases what it receives; the extra reference keeps the table's own one valid.
  if (attr) attr->IncRef();
  return attr;
}

void RefreshSpreadGrid(wxGrid* grid) {
  if (!grid) return;
  for (int row = 0; row < grid->GetNumberRows(); ++row) {
    // The grid caches looked-up attributes, so a cell whose state changed could otherwise keep its
    // old one.
    for (int col = 0; col < grid->GetNumberCols(); ++col) grid->RefreshAttr(row, col);
  }
  grid->ForceRefresh();
}
