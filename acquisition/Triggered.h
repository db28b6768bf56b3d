// TRIGGERED: the boards sample after a trigger; the sampling poll waits for the end.
#pragma once

#include "acquisition/CycleState.h"

class Triggered : public CycleState {
 public:
  explicit Triggered(Acquisition_FSM* machine) : CycleState(machine, "TRIGGERED", TRIGGERED) {}

  void Enter() override;
  int DoAction(wxCommandEvent& event) override;
};
