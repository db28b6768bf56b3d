// The dialog "Select Acquisition Mode" of a new acquisition: the survey type (Standard,
// Roll-along, Optimum offset, Common offset) and, for Standard and Roll-along, the number of
// traces. OK writes the type into the main window's layout (and, for Roll-along, the roll-along
// window 1 .. traces), remembers both in the group "/NewAcquisitionSession" and leaves the trace
// count to the caller; Cancel changes nothing.
#pragma once

#include <wx/dialog.h>

class CableLayout;
class ViewOptions;
class wxConfigBase;

class NewAcquisitionDialog : public wxDialog {
 public:
  // Built with the mode and count of "/NewAcquisitionSession" in the global configuration (none
  // is made when there is none). `layout` and `viewOptions` are the main window's, not owned.
  NewAcquisitionDialog(wxWindow* parent, CableLayout* layout, ViewOptions* viewOptions);
  ~NewAcquisitionDialog() override;

  // The constructor fills the controls.
  bool TransferDataToWindow() override;
  // At OK: the mode into the layout, the count (at least 1; in a common-offset survey at most
  // the traces the views show), the roll-along window, then the group saved.
  bool TransferDataFromWindow() override;

  // The trace count, for the main window after OK.
  int GetNoOfTraces() const { return m_noOfTraces; }

  // "AcquistionMode" (spelled so in stored files) and "NoOfTraces" of "/NewAcquisitionSession";
  // a null configuration reads or writes nothing. A stored mode outside 0-3 reads as Standard;
  // without a stored count, or with one outside 1 to the instrument's channels, the geophone
  // channels are offered; each replacement is noted for the operator (SettingsValues::TakeReplaced).
  // "NoOfTraces" is the count chosen last for a standard survey, offered for the next one; no
  // other survey leaves its count there: a roll-along is offered the geophone channels each time,
  // whatever came before.
  void LoadConfig(wxConfigBase* config);
  void SaveConfig(wxConfigBase* config);

 private:
  // The trace count the spin control shows for `mode`, and whether the operator may change it.
  void ApplyTraceCountRule(int mode);
  void OnModeChoice(wxCommandEvent& event);

  CableLayout* m_cableLayout;
  ViewOptions* m_viewOptions;
  int m_acquisitionMode;
  int m_noOfTraces;    // the traces of this acquisition
  int m_chosenTraces;  // the count the operator chose last for Standard, offered for Standard

  wxDECLARE_EVENT_TABLE();
};
