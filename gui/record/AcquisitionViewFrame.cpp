// The minimal acquisition window.
#include "gui/record/AcquisitionViewFrame.h"

#include <wx/log.h>

#include "gui/app/AcquisitionLink.h"

AcquisitionViewFrame::AcquisitionViewFrame(wxMDIParentFrame* parent, const wxString& title,
                                           SeismicRecord* record, ViewOptions* options,
                                           AcquisitionSetup* setup, CableLayout* layout)
    : RecordViewFrame(parent, title, record, options, "AcquisitionViewFrame"),
      setup(setup),
      layout(layout) {
  Bind(AcquisitionLink::AcqCommandEvent(), &AcquisitionViewFrame::OnAcqCommand, this);
}

void AcquisitionViewFrame::OnAcqCommand(wxCommandEvent& event) {
  wxLogMessage("Event: EVT_ACQ_COMMAND.%04X", event.GetId());
  receivedEvents.push_back({event.GetId(), event.GetInt()});
  if (event.GetId() == AcquisitionLink::EVENT_REFRESH_VIEWS) {
    RefreshViews();
    return;
  }
  event.Skip();
}

void AcquisitionViewFrame::RefreshSetup() {
  AcquisitionLink::PostEvent(this, AcquisitionLink::EVENT_SETUP_CHANGED);
}
