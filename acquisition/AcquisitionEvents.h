// The acquisition events: the one command-event type EVT_ACQ_COMMAND that drives the state
// machine, and the event codes carried in its id (the integer value carries an argument or a
// status code, 0 when the code has none).
#pragma once

#include <wx/event.h>

wxDECLARE_EVENT(EVT_ACQ_COMMAND, wxCommandEvent);

enum AcquisitionEventCode {
  EVENT_ARM = 1,
  EVENT_EXTERNAL_ARM = 2,
  EVENT_CANCEL = 3,
  EVENT_FORCE_TRIG = 4,
  EVENT_SAMPLING_DONE = 5,
  EVENT_TRANSFER = 6,
  EVENT_TRANSFER_DONE = 7,
  EVENT_SAVE = 8,
  EVENT_FORCE_SAVE = 9,
  EVENT_SAVE_AS = 10,
  EVENT_SAVED = 11,
  EVENT_TRIGGERED = 13,
  EVENT_ACCEPT = 14,
  EVENT_REJECT = 15,
  EVENT_DELETE_SHOT = 16,
  EVENT_CLEAR_ALL_TRACES = 17,
  EVENT_CLEAR_ACTIVE_TRACES = 18,
  EVENT_CLEAR_CURRENT_TRACE = 19,
  EVENT_RECORD_CHANGED = 20,
  EVENT_ARM_TIMEOUT = 21,
  EVENT_GEOPHONE_TEST = 22,
  EVENT_GEOPHONE_TEST_DONE = 23,
  EVENT_SETUP_CHANGED = 25,
  EVENT_STOP_AND_SAVE = 26,
  EVENT_USER_ARM = 27,
  EVENT_REFRESH_VIEWS = 28,
  EVENT_TRACES_STORED = 29,
  EVENT_SELECT_POSITION = 30,
  EVENT_BOARDS_OFFLINE = 31,  // the system monitor found the boards offline or no longer armed
  EVENT_TEST_SIGNAL = 0xAAAA,
  EVENT_FAILURE = 0xFFFF,
};

// The code's name as the log shows it ("EVENT_USER_ARM"); "EVENT_UNKNOWN" for any other number.
const char* AcquisitionEventName(int code);

// A queued-ready EVT_ACQ_COMMAND event with the code as id and the value as integer.
wxCommandEvent MakeAcquisitionEvent(int code, int value = 0);

// EVENT_FAILURE's extra value when whoever failed has already shown the operator the cause in a
// box of its own: the state then shows no second box for the same failure.
constexpr long kFailureCauseShown = 1;

// A queued-ready EVENT_FAILURE with the status code as value, marked as told (kFailureCauseShown).
wxCommandEvent MakeFailureShownEvent(int value);

// Whether an EVENT_FAILURE's cause has been shown already.
bool FailureCauseShown(const wxCommandEvent& event);
