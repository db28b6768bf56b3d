// NOT_ARMED: data in memory, not armed. Saves, deletes the last shot, and arms again with the
// record's traces kept (arm sequence B).
#pragma once

#include "acquisition/CycleState.h"

class NotArmed : public CycleState {
 public:
  explicit NotArmed(Acquisition_FSM* machine) : CycleState(machine, "NOT_ARMED", NOT_ARMED) {}

  void Enter() override;
  int DoAction(wxCommandEvent& event) override;

 private:
  int Save();
  int DeleteLastShot();
  int ArmAgain();
};
