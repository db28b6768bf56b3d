// TRANSFERRING: the samples of the shot are fetched and stacked into the record.
#pragma once

#include "acquisition/CycleState.h"

class Transferring : public CycleState {
 public:
  explicit Transferring(Acquisition_FSM* machine) : CycleState(machine, "TRANSFERRING", TRANSFERRING) {}

  void Enter() override;
  int DoAction(wxCommandEvent& event) override;

 private:
  int Stack();
};
