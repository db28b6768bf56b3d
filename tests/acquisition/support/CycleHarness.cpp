// The harness of the acquisition cycle.
#include "acquisition/support/CycleHarness.h"

#include <wx/wfstream.h>

#include <chrono>
#include <thread>

#include "acquisition/AcquisitionController.h"
#include "records/SEG2_File.h"
#include "records/SystemConfig.h"

namespace acq_test {

void CycleHarness::SetUp() {
  // Records are made with the instrument's longest traces before they are cut to NoOfSamples:
  // a short maximum keeps every record small.
  maxSamples_ = SystemConfig::GetInstance()->MaxSamplesPerTrace;
  SystemConfig::GetInstance()->MaxSamplesPerTrace = 2 * kSamples;
  // Must precede the base set-up, which sizes the record's traces by NoOfSamples.
  setup.NoOfSamples = kSamples;
  AcqHarness::SetUp();
}

void CycleHarness::TearDown() {
  // Comes before the base tear-down, which destroys the controller: switching the arm input off
  // would otherwise come after that.
  CloseCycle();
  AcqHarness::TearDown();
  SystemConfig::GetInstance()->MaxSamplesPerTrace = maxSamples_;
}

void CycleHarness::FreshRecord() {
  // The machine and the rules hold pointers to the old record, so they must go before it is
  // replaced.
  CloseCycle();
  AcquisitionController::DestroyInstanceForTests();
  record = std::make_unique<SeismicRecord>(nullptr, 0, false);
  window.SetAcquisition(&setup, record.get());
}

Acquisition_FSM* CycleHarness::MakeCycle(std::unique_ptr<AcquisitionRules> withRules, wxEvtHandler* target,
                                         AcquisitionRepaint* repaint) {
  CloseCycle();
  wxEvtHandler* to = target ? target : &window;
  // A foreign target without its own `repaint` gets none; the window repaints only when it is the
  // target.
  AcquisitionRepaint* paint = repaint ? repaint : (target ? nullptr : &window);
  // The machine gets a plain pointer to the rules, so they are made before it and released after
  // it.
  rules = withRules ? std::move(withRules) : CreateAcquisitionRules(to, &setup, &layout, record.get(), paint);
  machine = std::make_unique<Acquisition_FSM>(to, &status, &setup, record.get(), rules.get(), paint);
  if (to == &window) window.SetMachine(machine.get());
  return machine.get();
}

void CycleHarness::CloseCycle() {
  // Done while the machine still exists, so that the arm input no longer names it as receiver when
  // it is destroyed. Without a machine there is nothing to detach, and the call is skipped.
  if (machine) AcquisitionController::SetArmInputMode(SETUP_ARM_OFF, nullptr);
  DropMachine();
  rules.reset();
}

Acquisition_FSM* CycleHarness::OpenWindow() {
  MakeCycle();
  AcquisitionController* controller = AcquisitionController::GetInstance();
  controller->SetPowerSave(false);
  AcquisitionController::SetArmInputMode(setup.ArmInputMode, machine.get());
  controller->SetArmOutputMode(setup);
  controller->Setup(setup);
  controller->Arm();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  controller->Disarm();
  controller->SetPowerSave(true);
  return machine.get();
}

bool CycleHarness::Until(int state, int timeoutMs) {
  // A missing machine counts as not there yet, so the wait ends in false at the timeout.
  return RunUntil([&] { return machine && machine->GetStateId() == state; }, timeoutMs);
}

std::unique_ptr<SeismicRecord> CycleHarness::ReadBack(const std::string& path) {
  wxFileInputStream in(wxString::FromUTF8(path));
  if (!in.IsOk()) return nullptr;
  auto read = std::make_unique<SeismicRecord>(nullptr, 0, false);
  SEG2_File reader(&in, nullptr);
  // Any reader status other than STATUS_OK gives null, so a partly read record never reaches the
  // test.
  if (reader.Read(read.get()) != STATUS_OK) return nullptr;
  return read;
}

}  // namespace acq_test
