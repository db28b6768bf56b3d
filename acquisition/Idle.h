// IDLE: no data in memory. Entering it prepares a new record through the rules; an arm from here
// goes through the rules' Pre_Arm (arm sequence A).
#pragma once

#include "acquisition/CycleState.h"

class Idle : public CycleState {
 public:
  explicit Idle(Acquisition_FSM* machine) : CycleState(machine, "IDLE", IDLE) {}

  void Enter() override;
  void Exit() override;
  int DoAction(wxCommandEvent& event) override;
};
