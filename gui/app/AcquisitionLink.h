// What the main window and the record windows use of the acquisition engine, in one place: the
// event type of the state machine's events, the event codes they post or read, and whether the
// driver facade can acquire (driver open or simulated data). The engine's own names are used;
// this file alone says where they come from, so that the windows build and are tested without
// the engine.
#pragma once

#include <wx/event.h>

#include <functional>

namespace AcquisitionLink {

// The event type EVT_ACQ_COMMAND: a command event whose id is an event code and whose integer
// value is its argument.
const wxEventTypeTag<wxCommandEvent>& AcqCommandEvent();

// Event codes of the state machine, with the engine's numbers.
enum EventCode : int {
  EVENT_CANCEL = 3,
  EVENT_FORCE_TRIG = 4,
  EVENT_SAVED = 11,
  EVENT_RECORD_CHANGED = 20,
  EVENT_GEOPHONE_TEST = 22,
  EVENT_SETUP_CHANGED = 25,
  EVENT_USER_ARM = 27,
  EVENT_REFRESH_VIEWS = 28,
  EVENT_TRACES_STORED = 29,
  EVENT_SELECT_POSITION = 30,
  EVENT_FAILURE = 0xFFFF,
};

// State identifiers the main window compares with.
inline constexpr int kStateNotArmed = 2;

// Whether the driver facade can acquire: its driver-open flag or its simulated-data flag
// (AcquisitionController::GetInstance: DriverOpen || Simulated).
bool IsControllerUsable();

// Replaces how IsControllerUsable answers (tests; an empty function restores the default) and
// returns the previous one.
using ControllerProbe = std::function<bool()>;
ControllerProbe SetControllerProbe(ControllerProbe probe);

// A key was pressed: the LCD backlight goes on when the controller reports it off.
void WakeDisplay();

// Queues an acquisition event on `window` itself (never through its pushed handlers), the way
// Acquisition_FSM::PostEvent does.
void PostEvent(wxEvtHandler* window, int code, int value = 0);

}  // namespace AcquisitionLink
