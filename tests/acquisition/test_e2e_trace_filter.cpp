// The anti-alias filter that records carry, against the whole chain: boardsim (two standard
// boards and a trigger board with the simulator's default signals), the real primary and the
// real libkestrane.so, with the harness as the acquisition window and the standard rules. At
// every sample interval the setup dialog offers, a shot saved as an acquisition record and a
// geophone test's record carry in ALIAS_FILTER what the instrument answers for that interval,
// though the set-up still holds the figures of the interval before (or none at all): read back
// through the program's reader and through the file's own strings.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "acquisition/AcquisitionController.h"
#include "acquisition/AcquisitionEvents.h"
#include "acquisition/support/CycleHarness.h"
#include "acquisition/support/InstrumentChain.h"
#include "display/AcquisitionSetupTables.h"
#include "display/QuarloIds.h"
#include "driver/kestrane.h"
#include "records/SystemConfig.h"
#include "support/ScopedTempDir.h"
#include "support/Seg2Strings.h"

namespace fs = std::filesystem;
using namespace acq_test;
using AcquisitionSetupTables::ItemsOf;

namespace {

constexpr int kChainTraces = 24;

class TraceFilterEndToEnd : public CycleHarness {
 protected:
  bool Saved(size_t files) {
    return RunUntil([&] { return window.savedFiles.size() == files && machine->GetStateId() == IDLE; }, 30000);
  }

  // Every trace of the file carries cutoff and slope, by the program's reader and by the strings.
  void ExpectAliasFilter(const std::string& path, int cutoff, int slope) {
    SCOPED_TRACE(path);
    const auto saved = ReadBack(path);
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->Traces->GetCount(), static_cast<unsigned>(kChainTraces));
    for (unsigned i = 0; i < saved->Traces->GetCount(); ++i) {
      EXPECT_EQ(saved->Traces->Item(i)->Filter.AliasFrequency, cutoff) << "trace " << i + 1;
      EXPECT_EQ(saved->Traces->Item(i)->Filter.AliasSlope, slope) << "trace " << i + 1;
    }
    const auto strings = quarlo_test::Seg2TraceStrings(path);
    ASSERT_EQ(strings.size(), static_cast<size_t>(kChainTraces));
    const std::string expected = std::to_string(cutoff) + " " + std::to_string(slope);
    for (size_t i = 0; i < strings.size(); ++i) {
      const auto found = strings[i].find("ALIAS_FILTER");
      ASSERT_NE(found, strings[i].end()) << "trace " << i + 1;
      EXPECT_EQ(found->second, expected) << "trace " << i + 1;
    }
  }
};

}  // namespace

TEST_F(TraceFilterEndToEnd, RecordsAndGeophoneTestsCarryTheInstrumentsAntiAliasFilterAtEveryInterval) {
  quarlo_test::ScopedTempDir dir("acq-e2e-trace-filter");
  InstrumentChain chain(dir.path.string(), 3, {"--boards", "std,std,trig", "--max-record", "0.2"});
  std::string error;
  ASSERT_TRUE(chain.Start(QUARLO_BOARDSIM_BIN, QUARLO_PRIMARY_BIN, &error)) << error;
  ASSERT_TRUE(chain.WaitForBoardsRunning(3)) << chain.Output("boardsim.out");
  SystemConfig::GetInstance()->NumberOfChannels = kChainTraces;

  // One shot per record, saved at once; the set-up starts with the figures of no interval.
  setup.NoOfStacks = 1;
  setup.StackingMode = STACK_AUTO;
  ASSERT_EQ(setup.AliasFrequency, 0);
  OpenWindow();
  AcquisitionController* c = AcquisitionController::GetInstance();
  ASSERT_TRUE(c->DriverOpen);
  // The geophone test's relay waits shortened: the test looks at the record's labels.
  c->SetSleepFunction([](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(std::min(ms, 50))); });

  size_t files = 0;
  for (const char* item : ItemsOf(ID_ACQSETUP_SAMPLE_INTERVAL)) {
    const int interval = std::stoi(item);
    SCOPED_TRACE(testing::Message() << interval << " us");
    // The instrument's answer, asked here; the simulator filters at 0.4 of the sampling rate
    // with 120 dB per octave.
    int cutoff = -1, slope = -1;
    getSampleIntervalInfo(interval, &cutoff, &slope, nullptr, nullptr);
    EXPECT_EQ(cutoff, 400000 / interval);
    EXPECT_EQ(slope, 120);

    // The interval changed without the setup dialog: the figures of the one before stay.
    setup.SampleInterval = interval;
    ASSERT_TRUE(machine->DoAction(EVENT_USER_ARM));
    ASSERT_TRUE(Until(ARMED, 20000)) << machine->GetStateName();
    const std::string reply = chain.Say("fire");
    ASSERT_EQ(reply.rfind("ok shot", 0), 0u) << reply;
    ASSERT_TRUE(Saved(++files)) << machine->GetStateName() << "\n" << chain.Output("primary.out");
    ExpectAliasFilter(window.savedFiles.back(), cutoff, slope);

    // The geophone test's record at the same interval, the set-up's figures spoilt first.
    setup.SetSampleInterval(interval, 0, 12);
    ASSERT_TRUE(machine->DoAction(EVENT_GEOPHONE_TEST));
    ASSERT_TRUE(RunUntil([&] { return window.savedFiles.size() == files + 1 && machine->GetStateId() == IDLE; },
                         30000))
        << machine->GetStateName();
    ++files;
    EXPECT_NE(window.savedFiles.back().find("TEST_"), std::string::npos) << window.savedFiles.back();
    ExpectAliasFilter(window.savedFiles.back(), cutoff, slope);
  }
  CloseCycle();  // while the chain still runs
}
