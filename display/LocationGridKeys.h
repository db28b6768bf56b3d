// Key rules of the location grids: Ctrl+Up and Ctrl+Down continue a linear series from the two
// neighbouring cells, and the layout helper's OK fills the X, Y and Z columns of one location.
// Both work on the grid's working copy and return what they changed.
#pragma once

#include <vector>

#include "display/GridCells.h"

class LayoutHelperModel;

struct LocationGridEdit {
  bool written = false;  // the cursor cell got a new text
  int cursorRow = -1;    // where the cursor goes (one row on, or where it was)
};

// Ctrl+Up (`up`) or Ctrl+Down on cell (row, column): the cell becomes b + (b - a) ("%.2f"),
// b and a the numbers of the next and the next but one cell in the key's direction away from
// it (Up reads the rows below, Down the rows above); then the cursor moves one row on, staying
// on the first or last row. A read-only cell, and one without two such neighbours, is not
// written. A cursor outside the table changes nothing.
LocationGridEdit ExtrapolateLocationCell(GridCells& cells, int row, int column, bool up);

// The layout helper's OK: every row r gets start + r x separation in the columns firstColumn,
// firstColumn + 1 and firstColumn + 2 ("%.2f"); read-only cells are left alone. Returns the rows
// that changed.
std::vector<int> FillLocationColumns(GridCells& cells, int firstColumn,
                                     const LayoutHelperModel& helper);
