// The controller against the whole chain: boardsim (two standard boards and a trigger board),
// the real primary and the real libkestrane.so. A manual shot is set up, armed, triggered,
// transferred and stacked, and each channel's trace is compared with the simulator's noise-free
// truth; then the geophone test records the geophones' ringing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "acquisition/AcquisitionController.h"
#include "records/AcquisitionSetup.h"
#include "records/SeismicRecord.h"
#include "support/Eventually.h"
#include "acquisition/support/LogCapture.h"
#include "acquisition/support/BoardTruth.h"
#include "acquisition/support/InstrumentChain.h"
#include "support/ScopedTempDir.h"

namespace fs = std::filesystem;

using acq_test::BoardTruth;

namespace {

constexpr int kChannels = 28;  // 12 + 12 + 4
constexpr int kSamples = 1000;
constexpr int kLeadIn = 5000;

// Board and slot of logical channel c (from 1): the standard boards first, the trigger board last.
int BoardOf(int c) { return c <= 24 ? (c - 1) / 12 : 2; }
int SlotOf(int c) { return c <= 24 ? (c - 1) % 12 : c - 25; }

std::unique_ptr<SeismicRecord> AllChannels() {
  auto record = std::make_unique<SeismicRecord>(nullptr, 0, false);
  record->Traces->Resize(kChannels, kSamples);
  for (int i = 0; i < kChannels; ++i) record->Traces->Item(i)->MapItem = TraceMapItem(i + 1, 1, true, true);
  return record;
}

// Largest difference between each trace (less `withOffset` the channel's DC offset) and its
// channel's truth, and the largest truth value met.
void Compare(const TraceArray& traces, const BoardTruth truth[3], bool withOffset, double* worst,
             double* loudest) {
  *worst = 0;
  *loudest = 0;
  for (int c = 1; c <= kChannels; ++c) {
    const BoardTruth& t = truth[BoardOf(c)];
    const int slot = SlotOf(c);
    const double offset = withOffset ? t.offset.at(static_cast<size_t>(slot)) : 0.0;
    const Trace& trace = *traces.Item(static_cast<unsigned>(c - 1));
    for (int k = 0; k < kSamples; ++k) {
      const double expected = t.At(kLeadIn + k, slot);
      *worst = std::max(*worst, std::fabs(trace.Samples[static_cast<size_t>(k)] - offset - expected));
      *loudest = std::max(*loudest, std::fabs(expected));
    }
  }
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

}  // namespace

TEST(ControllerEndToEnd, AShotAndAGeophoneTestThroughTheWholeChain) {
  quarlo_test::ScopedTempDir dir("acq-e2e-controller");
  const fs::path truthDir = dir.path / "truth";
  fs::create_directories(truthDir);
  acq_test::InstrumentChain chain(dir.path.string(), 3,
                                  {"--boards", "std,std,trig", "--max-record", "0.2", "--hum", "0",
                                   "--drift", "0", "--noise", "0", "--dump-truth", truthDir.string()});
  std::string error;
  ASSERT_TRUE(chain.Start(QUARLO_BOARDSIM_BIN, QUARLO_PRIMARY_BIN, &error)) << error;
  acq_test::LogCapture log;

  AcquisitionController* c = AcquisitionController::GetInstance();
  ASSERT_TRUE(c->DriverOpen);
  EXPECT_TRUE(c->GetPowerSave()) << "power save is switched on after opening";
  ASSERT_TRUE(quarlo_test::Eventually([c] { return c->IsOnline(); }, 20000)) << chain.Output("primary.out");
  // The links are up before the boards are initialised: the set-up waits until they run.
  ASSERT_TRUE(chain.WaitForBoardsRunning(3)) << chain.Output("boardsim.out");
  EXPECT_EQ(c->GetBoardCount(), 3);

  AcquisitionSetup setup;
  setup.SampleInterval = 1000;
  setup.NoOfSamples = kSamples;
  setup.Delay = 0;
  setup.VoltageRange = RANGE_5V;
  setup.InputGain = 0;
  setup.TrigInputMode = SETUP_TRIG_MANUAL;
  setup.ChannelCalibratedDCRemoval = true;
  setup.MeasuredDCRemoval = false;
  ASSERT_TRUE(c->Setup(setup));

  ASSERT_TRUE(c->Arm());
  ASSERT_TRUE(c->Trig());
  ASSERT_TRUE(quarlo_test::Eventually([c] { return !c->GetSamplingState(); }, 10000));
  c->Disarm();
  ASSERT_TRUE(c->TransferData()) << Joined(log.Lines()) << chain.Output("primary.out");
  EXPECT_EQ(c->RawBufferSize, static_cast<uint32_t>(kChannels * kSamples * 4));
  EXPECT_TRUE(log.Contains("Transferred 112000 bytes"));

  auto record = AllChannels();
  ASSERT_TRUE(c->StackData(*record->Traces));
  BoardTruth shot[3];
  for (int b = 0; b < 3; ++b) ASSERT_TRUE(acq_test::ReadBoardTruth(truthDir, 1, b, &shot[b])) << b;
  double worst = 0, loudest = 0;
  Compare(*record->Traces, shot, false, &worst, &loudest);
  EXPECT_LE(worst, 1.0) << "each trace holds its channel's signal, the DC offset corrected";
  EXPECT_GT(loudest, 10000.0) << "the shot's arrivals are in the window";

  // The geophone test: its own set-up (DC corrections off), the relay released at the trigger.
  auto test = AllChannels();
  ASSERT_TRUE(c->GeophoneTest(setup, kSamples, *test->Traces));
  BoardTruth ringing[3];
  for (int b = 0; b < 3; ++b) ASSERT_TRUE(acq_test::ReadBoardTruth(truthDir, 2, b, &ringing[b])) << b;
  EXPECT_TRUE(ringing[0].ringing);
  Compare(*test->Traces, ringing, true, &worst, &loudest);
  EXPECT_LE(worst, 1.0) << "each trace holds its channel's offset and geophone ringing";
  EXPECT_GT(loudest, 10000.0);
  EXPECT_EQ(test->Traces->Item(0)->StackCount, 1u);
}
