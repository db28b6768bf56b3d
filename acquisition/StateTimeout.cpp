// The pending-arm time-out.
#include "acquisition/StateTimeout.h"

#include <wx/log.h>

#include "acquisition/AcquisitionEvents.h"
#include "acquisition/Acquisition_FSM.h"

// Posts the expiry to the machine as an event instead of changing state here.
void StateTimeout::Notify() {
  wxLogMessage("Pending timeout.");
  owner_->Machine()->PostEvent(EVT_ACQ_COMMAND, EVENT_ARM_TIMEOUT, 0);
}
