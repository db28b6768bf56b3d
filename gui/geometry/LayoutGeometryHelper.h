// The dialog "Layout helper": receivers evenly spaced along a straight line. Three rows of X, Y
// and Z: the layout start, the layout end and the receiver separation, one of them computed from
// the other two over the calling grid's rows when Enter or Tab is pressed in a field; Space in a
// field makes its row the computed one. After OK the grid takes start + row x separation. The
// values and the computed row are kept in "/LayoutGeometryHelper" of the global configuration.
#pragma once

#include <wx/dialog.h>

#include <array>

#include "display/LayoutHelperModel.h"

class wxTextCtrl;

// Space typed in a helper field; the event's id is the field's.
wxDECLARE_EVENT(EVT_LAYOUT_HELPER_ROW, wxCommandEvent);

// Pushed on each helper field: Space becomes EVT_LAYOUT_HELPER_ROW (the blank never reaches the
// field), Tab also recomputes as Enter does and then moves the focus as usual. Both are queued,
// so they take effect after the key's own handling.
class HelperEvtHandler : public wxEvtHandler {
 public:
  bool ProcessEvent(wxEvent& event) override;
};

class LayoutGeometryHelper : public wxDialog {
 public:
  // `parent` is the calling grid, `rowCount` its number of rows.
  LayoutGeometryHelper(wxWindow* parent, int rowCount);
  ~LayoutGeometryHelper() override;

  // The nine fields with two decimals.
  bool TransferDataToWindow() override;
  // The nine fields into the values (a field showing its text keeps the full value), saved into
  // the global configuration.
  bool TransferDataFromWindow() override;

  // The values as they stand; after OK, what the grid fills its rows from.
  const LayoutHelperModel& Model() const { return m_model; }

 private:
  void OnAutoRow(wxCommandEvent& event);
  void OnTextEnter(wxCommandEvent& event);

  LayoutHelperModel m_model;
  std::array<wxTextCtrl*, LayoutHelperModel::kFieldCount> m_fields{};

  wxDECLARE_EVENT_TABLE();
};
