// The geophone test of the acquisition window on the whole chain at 20, 100, 400 and 1000 us:
// boardsim (two standard boards with the simulator's own drift, mains hum with its third
// harmonic, the boards' DC offsets in the test shot, phones of several frequencies and
// dampings, one dead phone), the real primary and libkestrane.so, in a main window under Xvfb,
// after a roll-along left a shifted trace map. The report holds every channel 1 .. N once,
// labelled with its channel: each live one within one bin and 0.05 damping of the simulator's
// phone, the dead one as "no response" and out of the frequency statistics.
#include <gtest/gtest.h>

#include <wx/config.h>
#include <wx/dialog.h>
#include <wx/timer.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "GeophoneTruth.h"
#include "AcquisitionWindowEndToEnd.h"
#include "MainWindowFixture.h"
#include "acquisition/AcquisitionController.h"
#include "acquisition/support/InstrumentChain.h"
#include "display/GeophoneAnalysis.h"
#include "display/ViewOptions.h"
#include "display/QuarloIds.h"
#include "gui/record/AcquisitionViewFrame.h"
#include "records/AcquisitionSetup.h"
#include "records/SeismicRecord.h"
#include "records/SystemConfig.h"
#include "support/ScopedEnv.h"
#include "support/ScopedTempDir.h"

namespace fs = std::filesystem;
using namespace quarlo_test;

namespace {

constexpr int kChannels = 24;

class GeophoneTestEndToEnd : public AcquisitionWindowEndToEnd, public testing::WithParamInterface<int> {};

// The frequency statistics' minimum and maximum.
bool FrequencyRange(const std::string& path, double& min, double& max) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  bool frequencies = false;
  while (std::getline(in, line)) {
    if (line.rfind("Frequency statistics", 0) == 0) frequencies = true;
    if (frequencies && std::sscanf(line.c_str(), "Min/Max: %lf/%lf", &min, &max) == 2) return true;
  }
  return false;
}

TEST_P(GeophoneTestEndToEnd, EveryLivePhoneWithinOneBinTheDeadOneNoResponseAfterARollAlongsTraceMap) {
  const int intervalUs = GetParam();
  ScopedTempDir dir("acq-window-e2e-phones");
  const fs::path truthDir = dir.path / "truth";
  fs::create_directories(truthDir);
  // The simulator's default drift; mains hum at 50 Hz with its third harmonic; the boards' own
  // DC offsets stay in the test shot (its DC corrections are off).
  acq_test::InstrumentChain chain(
      dir.path.string(), 2,
      {"--boards", "std,std", "--hum", "50", "--noise", "100", "--geophone", "10:0.5:2000000", "--dump-truth",
       truthDir.string()});
  ASSERT_NO_FATAL_FAILURE(StartTwoBoards(chain));
  // Phones of several kinds: 14 Hz at 0.65 on board 1, a 28 Hz and a 4.5 Hz phone, light and
  // heavy damping, and a dead phone on channel 6.
  for (const char* command : {"geophone 1 all 14 0.65", "geophone 0 2 28 0.35", "geophone 0 7 4.5 0.3",
                              "geophone 1 4 10 0.7", "geophone 0 5 dead"}) {
    ASSERT_EQ(chain.Say(command).substr(0, 2), "ok") << command;
  }
  constexpr int kDead = 6;

  ScopedWorkingDirectory here(dir.path);
  SystemConfig::GetInstance()->NumberOfChannels = kChannels;
  MakeFrame();
  // The trace map a roll-along left behind: every trace three channels on.
  if (wxConfigBase* config = wxConfigBase::Get(false)) {
    for (int p = 1; p <= kChannels; ++p) {
      config->Write(wxString::Format("/TraceMap/Trace-%d", p), wxString::Format("%d,1,1,1", p + 3));
    }
    config->Flush();
  }
  AcquisitionSetup& setup = frame->acquisitionSetup;
  setup.SampleInterval = intervalUs;
  setup.NoiseMonitorEnabled = 0;
  AcquisitionViewFrame* window = OpenAcquisitionWindow(kChannels);
  ASSERT_NE(window, nullptr);
  PumpEvents(200);

  bool viewerShown = false;
  wxTimer viewerTimer;
  viewerTimer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    for (wxWindow* top : wxTopLevelWindows) {
      auto* dialog = dynamic_cast<wxDialog*>(top);
      if (!dialog || !dialog->IsModal() || !dialog->IsShown()) continue;
      if (!viewerShown && intervalUs == 100) SaveScreenshot(dialog, "acquisition_window_geophone_report_100us");
      viewerShown = true;
      dialog->EndModal(wxID_OK);
    }
  });
  viewerTimer.Start(500);
  const std::string logName = RunGeophoneTest(window, dir.path);
  ASSERT_FALSE(logName.empty());
  viewerTimer.Stop();
  EXPECT_TRUE(viewerShown);

  const int testShot = LatestShot(truthDir);
  ASSERT_GT(testShot, 0);
  const std::vector<Phone> phones = ReadPhonesOfTwoBoards(truthDir, testShot);
  ASSERT_EQ(phones.size(), static_cast<size_t>(kChannels));
  EXPECT_NEAR(phones[2].hz, 28, 1e-9);  // the set-up reached the simulator (channels from 0)
  EXPECT_NEAR(phones[16].damping, 0.7, 1e-9);
  EXPECT_EQ(phones[kDead - 1].amplitude, 0.0);
  EXPECT_GT(phones[0].amplitude, 0.0);
  // Every live channel once, each row labelled with its channel and within one bin and 0.05
  // damping of the simulator's phone; the dead one reads "no response".
  const std::string log = (dir.path / logName).string();
  const std::map<int, Row> rows = ReportRows(log);
  EXPECT_EQ(rows.size(), static_cast<size_t>(kChannels));
  const int samples = GeophoneAnalysis::TestSampleCount(intervalUs, SystemConfig::GetInstance()->MaxSamplesPerTrace);
  const double bin = 1.0 / (samples * intervalUs * 1e-6);
  for (int c = 1; c <= kChannels; ++c) {
    ASSERT_EQ(rows.count(c), 1u) << "channel " << c;
    const Row& r = rows.at(c);
    EXPECT_EQ(r.responded, c != kDead) << "channel " << c;
    if (c == kDead) continue;
    const Phone& p = phones[static_cast<size_t>(c - 1)];
    EXPECT_NEAR(r.hz, p.hz, bin) << "channel " << c;
    EXPECT_NEAR(r.damping, p.damping, 0.05) << "channel " << c;
  }
  // The frequency statistics span the live phones only: 4.5 to 28 Hz, within a bin.
  double low = 0, high = 0;
  ASSERT_TRUE(FrequencyRange(log, low, high));
  EXPECT_NEAR(low, 4.5, bin);
  EXPECT_NEAR(high, 28, bin);
}

INSTANTIATE_TEST_SUITE_P(Intervals, GeophoneTestEndToEnd, testing::Values(20, 100, 400, 1000),
                         [](const testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "us"; });

}  // namespace
