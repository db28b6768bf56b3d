// The minimal new-acquisition dialog.
#include "gui/setup/NewAcquisitionDialog.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>

#include "display/ViewOptions.h"
#include "records/CableLayout.h"

NewAcquisitionDialog::NewAcquisitionDialog(wxWindow* parent, CableLayout* layout,
                                           ViewOptions* options)
    : wxDialog(parent, wxID_ANY, _("New acquisition")),
      layout(layout),
      options(options),
      NoOfTraces(layout ? layout->NrOfActiveTraces : 1) {
  auto* grid = new wxFlexGridSizer(2, 5, 5);
  grid->Add(new wxStaticText(this, wxID_ANY, _("Survey type")), 0, wxALIGN_CENTER_VERTICAL);
  surveyChoice = new wxChoice(this, wxID_ANY);
  for (const char* name : {"Standard", "Roll-along", "Optimum offset", "Common offset"}) {
    surveyChoice->Append(wxGetTranslation(name));
  }
  surveyChoice->SetSelection(layout ? std::clamp(layout->MeasureMode, 0, 3) : 0);
  grid->Add(surveyChoice, 1, wxEXPAND);
  grid->Add(new wxStaticText(this, wxID_ANY, _("Number of traces")), 0, wxALIGN_CENTER_VERTICAL);
  tracesControl = new wxSpinCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                 wxSP_ARROW_KEYS, 1, 0xFFFF, std::max(1, NoOfTraces));
  grid->Add(tracesControl, 1, wxEXPAND);
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(grid, 0, wxEXPAND | wxALL, 10);
  top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 5);
  SetSizerAndFit(top);
}

bool NewAcquisitionDialog::TransferDataFromWindow() {
  NoOfTraces = tracesControl->GetValue();
  if (layout) layout->MeasureMode = surveyChoice->GetSelection();
  // A common-offset window holds at most the traces it shows.
  if (layout && options && layout->MeasureMode == MEASURE_COMMON_OFFSET) {
    NoOfTraces = std::min(NoOfTraces, options->NrOfTracesToDisplay);
  }
  return true;
}
