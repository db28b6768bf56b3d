// The layout helper: receivers evenly spaced along a straight line from a start, an end and a
// separation, one of the three computed from the other two over the rows of the calling grid.
// Remembered in the configuration group "/LayoutGeometryHelper".
#pragma once

#include <wx/string.h>

#include <array>

#include "display/ShownNumber.h"
#include "records/Location.h"

class wxConfigBase;

enum {
  AUTO_ROW_START = 0,
  AUTO_ROW_END = 1,
  AUTO_ROW_SEPARATION = 2,
};

class LayoutHelperModel {
 public:
  // The nine fields in the dialog's order: start x, y, z; end x, y, z; separation dx, dy, dz.
  static constexpr int kFieldCount = 9;
  static int FieldRow(int field) { return field / 3; }
  static int FieldColumn(int field) { return field % 3; }

  // For a grid of `rowCount` rows: start (0, 0, 0), end (0, 0, 0), separation (5, 0, 0), end
  // computed.
  explicit LayoutHelperModel(int rowCount);

  // The group "/LayoutGeometryHelper"; a null configuration does nothing, the caller's path is
  // kept. Load: "AutoRow" outside 0..2 gives 1; a location is taken only when its text gives
  // three finite numbers, else it stays; each value not taken is noted for the operator
  // (SettingsValues::TakeReplaced). Save writes two decimals and does not flush.
  void Load(wxConfigBase* config);
  void Save(wxConfigBase* config) const;

  // Fill: the nine texts ("%.2f") to show; from now on a field showing its text keeps the full
  // value. Read-back: the fields' texts; an unchanged text keeps the full value.
  std::array<wxString, kFieldCount> Fill();
  void ReadBack(const std::array<wxString, kFieldCount>& texts);

  bool IsFieldEnabled(int field) const { return FieldRow(field) != autoRow_; }

  // Enter or Tab: the computed row from the other two over rowCount - 1 steps. With one row a
  // computed separation is left as it was (no step to divide by).
  void Compute();

  // Space in a field: its row becomes the computed row. What the dialog changes: the rows to
  // enable and disable and the field that gets the focus. Nothing when the field is outside 0..8
  // or already computed.
  struct RowChange {
    bool changed = false;
    int enabledRow = -1;
    int disabledRow = -1;
    int focusField = -1;
  };
  RowChange MakeComputedRow(int field);

  // What OK gives the grid: start + row x separation.
  Location RowLocation(int row) const { return start_ + row * separation_; }

  int RowCount() const { return rowCount_; }
  int AutoRow() const { return autoRow_; }
  const Location& Start() const { return start_; }
  const Location& End() const { return end_; }
  const Location& Separation() const { return separation_; }
  void SetLocations(const Location& start, const Location& end, const Location& separation);

 private:
  double& Component(int field);

  int rowCount_;
  int autoRow_ = AUTO_ROW_END;
  Location start_{0, 0, 0};
  Location end_{0, 0, 0};
  Location separation_{5, 0, 0};
  std::array<ShownNumber, kFieldCount> shown_;
};
