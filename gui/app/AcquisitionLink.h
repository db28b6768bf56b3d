// What the main window and the record windows use of the acquisition engine, in one place: the
// event codes they post or read (carried by EVT_ACQ_COMMAND), and whether the driver facade can
// acquire (driver open or simulated data).
#pragma once

#include <wx/event.h>

#include <functional>

#include "acquisition/AcquisitionEvents.h"

namespace AcquisitionLink {

// Event codes of the state machine: the engine's own.
using ::EVENT_CANCEL;
using ::EVENT_FAILURE;
using ::EVENT_FORCE_TRIG;
using ::EVENT_GEOPHONE_TEST;
using ::EVENT_RECORD_CHANGED;
using ::EVENT_REFRESH_VIEWS;
using ::EVENT_SAVE;
using ::EVENT_SAVE_AS;
using ::EVENT_SAVED;
using ::EVENT_SELECT_POSITION;
using ::EVENT_SETUP_CHANGED;
using ::EVENT_TRACES_STORED;
using ::EVENT_USER_ARM;

// Whether the driver facade can acquire: its driver-open flag or its simulated-data flag
// (AcquisitionController::GetInstance: DriverOpen || Simulated).
bool IsControllerUsable();

// Replaces how IsControllerUsable answers (tests; an empty function restores the default) and
// returns the previous one.
using ControllerProbe = std::function<bool()>;
ControllerProbe SetControllerProbe(ControllerProbe probe);

// Takes the boards' channel count (once, with the driver open, every configured board online
// and its channels known), whatever the registry holds; the count taken, or 0 when nothing was
// taken. The caller judges the stored settings against it and tells the operator
// (TellInstrumentChannelCount) once its windows can show it.
int TakeInstrumentChannelCount();
// Tells the operator that the boards' `channels` are used where the registry holds no usable
// channel count or another one; nothing where the two agree.
void TellInstrumentChannelCount(int channels);

// The geophone channels as the instrument tells them (where its trigger board begins), with the
// driver open; otherwise the count stays as it was.
void UpdateGeophoneChannels();

// A key was pressed: the LCD backlight goes on when the controller reports it off.
void WakeDisplay();

// Queues an acquisition event on `window` itself (never through its pushed handlers), the way
// Acquisition_FSM::PostEvent does.
void PostEvent(wxEvtHandler* window, int code, int value = 0);
// The same with a text (EVENT_SAVED carries the name of the file written).
void PostEvent(wxEvtHandler* window, int code, int value, const wxString& text);
// EVENT_FAILURE with the status code `value` for a failure whose cause the operator has just been
// shown in a box: the acquisition adds no box of its own.
void PostFailureShown(wxEvtHandler* window, int value);

}  // namespace AcquisitionLink
