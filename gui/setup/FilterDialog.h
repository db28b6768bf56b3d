// The dialog "FIR filter": filter type, window function, cut-off frequency or band edges and
// filter length of the FIR filter the operator applies to a record. The filter comes from the
// group "/FIRFilter" of the global configuration and goes back there at OK.
#pragma once

#include <wx/dialog.h>

class FirFilter;
class wxFlexGridSizer;
class wxUpdateUIEvent;

class FilterDialog : public wxDialog {
 public:
  // Edits `filter` (the caller's, never null), first loaded from the global configuration when
  // there is one (none is made). `option` is kept; nothing depends on it.
  FilterDialog(wxWindow* parent, FirFilter* filter, int option);
  ~FilterDialog() override;

  bool TransferDataToWindow() override;
  // Writes the filter as it reads: an even length becomes odd; band edges the wrong way round
  // are swapped, shown again and the OK refused (the dialog stays open).
  bool TransferDataFromWindow() override;
  // The modal run; OK saves the filter into the global configuration when there is one.
  int ShowModal() override;

  // What the dialog was opened on.
  FirFilter* GetFilter() const { return m_filter; }
  int GetOption() const { return m_option; }

 private:
  // Shows the frequency rows of the selected filter type.
  void OnUpdateUI(wxUpdateUIEvent& event);

  FirFilter* m_filter;
  int m_option;
  wxBoxSizer* m_topSizer;
  wxFlexGridSizer* m_rows;

  wxDECLARE_EVENT_TABLE();
};
