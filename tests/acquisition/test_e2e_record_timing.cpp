// When each sample of a record was taken, against the whole chain: boardsim (two standard boards
// and a trigger board, no noise, hum or drift, the truth of every shot dumped), the real primary
// and the real libkestrane.so. Delays of whole and part samples at three intervals, before and
// after the trigger: the record file's DELAY and SAMPLE_INTERVAL, in their shortest exact form,
// put the first sample where the boards took it (their own pretrig and interval in the truth),
// and every sample holds what the boards recorded at that place.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "acquisition/AcquisitionController.h"
#include "acquisition/support/BoardTruth.h"
#include "acquisition/support/InstrumentChain.h"
#include "records/AcquisitionSetup.h"
#include "records/CableLayout.h"
#include "records/SEG2_File.h"
#include "records/SeismicRecord.h"
#include "records/SeismicRecordManager.h"
#include "records/SystemConfig.h"
#include "support/Eventually.h"
#include "support/ScopedTempDir.h"
#include "support/Seg2Strings.h"

namespace fs = std::filesystem;

namespace {

constexpr int kChannels = 28;  // 12 + 12 + 4
constexpr int kSamples = 256;
constexpr int kLeadIn = 5000;  // frames each board records before the window

// Board and slot of logical channel c (from 1): the standard boards first, the trigger board last.
int BoardOf(int c) { return c <= 24 ? (c - 1) / 12 : 2; }
int SlotOf(int c) { return c <= 24 ? (c - 1) % 12 : c - 25; }

// What a board's truth says of its shot's timing: the interval it sampled at and where its first
// recorded frame lies, in frames after the trigger.
struct Timing {
  long long intervalUs = 0;
  long long pretrig = 0;
};

bool ReadTiming(const fs::path& dir, int shot, int board, Timing* timing) {
  char name[64];
  std::snprintf(name, sizeof name, "shot%04d_board%d.txt", shot, board);
  std::ifstream text(dir / name);
  std::string line;
  if (!std::getline(text, line)) return false;
  double interval = 0;
  int pretrig = 0;
  const size_t at = line.find("interval_us ");
  if (at == std::string::npos ||
      std::sscanf(line.c_str() + at, "interval_us %lf pretrig %d", &interval, &pretrig) != 2) {
    return false;
  }
  timing->intervalUs = std::llround(interval);
  timing->pretrig = pretrig;
  return true;
}

}  // namespace

TEST(RecordTimingEndToEnd, EveryRecordPutsItsFirstSampleWhereTheBoardsTookIt) {
  quarlo_test::ScopedTempDir dir("acq-e2e-timing");
  const fs::path truthDir = dir.path / "truth";
  fs::create_directories(truthDir);
  acq_test::InstrumentChain chain(dir.path.string(), 3,
                                  {"--boards", "std,std,trig", "--max-record", "0.2", "--hum", "0",
                                   "--drift", "0", "--noise", "0", "--dump-truth", truthDir.string()});
  std::string error;
  ASSERT_TRUE(chain.Start(QUARLO_BOARDSIM_BIN, QUARLO_PRIMARY_BIN, &error)) << error;
  AcquisitionController* c = AcquisitionController::GetInstance();
  ASSERT_TRUE(c->DriverOpen);
  ASSERT_TRUE(quarlo_test::Eventually([c] { return c->IsOnline(); }, 20000)) << chain.Output("primary.out");
  ASSERT_TRUE(chain.WaitForBoardsRunning(3)) << chain.Output("boardsim.out");
  SystemConfig::GetInstance()->NumberOfChannels = kChannels;
  CableLayout layout(kChannels);
  layout.NrOfActiveTraces = kChannels;

  struct Row {
    int intervalUs;
    double delayMs;     // as set up; a part of a sample is cut toward the trigger
    const char* delay;  // DELAY as written, worked out by hand
    const char* interval;
  } rows[] = {
      {100, 12.5, "0.0125", "0.0001"},   {100, 1234.56, "1.2345", "0.0001"},
      {200, -12.4, "-0.0124", "0.0002"}, {200, -12.3, "-0.0122", "0.0002"},
      {1000, 72, "0.072", "0.001"},      {1000, 2.5, "0.002", "0.001"},
  };
  int shot = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.delayMs << " ms at " << row.intervalUs << " us");
    AcquisitionSetup setup;
    setup.SampleInterval = row.intervalUs;
    setup.NoOfSamples = kSamples;
    setup.Delay = row.delayMs;
    setup.TrigInputMode = SETUP_TRIG_MANUAL;
    setup.ChannelCalibratedDCRemoval = true;
    setup.MeasuredDCRemoval = false;
    ASSERT_TRUE(c->Setup(setup));
    SeismicRecord record(&layout, kChannels, false);
    SeismicRecordManager(&record).Apply(setup, layout);
    ASSERT_TRUE(c->Arm());
    ASSERT_TRUE(c->Trig());
    ++shot;
    ASSERT_TRUE(quarlo_test::Eventually([c] { return !c->GetSamplingState(); }, 10000));
    c->Disarm();
    ASSERT_TRUE(c->TransferData()) << chain.Output("primary.out");
    ASSERT_TRUE(c->StackData(*record.Traces));

    const std::string path = (dir.path / "timing.sg2").string();
    ASSERT_EQ(SEG2_File::SaveRecordFile(wxString::FromUTF8(path), &record, false, false), STATUS_OK);
    const auto strings = quarlo_test::Seg2TraceStrings(path);
    ASSERT_EQ(strings.size(), static_cast<size_t>(kChannels));
    acq_test::BoardTruth truth[3];
    Timing timing[3];
    for (int b = 0; b < 3; ++b) {
      ASSERT_TRUE(acq_test::ReadBoardTruth(truthDir, shot, b, &truth[b])) << b;
      ASSERT_TRUE(ReadTiming(truthDir, shot, b, &timing[b])) << b;
    }
    for (int ch = 1; ch <= kChannels; ++ch) {
      SCOPED_TRACE(ch);
      const auto& s = strings[static_cast<size_t>(ch - 1)];
      const Timing& t = timing[BoardOf(ch)];
      // The first sample of the window is the board's frame kLeadIn: (pretrig + kLeadIn)
      // intervals after the trigger.
      const double first = static_cast<double>((t.pretrig + kLeadIn) * t.intervalUs) / 1e6;
      EXPECT_EQ(s.at("DELAY"), row.delay);
      EXPECT_EQ(std::strtod(s.at("DELAY").c_str(), nullptr), first);
      EXPECT_EQ(s.at("SAMPLE_INTERVAL"), row.interval);
      EXPECT_EQ(std::strtod(s.at("SAMPLE_INTERVAL").c_str(), nullptr), static_cast<double>(t.intervalUs) / 1e6);
      // Every sample is the board's frame at that place, the DC offset corrected.
      const Trace& trace = *record.Traces->Item(static_cast<unsigned>(ch - 1));
      ASSERT_EQ(trace.Samples.size(), static_cast<size_t>(kSamples));
      double worst = 0;
      for (int k = 0; k < kSamples; ++k) {
        const double expected = truth[BoardOf(ch)].At(kLeadIn + k, SlotOf(ch));
        worst = std::max(worst, std::fabs(trace.Samples[static_cast<size_t>(k)] - expected));
      }
      EXPECT_LE(worst, 1.0);
    }
  }
}
