// DATA_PENDING: a previewed shot is shown alone and waits to be accepted into the stack or
// rejected. Leaving the state arms for the next shot.
#pragma once

#include "acquisition/CycleState.h"

class DataPending : public CycleState {
 public:
  explicit DataPending(Acquisition_FSM* machine) : CycleState(machine, "DATA_PENDING", DATA_PENDING) {}

  void Enter() override;
  void Exit() override;
  int DoAction(wxCommandEvent& event) override;
};
