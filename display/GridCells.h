// The working copy behind an editor grid: cell texts by row and column and which cells the
// operator may not change. A window grid shows it through a thin table adapter; the key rules
// and the dialogs' read-backs work on it without a window.
#pragma once

#include <wx/string.h>

class GridCells {
 public:
  virtual ~GridCells() = default;

  virtual int GetRowCount() const = 0;
  virtual int GetColumnCount() const = 0;
  // Empty outside the table.
  virtual wxString GetText(int row, int column) const = 0;
  // Ignored outside the table and on read-only cells.
  virtual void SetText(int row, int column, const wxString& text) = 0;
  // True outside the table.
  virtual bool IsReadOnly(int row, int column) const = 0;

  bool Contains(int row, int column) const {
    return row >= 0 && row < GetRowCount() && column >= 0 && column < GetColumnCount();
  }
};
