// The harness of the acquisition cycle.
#include "acquisition/support/CycleHarness.h"

#include "acquisition/AcquisitionController.h"
#include "records/SystemConfig.h"

namespace acq_test {

void CycleHarness::SetUp() {
  // Records are made with the instrument's longest traces before they are cut to NoOfSamples:
  // a short maximum keeps every record small.
  maxSamples_ = SystemConfig::GetInstance()->MaxSamplesPerTrace;
  SystemConfig::GetInstance()->MaxSamplesPerTrace = 2 * kSamples;
  setup.NoOfSamples = kSamples;
  AcqHarness::SetUp();
}

void CycleHarness::TearDown() {
  CloseCycle();
  AcqHarness::TearDown();
  SystemConfig::GetInstance()->MaxSamplesPerTrace = maxSamples_;
}

void CycleHarness::FreshRecord() {
  CloseCycle();
  AcquisitionController::DestroyInstanceForTests();
  record = std::make_unique<SeismicRecord>(nullptr, 0, false);
  window.SetAcquisition(&setup, record.get());
}

Acquisition_FSM* CycleHarness::MakeCycle(std::unique_ptr<AcquisitionRules> withRules, wxEvtHandler* target,
                                         AcquisitionRepaint* repaint) {
  CloseCycle();
  wxEvtHandler* to = target ? target : &window;
  AcquisitionRepaint* paint = repaint ? repaint : (target ? nullptr : &window);
  rules = withRules ? std::move(withRules) : CreateAcquisitionRules(to, &setup, &layout, record.get(), paint);
  machine = std::make_unique<Acquisition_FSM>(to, &status, &setup, record.get(), rules.get(), paint);
  if (to == &window) window.SetMachine(machine.get());
  return machine.get();
}

void CycleHarness::CloseCycle() {
  if (machine) AcquisitionController::SetArmInputMode(SETUP_ARM_OFF, nullptr);
  DropMachine();
  rules.reset();
}

}  // namespace acq_test
