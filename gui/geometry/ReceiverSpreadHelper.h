// The modal dialog "Receiver spread helper": one row per trace group of the caller's trace map
// with the channels of the group's first and last trace. Keys 1 to 4 mark groups 1 to 4 for
// reversal (the row shows its first and last channel swapped), "&Default" numbers the whole map
// 1, 2, 3, ... at once, OK reverses the channels inside every marked group and closes. The grid
// only displays; the map is changed in place.
#pragma once

#include <wx/dialog.h>

#include <vector>

#include "display/SpreadGroups.h"
#include "records/TraceMapItem.h"

class ReceiverSpreadCtrl;

class ReceiverSpreadHelper : public wxDialog {
 public:
  // `list` is the caller's trace map (not owned). The groups are as many channels long as the
  // instrument has per group (SystemConfig).
  ReceiverSpreadHelper(wxWindow* parent, std::vector<TraceMapItem>* list);
  ~ReceiverSpreadHelper() override;

  // The groups' first and last channels into the grid.
  bool TransferDataToWindow() override;
  // Nothing to read: the cells only display.
  bool TransferDataFromWindow() override { return true; }

 private:
  void CreateControls();
  ReceiverSpreadCtrl* Grid() const;

  void OnDefault(wxCommandEvent& event);
  void OnOK(wxCommandEvent& event);
  void OnReverseGroup(wxCommandEvent& event);

  SpreadGroups m_groups;

  wxDECLARE_EVENT_TABLE();
};
