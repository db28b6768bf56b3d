// The new-acquisition dialog. This is the minimal dialog the main window needs until the setup
// dialogs are built: the survey type and the number of traces; on OK the survey type is written
// into the layout and the number is kept in NoOfTraces.
#pragma once

#include <wx/wx.h>

#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/spinctrl.h>

class CableLayout;
class ViewOptions;

class NewAcquisitionDialog : public wxDialog {
 public:
  NewAcquisitionDialog(wxWindow* parent, CableLayout* layout, ViewOptions* options);

  bool TransferDataFromWindow() override;

  CableLayout* layout;
  ViewOptions* options;
  int NoOfTraces;
  wxChoice* surveyChoice = nullptr;
  wxSpinCtrl* tracesControl = nullptr;
};
