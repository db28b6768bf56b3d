// Whether a grid with more rows than it shows draws its vertical scroll bar on the screen, told
// by pixels: the bar's slider moves down when the grid scrolls from its first rows to its last,
// so at one height near the top the bar's strip changes from the slider's colour to the trough's.
// Cells (white) and grid lines (one pixel, one colour) at the right edge do not pass for it.
#pragma once

#include <wx/grid.h>
#include <wx/image.h>

#include "support/GuiTest.h"

namespace quarlo_test {

inline bool DrawsVerticalScrollBar(wxGrid* grid) {
  const int rows = grid->GetNumberRows();
  if (rows == 0) return false;
  const int column = grid->GetNumberCols() > 1 ? 1 : 0;
  grid->MakeCellVisible(0, column);
  PumpEvents(50);
  const wxImage top = CaptureWindow(grid, true);
  grid->MakeCellVisible(rows - 1, column);
  PumpEvents(50);
  const wxImage bottom = CaptureWindow(grid, true);
  grid->MakeCellVisible(0, column);
  PumpEvents(20);
  if (!top.IsOk() || !bottom.IsOk() || top.GetSize() != bottom.GetSize()) return false;
  const int y = top.GetHeight() / 20;
  // Four neighbouring columns of one colour each in both pictures, the two colours different
  // and neither white: the slider's face above the trough's.
  int run = 0;
  for (int x = top.GetWidth() - 24; x < top.GetWidth(); ++x) {
    const wxColour upper = PixelAt(top, x, y);
    const wxColour lower = PixelAt(bottom, x, y);
    const bool bar = upper != *wxWHITE && lower != *wxWHITE && upper != lower &&
                     (run == 0 || (upper == PixelAt(top, x - 1, y) &&
                                   lower == PixelAt(bottom, x - 1, y)));
    run = bar ? run + 1 : (upper != *wxWHITE && lower != *wxWHITE && upper != lower ? 1 : 0);
    if (run >= 4) return true;
  }
  return false;
}

}  // namespace quarlo_test
