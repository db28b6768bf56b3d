// The standard acquisition cycle against the whole chain: boardsim (two standard boards and a
// trigger board, no hum, no drift, the noise-free truth of every shot dumped), the real primary
// and the real libkestrane.so, with the harness as the acquisition window after its start-up
// calls and the standard rules. Three runs: a record of two stacked shots fired by the
// simulator, an arm refused while a board is down, and a second shot armed by the external arm
// input.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <limits>

#include "acquisition/AcquisitionController.h"
#include "acquisition/AcquisitionEvents.h"
#include "acquisition/support/BoardTruth.h"
#include "acquisition/support/CycleHarness.h"
#include "acquisition/support/InstrumentChain.h"
#include "driver/kestrane.h"
#include "records/SystemConfig.h"
#include "records/TextCodec.h"
#include "support/ScopedTempDir.h"

namespace fs = std::filesystem;
using namespace acq_test;

namespace {

constexpr int kLeadIn = 5000;  // frames each board records before the window
constexpr int kChainTraces = 24;

// The shot number in boardsim's reply to "fire" ("ok shot 3 ..."); 0 when it did not fire.
int FiredShot(const std::string& reply) {
  int shot = 0;
  return std::sscanf(reply.c_str(), "ok shot %d", &shot) == 1 ? shot : 0;
}

class CycleEndToEnd : public CycleHarness {
 protected:
  // F2 as the operator presses it.
  void UserArm() { ASSERT_TRUE(machine->DoAction(EVENT_USER_ARM)); }

  // Fires a shot once the machine is armed; its boardsim number.
  int Fire(InstrumentChain& chain) {
    EXPECT_TRUE(Until(ARMED, 20000)) << machine->GetStateName();
    const std::string reply = chain.Say("fire");
    const int shot = FiredShot(reply);
    EXPECT_GT(shot, 0) << reply;
    return shot;
  }
  bool Saved(size_t files) {
    return RunUntil([&] { return window.savedFiles.size() == files && machine->GetStateId() == IDLE; }, 30000);
  }
};

void ExpectTracesFitTheirChannels(const SeismicRecord& r, const fs::path& truthDir, const std::vector<int>& shots) {
  acq_test::ExpectTracesFitTheirChannels(r, truthDir, shots, kLeadIn);
}

}  // namespace

