// The minimal receiver spread dialog.
#include "gui/geometry/ReceiverSpreadDialog.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

ReceiverSpreadDialog::ReceiverSpreadDialog(CableLayout* layout, wxWindow* parent,
                                           std::vector<TraceMapItem>* traceMap, int rowCount,
                                           int highestTrace, int columnMask, int selectedPosition)
    : wxDialog(parent, wxID_ANY, _("Receiver spread")),
      layout(layout),
      traceMap(traceMap),
      rowCount(rowCount),
      highestTrace(highestTrace),
      columnMask(columnMask),
      selectedPosition(selectedPosition) {
  Build();
}

ReceiverSpreadDialog::ReceiverSpreadDialog(CableLayout* layout, wxWindow* parent,
                                           TraceArray* traces, std::vector<TraceMapItem>* traceMap,
                                           int rowCount, int highestTrace, int columnMask,
                                           int selectedPosition)
    : wxDialog(parent, wxID_ANY, _("Receiver spread")),
      layout(layout),
      traces(traces),
      traceMap(traceMap),
      rowCount(rowCount),
      highestTrace(highestTrace),
      columnMask(columnMask),
      selectedPosition(selectedPosition) {
  Build();
}

void ReceiverSpreadDialog::Build() {
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(new wxStaticText(this, wxID_ANY, wxString::Format(_("%d receivers"), rowCount)), 0,
           wxALL, 10);
  top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 5);
  SetSizerAndFit(top);
}
