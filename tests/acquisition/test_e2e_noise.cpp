// The noise monitor's readings against the whole chain: boardsim (two standard boards and a
// trigger board, no hum, no drift), the real primary and the real libkestrane.so. The monitor's
// model reads all 24 channels every 50 ms; one channel made noisy in the simulator is the only
// bar above the threshold, first with sampling started as the setup dialog starts it, then with
// the instrument armed and nothing started (the armed boards sample on their own). Then monitors
// opened one after another: the boards' late reports may show sampling off for a moment after
// it was started, which never looks to the monitor like sampling stopped.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "acquisition/AcquisitionController.h"
#include "acquisition/NoiseMonitorModel.h"
#include "acquisition/support/Harness.h"
#include "acquisition/support/InstrumentChain.h"
#include "driver/kestrane.h"
#include "records/AcquisitionSetup.h"
#include "records/CableLayout.h"
#include "records/SystemConfig.h"
#include "records/TraceArray.h"
#include "support/ScopedTempDir.h"

using namespace acq_test;

namespace {

constexpr int kChannels = 24;
constexpr int kNoisyBar = 3;  // channel 4: board 0, slot 3

// A monitor of 24 bars on channels 1..24, reading through the controller.
struct ChainMonitor {
  explicit ChainMonitor(const TraceArray* traces)
      : model(traces, &layout, &graphMin, &graphMax, &peakHold, &threshold, false) {}

  // Measures every 50 ms until `done` holds or `ms` passed.
  bool MeasureUntil(const std::function<bool()>& done, int ms) {
    AcquisitionController* c = AcquisitionController::GetInstance();
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      model.Measure([c](int channel, int* value) { return c->GetChannelSample(channel, value); });
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(NoiseMonitorModel::kAlertHoldMs / 20));
    }
    return done();
  }
  // Every bar has had a reading of its own.
  bool AllRead() const {
    for (unsigned b = 0; b < model.Bars(); ++b) {
      if (model.HeldPeak(b).value <= NoiseMonitorModel::Floor()) return false;
    }
    return true;
  }
  // The bars whose held peak lies above the threshold.
  std::vector<unsigned> Above() const {
    std::vector<unsigned> bars;
    for (unsigned b = 0; b < model.Bars(); ++b) {
      if (model.HeldPeak(b).value > threshold) bars.push_back(b);
    }
    return bars;
  }

  CableLayout layout{kChannels};
  int graphMin = -120, graphMax = 0, peakHold = 5, threshold = -50;
  NoiseMonitorModel model;
};

// The monitor's checks: 24 bars all read, and only the noisy one above the threshold.
void ExpectOnlyTheNoisyBarAbove(const TraceArray& traces) {
  {
    // The server hands out the change since the previous reading: the first readings carry the
    // channels' DC offsets.
    ChainMonitor warmUp(&traces);
    warmUp.MeasureUntil([] { return false; }, 500);
  }
  ChainMonitor monitor(&traces);
  ASSERT_EQ(monitor.model.Bars(), static_cast<unsigned>(kChannels));
  const bool seen = monitor.MeasureUntil([&] { return monitor.AllRead() && !monitor.Above().empty(); }, 15000);
  EXPECT_TRUE(seen) << "bars read: " << monitor.AllRead();
  monitor.MeasureUntil([] { return false; }, 1000);
  EXPECT_EQ(monitor.Above(), std::vector<unsigned>{kNoisyBar});
  EXPECT_TRUE(monitor.model.Alert());
}

}  // namespace

TEST(NoiseEndToEnd, OneNoisyChannelIsTheOnlyBarAboveTheThresholdSampledOrArmedAndSamplingNeverLooksStopped) {
  quarlo_test::ScopedTempDir dir("acq-e2e-noise");
  InstrumentChain chain(dir.path.string(), 3, {"--boards", "std,std,trig", "--hum", "0", "--drift", "0"});
  std::string error;
  ASSERT_TRUE(chain.Start(QUARLO_BOARDSIM_BIN, QUARLO_PRIMARY_BIN, &error)) << error;
  ASSERT_TRUE(chain.WaitForBoardsRunning(3)) << chain.Output("boardsim.out");
  const int channels = SystemConfig::GetInstance()->NumberOfChannels;
  SystemConfig::GetInstance()->NumberOfChannels = kChannels;
  AcquisitionController* c = AcquisitionController::GetInstance();
  ASSERT_TRUE(c->DriverOpen);
  TraceArray traces;
  traces.Resize(kChannels, 10);
  for (int i = 0; i < kChannels; ++i) traces.Item(static_cast<unsigned>(i))->MapItem = TraceMapItem(i + 1, 1, true, true);

  // Quiet channels: no bar reaches the threshold.
  const NoiseSamplingFailure failure = StartNoiseSampling(*c);
  ASSERT_EQ(failure.code, STATUS_OK) << failure.text;
  ASSERT_TRUE(RunUntil([c] { return c->GetSamplingState(); }, 10000));
  {
    ChainMonitor quiet(&traces);
    quiet.MeasureUntil([] { return false; }, 500);
    ChainMonitor monitor(&traces);
    EXPECT_TRUE(monitor.MeasureUntil([&] { return monitor.AllRead(); }, 10000));
    monitor.MeasureUntil([] { return false; }, 500);
    EXPECT_TRUE(monitor.Above().empty()) << monitor.Above().size() << " bars above";
  }

  // Channel 4 about 30 dB below full scale.
  ASSERT_EQ(chain.Say("noise 0 3 300000"), "ok");
  ExpectOnlyTheNoisyBarAbove(traces);

  // Closing the monitor stops sampling.
  c->StopSampling();
  EXPECT_TRUE(RunUntil([c] { return !c->GetSamplingState(); }, 10000));

  // Armed, nothing started: the armed boards sample until a shot's recording ends.
  AcquisitionSetup setup;
  ASSERT_TRUE(c->Setup(setup));
  ASSERT_TRUE(c->Arm());
  ASSERT_TRUE(RunUntil([c] { return c->GetSamplingState(); }, 10000)) << "no sampling while armed";
  ExpectOnlyTheNoisyBarAbove(traces);
  c->Disarm();
  EXPECT_TRUE(RunUntil([c] { return !c->GetSamplingState(); }, 10000));

  // Each monitor sends its set-up and starts sampling; the boards' next reports may still say
  // what they did before. Whatever the sampling state does meanwhile, the monitor never finds
  // sampling stopped.
  for (int opening = 1; opening <= 3; ++opening) {
    SCOPED_TRACE(opening);
    ChainMonitor monitor(&traces);
    const NoiseSamplingFailure started = StartNoiseSampling(*c);
    ASSERT_EQ(started.code, STATUS_OK) << started.text;
    // The monitor's looks for three seconds, closer together than its ticks.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    int off = 0;
    bool stopped = false;
    while (std::chrono::steady_clock::now() < end && !stopped) {
      const bool sampling = c->GetSamplingState();
      off += sampling ? 0 : 1;
      stopped = monitor.model.SamplingStopped(sampling);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(stopped) << "sampling looked stopped, seen off " << off << " times";
    EXPECT_TRUE(c->GetSamplingState());
    // The monitor closed: sampling off until the next one opens.
    c->StopSampling();
    EXPECT_TRUE(RunUntil([c] { return !c->GetSamplingState(); }, 10000));
  }

  SystemConfig::GetInstance()->NumberOfChannels = channels;
}

