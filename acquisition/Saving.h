// SAVING: the main window writes the record; its answer (saved or failed) ends the state.
#pragma once

#include "acquisition/CycleState.h"

class Saving : public CycleState {
 public:
  explicit Saving(Acquisition_FSM* machine) : CycleState(machine, "SAVING", SAVING) {}

  void Enter() override;
  int DoAction(wxCommandEvent& event) override;
};
