// A plain working copy of cell texts for the grid-rule tests; cells can be locked read-only.
#pragma once

#include <string>
#include <vector>

#include "display/GridCells.h"

namespace display_test {

// Keeps a fixed table of texts in one row-major vector, with lock flags in a second vector under
// the same index. Reads and SetText calls outside the grid are harmless: they give an empty text
// or are dropped. Set and Lock index directly, so they need a cell inside the grid.
class TextGrid : public GridCells {
 public:
  TextGrid(int rows, int columns)
      : columns_(columns), texts_(static_cast<size_t>(rows * columns)),
        readOnly_(texts_.size(), false) {}
  // Derived from the cell count, so the column count must not be zero: 6 cells in 2 columns give 3
  // rows.
  int GetRowCount() const override { return static_cast<int>(texts_.size()) / columns_; }
  int GetColumnCount() const override { return columns_; }
  wxString GetText(int row, int column) const override {
    return Contains(row, column) ? texts_[Index(row, column)] : wxString();
  }
  void SetText(int row, int column, const wxString& text) override {
    if (!IsReadOnly(row, column)) texts_[Index(row, column)] = text;
  }
  bool IsReadOnly(int row, int column) const override {
    return !Contains(row, column) || readOnly_[Index(row, column)];
  }
  void Set(int row, int column, const char* text) { texts_[Index(row, column)] = text; }
  void Lock(int row, int column) { readOnly_[Index(row, column)] = true; }
  std::string Column(int column) const {
    std::string out;
    for (int r = 0; r < GetRowCount(); ++r)
      out += (r ? "|" : "") + GetText(r, column).ToStdString();
    return out;
  }

 private:
  size_t Index(int row, int column) const { return static_cast<size_t>(row * columns_ + column); }
  int columns_;
  // Must stay declared before readOnly_, which the constructor sizes from it.
  std::vector<wxString> texts_;
  std::vector<bool> readOnly_;
};

}  // namespace display_test
