// The harness with the acquisition cycle's nine states and survey rules: a spread of 24
// receivers, short traces (1000 samples), the rules by the layout's MeasureMode (or given), and
// the machine on the harness's window or on another target. Tear-down closes as the acquisition
// window does: arm input off without a receiver, then the machine, then the rules.
#pragma once

#include <memory>

#include "acquisition/AcquisitionRules.h"
#include "acquisition/support/Harness.h"
#include "records/CableLayout.h"

namespace acq_test {

class CycleHarness : public AcqHarness {
 protected:
  static constexpr int kSamples = 1000;

  void SetUp() override;
  void TearDown() override;

  // A fresh record for the next machine (the controller is made anew as well).
  void FreshRecord();
  // The nine-state machine on `target` (default the window, which then dispatches to it) with
  // `withRules` (default: by the layout's MeasureMode), repainting `repaint`.
  Acquisition_FSM* MakeCycle(std::unique_ptr<AcquisitionRules> withRules = nullptr, wxEvtHandler* target = nullptr,
                             AcquisitionRepaint* repaint = nullptr);
  // As the acquisition window closes: the arm input off with no receiver, the machine, the rules.
  void CloseCycle();
  // The machine on the window, then the acquisition window's start-up calls: power save off, the
  // arm input with the machine as receiver, the arm output, the whole set-up, an arm, 100 ms, a
  // disarm, power save on.
  Acquisition_FSM* OpenWindow();
  // Runs the loop until the machine is in `state`.
  bool Until(int state, int timeoutMs = 5000);
  // A SEG-2 file read back (null when it cannot be read).
  static std::unique_ptr<SeismicRecord> ReadBack(const std::string& path);

  CableLayout layout{kTraces};
  std::unique_ptr<AcquisitionRules> rules;

 private:
  int maxSamples_ = 0;
};

}  // namespace acq_test
