// Automatic first-break picks on a default shot over the whole chain: boardsim with its default
// signals (offsets, drift, hum, noise, the refraction spread), the real primary and
// libkestrane.so, the acquisition window at its default 100 us and 4096 samples, with the
// instrument's low cut and 50 Hz notch off and on. Every trace's pick lies on its arrival's
// leading edge in the simulator's truth: not before its onset, and before the wavelet's peak;
// never the record's last sample.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "AcquisitionWindowEndToEnd.h"
#include "GeophoneTruth.h"
#include "MainWindowFixture.h"
#include "acquisition/support/InstrumentChain.h"
#include "display/QuarloIds.h"
#include "gui/record/AcquisitionViewFrame.h"
#include "records/AcquisitionSetup.h"
#include "records/SystemConfig.h"
#include "records/TraceArray.h"
#include "support/ScopedEnv.h"
#include "support/ScopedTempDir.h"

namespace fs = std::filesystem;
using namespace quarlo_test;

namespace {

constexpr int kChannels = 24;

class AutoPicksEndToEnd : public AcquisitionWindowEndToEnd, public testing::WithParamInterface<bool> {};

TEST_P(AutoPicksEndToEnd, EveryTraceIsPickedOnItsFirstBreak) {
  const bool filtered = GetParam();
  ScopedTempDir dir("acq-window-e2e-picks");
  const fs::path truthDir = dir.path / "truth";
  fs::create_directories(truthDir);
  acq_test::InstrumentChain chain(dir.path.string(), 2, {"--boards", "std,std", "--dump-truth", truthDir.string()});
  ASSERT_NO_FATAL_FAILURE(StartTwoBoards(chain));

  ScopedWorkingDirectory here(dir.path);
  SystemConfig::GetInstance()->NumberOfChannels = kChannels;
  MakeFrame();
  AcquisitionSetup& setup = frame->acquisitionSetup;
  setup.NoiseMonitorEnabled = 0;
  if (filtered) {
    setup.LowcutFilterEnabled = 1;
    setup.NotchFilter = NOTCH_50HZ;
  }
  AcquisitionViewFrame* window = OpenAcquisitionWindow(kChannels);
  ASSERT_NE(window, nullptr);
  PumpEvents(200);

  Command(window, ID_ARM);
  ASSERT_TRUE(RunUntil([&] { return window->GetStateId() == 4; }, 60000)) << window->stateMachine->GetStateName();
  const std::string reply = chain.Say("fire");
  int fired = 0;
  ASSERT_EQ(std::sscanf(reply.c_str(), "ok shot %d", &fired), 1) << reply;
  ASSERT_TRUE(RunUntil([&] { return window->traces->Item(0)->StackCount == 1u && window->GetStateId() <= 4; }, 30000))
      << window->stateMachine->GetStateName();
  Command(window, ID_DISARM);
  RunUntil([&] { return window->GetStateId() <= 2; }, 10000);

  Command(window, ID_AUTO_PICK);
  const std::vector<Phone> truth = ReadPhonesOfTwoBoards(truthDir, fired);
  ASSERT_EQ(truth.size(), static_cast<size_t>(kChannels));
  ASSERT_EQ(window->traces->GetCount(), static_cast<unsigned>(kChannels));
  for (unsigned i = 0; i < window->traces->GetCount(); ++i) {
    const Trace* trace = window->traces->Item(i);
    const Phone& p = truth[static_cast<size_t>(trace->MapItem.channel - 1)];
    const double dt = trace->SampleInterval;
    ASSERT_GT(p.firstArrival, 0) << "trace " << i + 1;
    ASSERT_GT(p.waveletHz, 0) << "trace " << i + 1;
    const double onset = p.firstArrival / dt;
    const double peak = (p.firstArrival + 1.0 / p.waveletHz) / dt;
    EXPECT_GE(trace->Pick, onset - 2) << "trace " << i + 1 << ", onset " << onset;
    EXPECT_LT(trace->Pick, peak) << "trace " << i + 1 << ", onset " << onset;
    EXPECT_LT(trace->Pick, static_cast<int>(trace->Samples.size()) - 1) << "trace " << i + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(Filters, AutoPicksEndToEnd, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "FiltersOn" : "FiltersOff");
                         });

}  // namespace
