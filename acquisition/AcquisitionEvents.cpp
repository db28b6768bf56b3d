// The acquisition event type and the names of its codes.
#include "acquisition/AcquisitionEvents.h"

// Builds the command events that drive the state machine and turns their codes into names for the
// log. MakeFailureShownEvent starts from the event MakeAcquisitionEvent returns and adds a mark in
// the extra long, which FailureCauseShown later reads back.
wxDEFINE_EVENT(EVT_ACQ_COMMAND, wxCommandEvent);

namespace {

struct EventName {
  int code;
  const char* name;
};

// Searched by code rather than indexed, since the numbers have gaps (no 12 or 24) and jump to
// 0xAAAA and 0xFFFF. A code without a row here is logged as EVENT_UNKNOWN.
constexpr EventName kEventNames[] = {
    {EVENT_ARM, "EVENT_ARM"},
    {EVENT_EXTERNAL_ARM, "EVENT_EXTERNAL_ARM"},
    {EVENT_CANCEL, "EVENT_CANCEL"},
    {EVENT_FORCE_TRIG, "EVENT_FORCE_TRIG"},
    {EVENT_SAMPLING_DONE, "EVENT_SAMPLING_DONE"},
    {EVENT_TRANSFER, "EVENT_TRANSFER"},
    {EVENT_TRANSFER_DONE, "EVENT_TRANSFER_DONE"},
    {EVENT_SAVE, "EVENT_SAVE"},
    {EVENT_FORCE_SAVE, "EVENT_FORCE_SAVE"},
    {EVENT_SAVE_AS, "EVENT_SAVE_AS"},
    {EVENT_SAVED, "EVENT_SAVED"},
    {EVENT_TRIGGERED, "EVENT_TRIGGERED"},
    {EVENT_ACCEPT, "EVENT_ACCEPT"},
    {EVENT_REJECT, "EVENT_REJECT"},
    {EVENT_DELETE_SHOT, "EVENT_DELETE_SHOT"},
    {EVENT_CLEAR_ALL_TRACES, "EVENT_CLEAR_ALL_TRACES"},
    {EVENT_CLEAR_ACTIVE_TRACES, "EVENT_CLEAR_ACTIVE_TRACES"},
    {EVENT_CLEAR_CURRENT_TRACE, "EVENT_CLEAR_CURRENT_TRACE"},
    {EVENT_RECORD_CHANGED, "EVENT_RECORD_CHANGED"},
    {EVENT_ARM_TIMEOUT, "EVENT_ARM_TIMEOUT"},
    {EVENT_GEOPHONE_TEST, "EVENT_GEOPHONE_TEST"},
    {EVENT_GEOPHONE_TEST_DONE, "EVENT_GEOPHONE_TEST_DONE"},
    {EVENT_SETUP_CHANGED, "EVENT_SETUP_CHANGED"},
    {EVENT_STOP_AND_SAVE, "EVENT_STOP_AND_SAVE"},
    {EVENT_USER_ARM, "EVENT_USER_ARM"},
    {EVENT_REFRESH_VIEWS, "EVENT_REFRESH_VIEWS"},
    {EVENT_TRACES_STORED, "EVENT_TRACES_STORED"},
    {EVENT_SELECT_POSITION, "EVENT_SELECT_POSITION"},
    {EVENT_BOARDS_OFFLINE, "EVENT_BOARDS_OFFLINE"},
    {EVENT_TEST_SIGNAL, "EVENT_TEST_SIGNAL"},
    {EVENT_FAILURE, "EVENT_FAILURE"},
};

}  // namespace

const char* AcquisitionEventName(int code) {
  for (const EventName& e : kEventNames) {
    if (e.code == code) return e.name;
  }
  return "EVENT_UNKNOWN";
}

wxCommandEvent MakeAcquisitionEvent(int code, int value) {
  wxCommandEvent event(EVT_ACQ_COMMAND, code);
  event.SetInt(value);
  return event;
}

wxCommandEvent MakeFailureShownEvent(int value) {
  wxCommandEvent event = MakeAcquisitionEvent(EVENT_FAILURE, value);
  // An event built without this line keeps wxCommandEvent's initial extra long of 0, which differs
  // from the mark's 1.
  event.SetExtraLong(kFailureCauseShown);
  return event;
}

bool FailureCauseShown(const wxCommandEvent& event) {
  // Both parts must hold: EVENT_FAILURE with extra long 0 gives false, and so does another code
  // that carries 1.
  return event.GetId() == EVENT_FAILURE && event.GetExtraLong() == kFailureCauseShown;
}
