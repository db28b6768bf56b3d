// The grid table over a working copy of cell texts.
#include "gui/geometry/GridCellsTable.h"

#include "display/NamedColours.h"
#include "gui/app/WindowColours.h"

// Adapts a GridCells working copy to wxGrid: sizes and texts come straight from the copy and edits
// go straight back. Looks are kept in two parallel arrays by column, the given attribute and a
// grey read-only clone, and GetAttr picks one per request by the cell's current state. The table
// holds one reference to each attribute.
GridCellsTable::GridCellsTable(GridCells* cells, const std::vector<wxString>& columnLabels)
    : m_cells(cells),
      m_labels(columnLabels),
      m_editable(static_cast<size_t>(cells->GetColumnCount()), nullptr),
      m_readOnly(m_editable.size(), nullptr) {
  // Until a column gets its own look: the grid's defaults, grey and read-only where the copy
  // says so.
  for (int column = 0; column < cells->GetColumnCount(); ++column)
    SetColumnAttr(column, new wxGridCellAttr);
}

GridCellsTable::~GridCellsTable() {
  for (wxGridCellAttr* attr : m_editable) attr->DecRef();
  for (wxGridCellAttr* attr : m_readOnly) attr->DecRef();
}

void GridCellsTable::SetColumnAttr(int column, wxGridCellAttr* attr) {
  const size_t c = static_cast<size_t>(column);
  if (column < 0 || c >= m_editable.size()) {
    // The caller has given its reference away, so a column out of range must drop it here or the
    // attribute leaks.
    attr->DecRef();
    return;
  }
  if (m_editable[c]) m_editable[c]->DecRef();
  if (m_readOnly[c]) m_readOnly[c]->DecRef();
  m_editable[c] = attr;
  // The clone is taken now: later changes to attr do not reach the read-only look.
  m_readOnly[c] = attr->Clone();
  m_readOnly[c]->SetReadOnly(true);
  m_readOnly[c]->SetBackgroundColour(ToWx(NamedColours::kLightGrey));
}

int GridCellsTable::GetNumberRows() { return m_cells->GetRowCount(); }

int GridCellsTable::GetNumberCols() { return m_cells->GetColumnCount(); }

wxString GridCellsTable::GetValue(int row, int col) { return m_cells->GetText(row, col); }

void GridCellsTable::SetValue(int row, int col, const wxString& value) {
  m_cells->SetText(row, col, value);
}

wxString GridCellsTable::GetColLabelValue(int col) {
  return col >= 0 && static_cast<size_t>(col) < m_labels.size() ? m_labels[col] : wxString();
}

wxString GridCellsTable::GetRowLabelValue(int) { return wxString(); }

wxGridCellAttr* GridCellsTable::GetAttr(int row, int col, wxGridCellAttr::wxAttrKind kind) {
  if (kind != wxGridCellAttr::Any && kind != wxGridCellAttr::Cell) return nullptr;
  if (!m_cells->Contains(row, col)) return nullptr;
  wxGridCellAttr* attr = m_cells->IsReadOnly(row, col) ? m_readOnly[static_cast<size_t>(col)]
                                                       : m_editable[static_cast<size_t>(col)];
  // The grid releases what it receives; without this extra reference the shared attribute would be
  // destroyed while the table still points to it.
  attr->IncRef();
  return attr;
}