TEST_F(CycleEndToEnd, RecordsOfStackedShotsABoardDownAndAnExternallyArmedShot) {
  quarlo_test::ScopedTempDir dir("acq-e2e-cycle");
  const fs::path truthDir = dir.path / "truth";
  fs::create_directories(truthDir);
  InstrumentChain chain(dir.path.string(), 3,
                        {"--boards", "std,std,trig", "--hum", "0", "--drift", "0", "--max-record", "0.2",
                         "--dump-truth", truthDir.string()});
  std::string error;
  ASSERT_TRUE(chain.Start(QUARLO_BOARDSIM_BIN, QUARLO_PRIMARY_BIN, &error)) << error;
  ASSERT_TRUE(chain.WaitForBoardsRunning(3)) << chain.Output("boardsim.out");
  SystemConfig::GetInstance()->NumberOfChannels = kChainTraces;

  // Run 1: 24 traces in reverse channel order, two of them reversed in polarity; two shots
  // stacked automatically, fired by the simulator, saved, and a new record follows.
  setup.SampleInterval = 1000;
  setup.NoOfStacks = 2;
  setup.StackingMode = STACK_AUTO;
  setup.ChannelCalibratedDCRemoval = true;
  for (int j = 0; j < kChainTraces; ++j) {
    layout.TraceMap[static_cast<size_t>(j)] = TraceMapItem(kChainTraces - j, j == 3 || j == 10 ? -1 : 1, true, true);
  }
  OpenWindow();
  AcquisitionController* c = AcquisitionController::GetInstance();
  ASSERT_TRUE(c->DriverOpen);
  const int number = SystemConfig::GetInstance()->RecordNumber;
  UserArm();
  const int first = Fire(chain);
  ASSERT_TRUE(RunUntil([&] { return c->ShotCount == 1; }, 20000)) << machine->GetStateName();
  const int second = Fire(chain);
  ASSERT_TRUE(Saved(1)) << machine->GetStateName() << "\n" << chain.Output("primary.out");
  EXPECT_NE(window.savedFiles[0].find(TextCodec::CFormat("DAT_%04d.sg2", number).utf8_string()), std::string::npos);
  {
    const auto saved = ReadBack(window.savedFiles[0]);
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->Traces->GetCount(), static_cast<unsigned>(kChainTraces));
    for (int j = 0; j < kChainTraces; ++j) {
      const Trace& trace = *saved->Traces->Item(static_cast<unsigned>(j));
      EXPECT_EQ(trace.MapItem.channel, kChainTraces - j) << j;
      EXPECT_EQ(trace.MapItem.polarity, j == 3 || j == 10 ? -1 : 1) << j;
      EXPECT_EQ(trace.StackCount, 2u) << j;
      EXPECT_EQ(trace.Samples.size(), static_cast<size_t>(kSamples)) << j;
    }
    ExpectTracesFitTheirChannels(*saved, truthDir, {first, second});
  }
  EXPECT_EQ(machine->GetStateId(), IDLE);
  EXPECT_EQ(record->RecordName, TextCodec::CFormat("DAT_%04d", number + 1));
  EXPECT_FALSE(getArmState());

  // Run 2: with a board down F2 is refused and nothing is armed; back up, F2 arms.
  ASSERT_EQ(chain.Say("down 1"), "ok");
  ASSERT_TRUE(RunUntil([&] { return !c->IsOnline(); }, 20000));
  const size_t accepted = chain.Count("boardsim.out", "board 1: data connection accepted");
  UserArm();
  ASSERT_EQ(prompt.boxes.size(), 1u);
  EXPECT_EQ(prompt.boxes[0].caption, "Measurement boards are not online");
  EXPECT_EQ(machine->GetStateId(), IDLE);
  EXPECT_FALSE(getArmState());
  ASSERT_EQ(chain.Say("up 1"), "ok");
  ASSERT_TRUE(RunUntil([&] { return chain.Count("boardsim.out", "board 1: data connection accepted") > accepted; },
                       30000));
  ASSERT_TRUE(RunUntil([&] { return c->IsOnline(); }, 20000));
  Pump(300);  // the board runs right after its data connection
  UserArm();
  EXPECT_EQ(machine->GetStateId(), ARMED);
  EXPECT_TRUE(getArmState());
  ASSERT_TRUE(machine->DoAction(EVENT_CANCEL));
  EXPECT_EQ(machine->GetStateId(), IDLE);

  // Run 3: the external arm input verified: after the first shot the machine waits for it; the
  // rising input arms the second shot into the same record.
  CloseCycle();
  ASSERT_EQ(chain.Say("auxin 0"), "ok");
  setup.ArmInputMode = SETUP_ARM_TTL_RISING;
  setup.ExternalArmVerify = true;
  setup.VerifyTimeout = 60000;
  OpenWindow();
  UserArm();
  const int third = Fire(chain);
  ASSERT_TRUE(Until(ARM_PENDING, 20000)) << machine->GetStateName();
  Pump(500);
  EXPECT_EQ(machine->GetStateId(), ARM_PENDING) << "waits for the arm input";
  EXPECT_FALSE(getArmState());
  ASSERT_EQ(chain.Say("auxin 1"), "ok");
  const int fourth = Fire(chain);
  ASSERT_TRUE(Saved(2)) << machine->GetStateName();
  {
    const auto saved = ReadBack(window.savedFiles[1]);
    ASSERT_TRUE(saved);
    for (unsigned i = 0; i < saved->Traces->GetCount(); ++i) EXPECT_EQ(saved->Traces->Item(i)->StackCount, 2u) << i;
    ExpectTracesFitTheirChannels(*saved, truthDir, {third, fourth});
  }
  EXPECT_TRUE(log.Contains("External ARM received..."));
  ASSERT_EQ(chain.Say("auxin 0"), "ok");
  CloseCycle();  // while the chain still runs
}
