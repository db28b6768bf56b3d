// The dialog "FIR filter": filter type, window function, cut-off frequency or band edges and
// filter length of the FIR filter the operator applies to a record. The filter comes from the
// group "/FIRFilter" of the global configuration and goes back there at OK.
#pragma once

#include <wx/dialog.h>
#include <wx/string.h>

class FirFilter;
class wxFlexGridSizer;
class wxStaticText;
class wxUpdateUIEvent;

class FilterDialog : public wxDialog {
 public:
  // Edits `filter` (the caller's, never null), first loaded from the global configuration when
  // there is one (none is made). `option` is kept; nothing depends on it. `sampleRate` (Hz) is
  // the record's the filter will run on; 0 when not known (nothing is then refused for it).
  FilterDialog(wxWindow* parent, FirFilter* filter, int option, double sampleRate = 0.0);
  ~FilterDialog() override;

  bool TransferDataToWindow() override;
  // Writes the filter as it reads: an even length becomes odd; band edges the wrong way round
  // are swapped, shown again and the OK refused (the dialog stays open). A filter the record's
  // sample rate cannot carry (an edge at or above half the rate, a length too short to reach
  // the cut-off) refuses the OK with the reason shown in the dialog.
  bool TransferDataFromWindow() override;
  // The modal run; OK saves the filter into the global configuration when there is one.
  int ShowModal() override;

  // What the dialog was opened on.
  FirFilter* GetFilter() const { return m_filter; }
  int GetOption() const { return m_option; }
  // The reason the last OK was refused for the sample rate; empty when it was not.
  wxString GetRefusal() const;

 private:
  // Shows the frequency rows of the selected filter type.
  void OnUpdateUI(wxUpdateUIEvent& event);

  FirFilter* m_filter;
  int m_option;
  double m_sampleRate;
  wxStaticText* m_message;
  wxString m_refusal;
  wxBoxSizer* m_topSizer;
  wxFlexGridSizer* m_rows;

  wxDECLARE_EVENT_TABLE();
};
