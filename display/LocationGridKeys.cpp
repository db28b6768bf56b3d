// Extrapolation and line fill of the location grids.
#include "display/LocationGridKeys.h"

#include "display/LayoutHelperModel.h"
#include "display/NumberText.h"
#include "records/TextCodec.h"

// Continues a number series or fills a location through the GridCells interface, writing each
// value as text with two decimals. The first function reads two neighbours of the cursor cell and
// reports where the cursor goes; the second takes one location per row from the helper and spreads
// it over three columns.
LocationGridEdit ExtrapolateLocationCell(GridCells& cells, int row, int column, bool up) {
  LocationGridEdit edit;
  edit.cursorRow = row;
  if (!cells.Contains(row, column)) return edit;
  const int rows = cells.GetRowCount();
  const int step = up ? 1 : -1;  // toward the neighbours the series comes from
  const int near = row + step;
  const int far = row + 2 * step;
  // The near row needs no test of its own, as it lies between row and far.
  if (far >= 0 && far < rows && !cells.IsReadOnly(row, column)) {
    const double b = ReadLeadingDouble(cells.GetText(near, column));
    const double a = ReadLeadingDouble(cells.GetText(far, column));
    // Up on row 5 with 10 in row 7 (a) and 12 in row 6 (b) writes 14.00.
    cells.SetText(row, column, TextCodec::CFormat("%.2f", b + (b - a)));
    edit.written = true;
  }
  // The cursor moves on even when the cell was not written.
  const int next = row - step;
  if (next >= 0 && next < rows) edit.cursorRow = next;
  return edit;
}

std::vector<int> FillLocationColumns(GridCells& cells, int firstColumn,
                                     const LayoutHelperModel& helper) {
  std::vector<int> changed;
  for (int row = 0; row < cells.GetRowCount(); ++row) {
    const Location p = helper.RowLocation(row);
    const double values[3] = {p.x, p.y, p.z};
    bool any = false;
    for (int k = 0; k < 3; ++k) {
      const int column = firstColumn + k;
      if (!cells.Contains(row, column) || cells.IsReadOnly(row, column)) continue;
      cells.SetText(row, column, TextCodec::CFormat("%.2f", values[k]));
      any = true;
    }
    if (any) changed.push_back(row);
  }
  return changed;
}
