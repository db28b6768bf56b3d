// The FIR filter dialog. This is the minimal dialog the main window needs until the setup
// dialogs are built: it loads the filter from "/FIRFilter", and saves it there on OK.
#pragma once

#include <wx/dialog.h>

class FirFilter;

class FilterDialog : public wxDialog {
 public:
  FilterDialog(wxWindow* parent, FirFilter* filter, int option);

  bool TransferDataFromWindow() override;

  FirFilter* filter;
  int option;
};
