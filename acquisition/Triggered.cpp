// The TRIGGERED state.
#include "acquisition/Triggered.h"

#include <wx/intl.h>
#include <wx/log.h>

#include "acquisition/AcquisitionController.h"
#include "acquisition/AcquisitionEvents.h"
#include "acquisition/Acquisition_FSM.h"
#include "records/SeismicRecord.h"
#include "records/TextCodec.h"

void Triggered::Enter() {
  Status(wxTRANSLATE("<<< TRIGGERED >>>"), AcqColour::Yellow, AcqColour::Black);
  // A record's acquisition time is the trigger of its first shot: of this shot while nothing is
  // stacked yet (a shot rejected or deleted before it leaves the record empty again).
  if (Record().Traces->IsClear()) {
    wxDateTime now = wxDateTime::Now();
    now.SetMillisecond(0);
    Record().Header.AcquisitionTime = now;
  }
  double latitude = 0, longitude = 0, altitude = 0;
  if (Controller().GetGPSLocation(&latitude, &longitude, &altitude)) {
    Record().Header.GpsText = TextCodec::CFormat("LAT %f LONG %f ALT %fm", latitude, longitude, altitude);
  } else {
    Record().Header.GpsText = _("N/A");
  }
  StartThread(NotifyReady::Create, Machine()->Target());
}

int Triggered::DoAction(wxCommandEvent& event) {
  switch (event.GetId()) {
    case EVENT_CANCEL:
      KillThread();
      Controller().Disarm();
      Controller().OnDataAcquired();
      return Rest();
    case EVENT_SAMPLING_DONE:
      // Only the end of this state's own poll counts.
      if (!TakePollEvent(event)) return 0;
      wxLogMessage("Data acquired");
      Controller().Disarm();
      Controller().OnDataAcquired();
      QueueEvent(EVENT_TRANSFER);
      return TRANSFERRING;
    case EVENT_STOP_AND_SAVE:
      // The shot being sampled is dropped; the stack in memory is saved.
      KillThread();
      Controller().Disarm();
      return SaveStack();
    default:
      return 0;
  }
}
