// TESTING: the acquisition window runs the geophone test and shows its record until the test
// ends.
#pragma once

#include "acquisition/CycleState.h"

class Testing : public CycleState {
 public:
  explicit Testing(Acquisition_FSM* machine) : CycleState(machine, "TESTING", TESTING) {}

  void Enter() override;
  void Exit() override;
  int DoAction(wxCommandEvent& event) override;
};
