// The minimal acquisition window.
#include "gui/record/AcquisitionViewFrame.h"

#include <wx/log.h>

#include "acquisition/AcquisitionEvents.h"
#include "gui/app/AcquisitionLink.h"

namespace {

// Queues every event on the window, as the state machine queues on its target.
class QueuingStateMachine : public AcquisitionEventSink {
 public:
  explicit QueuingStateMachine(wxEvtHandler* target) : target_(target) {}
  void PostEvent(int code) override { PostEvent(MakeAcquisitionEvent(code)); }
  void PostEvent(wxEventType type, int id, int value) override {
    wxCommandEvent event(type, id);
    event.SetInt(value);
    PostEvent(event);
  }
  void PostEvent(const wxCommandEvent& event) override { wxQueueEvent(target_, event.Clone()); }

 private:
  wxEvtHandler* target_;
};

}  // namespace

AcquisitionViewFrame::AcquisitionViewFrame(wxMDIParentFrame* parent, const wxString& title,
                                           SeismicRecord* record, ViewOptions* options,
                                           AcquisitionSetup* setup, CableLayout* layout)
    : RecordViewFrame(parent, title, record, options, "AcquisitionViewFrame"),
      setup(setup),
      layout(layout),
      ownStateMachine_(std::make_unique<QueuingStateMachine>(this)) {
  stateMachine = ownStateMachine_.get();
  Bind(AcquisitionLink::AcqCommandEvent(), &AcquisitionViewFrame::OnAcqCommand, this);
}

AcquisitionViewFrame::~AcquisitionViewFrame() = default;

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
