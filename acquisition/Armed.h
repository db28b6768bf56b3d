// ARMED: the instrument is armed and the trigger poll runs; the noise monitor is open while the
// setup enables it.
#pragma once

#include "acquisition/CycleState.h"

class Armed : public CycleState {
 public:
  explicit Armed(Acquisition_FSM* machine) : CycleState(machine, "ARMED", ARMED) {}

  void Enter() override;
  void Exit() override;
  int DoAction(wxCommandEvent& event) override;
};
