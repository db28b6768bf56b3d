// ARM_PENDING: an automatic arm waits for the external arm input, at most VerifyTimeout.
#pragma once

#include "acquisition/CycleState.h"
#include "acquisition/StateTimeout.h"

class ArmPending : public CycleState {
 public:
  explicit ArmPending(Acquisition_FSM* machine) : CycleState(machine, "ARM_PENDING", ARM_PENDING) {}

  void Enter() override;
  int DoAction(wxCommandEvent& event) override;

  // The time-out used for a VerifyTimeout: the setup dialog's range, 100 ms to 2 minutes.
  static int TimeoutMs(int verifyTimeout);

 private:
  StateTimeout timeout_{this};
};
