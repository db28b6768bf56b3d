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
  // F3 (in common offset also Ctrl+F3 and every stop and save): the rules' Pre_Save, then the
  // main window writes the record, or the rules stored the traces themselves.
  int Save();
  // Shift+F3: in common offset the shot is stored as trace files first.
  int SaveAs();
  int DeleteLastShot();
  int ArmAgain();
};
