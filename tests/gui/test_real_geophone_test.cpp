// The geophone test of the built Quarlo program on the whole instrument at 20, 100, 400, 1000,
// 2000, 4000 and 10000 us: boardsim with five boards of twelve channels on its default signals
// (the phones' swing, the boards' drift, mains hum with its third harmonic, noise and DC offsets),
// primary and libkestrane.so, driven only with keys: F2 opens the acquisition, Shift+F2 runs the
// test, Return closes its report. Phones of 4.5 to 48 Hz damped 0.2 to 0.8, a 10 Hz phone damped 0.9 and a
// dead phone are spread over the channels, moving from one interval to the next; a roll-along left
// its trace map behind. The report holds every channel once, labelled with its channel: each live
// one within one bin and 0.05 damping of the simulator's phone (or four of the least deviations
// any fit can reach, where a fast phone rings for a sample or two and those are more), the dead
// one "no response" and out of the frequency statistics. At 10000 us the phones at the boards'
// anti-alias corner and above (40 and 48 Hz) are not judged.
#include <gtest/gtest.h>

#include <wx/fileconf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "GeophoneTruth.h"
#include "RealProgramSteps.h"
#include "display/GeophoneAnalysis.h"
#include "records/AcquisitionSetup.h"
#include "support/GuiTest.h"
#include "support/SwingBounds.h"

namespace fs = std::filesystem;
using namespace real_program;

namespace {

constexpr int kBoards = 5;
constexpr int kChannels = 60;
constexpr int kChannelsPerBoard = 12;
constexpr int kMaxSamplesPerTrace = 480000;

// The phones under test: 4.5 to 48 Hz damped 0.2 to 0.8, and a 10 Hz phone damped 0.9.
std::vector<std::pair<double, double>> PhonesUnderTest() {
  std::vector<std::pair<double, double>> phones;
  for (double hz : {4.5, 6.0, 8.0, 10.0, 14.0, 28.0, 40.0, 48.0}) {
    for (int z = 2; z <= 8; ++z) phones.emplace_back(hz, z / 10.0);
  }
  phones.emplace_back(10.0, 0.9);
  return phones;
}

// The channel (from 0) of phone `j` in run `run`: the phones move over the channels, and with
// them over the boards' kinds of noise and drift, from one interval to the next. The dead phone
// comes after the live ones; the last channels keep the simulator's own phones.
int ChannelOf(size_t j, int run) { return static_cast<int>((j + 13 * static_cast<size_t>(run)) % kChannels); }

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

// The report the test wrote into `dir` ("TEST_<record>-<n>.LOG"), "" when there is none.
std::string ReportIn(const std::string& dir) {
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("TEST_", 0) == 0 && entry.path().extension() == ".LOG") return entry.path().string();
  }
  return "";
}

class RealGeophoneTest : public RealProgram, public testing::WithParamInterface<int> {};

TEST_P(RealGeophoneTest, EveryLivePhoneWithinOneBinTheDeadOneNoResponse) {
  const int intervalUs = GetParam();
  const int run = intervalUs == 20     ? 0
                  : intervalUs == 100  ? 1
                  : intervalUs == 400  ? 2
                  : intervalUs == 1000 ? 3
                  : intervalUs == 2000 ? 4
                  : intervalUs == 4000 ? 5
                                       : 6;
  RealQuarlo quarlo("real_geophone_" + std::to_string(intervalUs));
  const fs::path truth = fs::path(quarlo.root) / "truth";
  fs::create_directories(truth);
  quarlo.WriteMachineRegistry(kChannels);
  {
    // The operator's sample interval, no noise monitor, and the trace map an earlier roll-along
    // left: every trace two channels on.
    wxFileConfig settings("Quarlo", "", quarlo.inst + "/Quarlo.txt", "", wxCONFIG_USE_LOCAL_FILE);
    settings.Write("/Settings/WorkingDir", wxString::FromUTF8(quarlo.work));
    AcquisitionSetup setup;
    setup.SampleInterval = intervalUs;
    setup.NoiseMonitorEnabled = 0;
    setup.Save(&settings);
    for (int p = 1; p <= kChannels; ++p) {
      settings.Write(wxString::Format("/TraceMap/Trace-%d", p), wxString::Format("%d,1,1,1", (p + 1) % kChannels + 1));
    }
    settings.Flush();
  }
  ASSERT_TRUE(quarlo.StartInstrument({"--boards", "std,std,std,std,std", "--dump-truth", truth.string()}, kBoards))
      << quarlo.Error();
  const std::vector<std::pair<double, double>> phones = PhonesUnderTest();
  for (size_t j = 0; j <= phones.size(); ++j) {
    const int c = ChannelOf(j, run);
    char command[96];
    if (j < phones.size()) {
      std::snprintf(command, sizeof command, "geophone %d %d %g %g", c / 12, c % 12, phones[j].first, phones[j].second);
    } else {
      std::snprintf(command, sizeof command, "geophone %d %d dead", c / 12, c % 12);
    }
    ASSERT_EQ(quarlo.Chain().Say(command).rfind("ok", 0), 0u) << command;
  }
  const int dead = ChannelOf(phones.size(), run) + 1;
  ASSERT_TRUE(quarlo.Start()) << quarlo.Error();
  const unsigned long main = quarlo.MainWindow();

  // F2 opens the acquisition; Shift+F2 runs the test, whose report shows when it is done.
  ASSERT_NO_FATAL_FAILURE(OpenAcquisition(quarlo));
  ASSERT_TRUE(quarlo.Keys(main, "shift+F2"));
  const unsigned long viewer = quarlo.WaitForWindow("Textfile viewer", 180000);
  ASSERT_NE(viewer, 0u) << Windows(quarlo) << "\n" << quarlo.Output();
  if (intervalUs == 100) {
    quarlo_test::SaveWindowScreenshot(viewer, "acquisition_window_geophone_report_100us");
    quarlo_test::SaveWindowScreenshot(main, "real_geophone_test_record_100us");
  }
  ASSERT_TRUE(quarlo.Keys(viewer, "Return"));
  ASSERT_TRUE(quarlo.WaitForWindowGone(viewer));
  const std::string log = ReportIn(quarlo.work);
  ASSERT_FALSE(log.empty()) << quarlo.Output();

  // The simulator's truth of the test shot: the phones as set, the swing released at the
  // trigger at this interval.
  const int shot = quarlo_test::LatestShot(truth);
  ASSERT_GT(shot, 0);
  {
    char name[64];
    std::snprintf(name, sizeof name, "shot%04d_board0.txt", shot);
    std::ifstream header(truth / name);
    std::string first;
    std::getline(header, first);
    EXPECT_NE(first.find("interval_us " + std::to_string(intervalUs) + " "), std::string::npos) << first;
    EXPECT_NE(first.find("ringing 1"), std::string::npos) << first;
  }
  const std::vector<quarlo_test::Phone> truthPhones = quarlo_test::ReadPhonesOfBoards(truth, shot, kBoards);
  ASSERT_EQ(truthPhones.size(), static_cast<size_t>(kChannels));
  for (size_t j = 0; j < phones.size(); ++j) {
    const quarlo_test::Phone& p = truthPhones[static_cast<size_t>(ChannelOf(j, run))];
    ASSERT_NEAR(p.hz, phones[j].first, 1e-9) << "phone " << j;
    ASSERT_NEAR(p.damping, phones[j].second, 1e-9) << "phone " << j;
  }
  EXPECT_EQ(truthPhones[static_cast<size_t>(dead - 1)].amplitude, 0.0);

  // Every channel once, labelled with its channel, against the simulator's phone on it.
  const std::map<int, quarlo_test::Row> rows = quarlo_test::ReportRows(log);
  EXPECT_EQ(rows.size(), static_cast<size_t>(kChannels));
  const int samples = GeophoneAnalysis::TestSampleCount(intervalUs, kMaxSamplesPerTrace);
  const double bin = 1.0 / (samples * intervalUs * 1e-6);
  // What the samples tell of a phone: one bin and 0.05 of its damping, or four of the least
  // deviations any fit can reach on its swing under the channel's noise (the boards' 100 to 300
  // counts by their channel) where those are more.
  auto tolerances = [&](const quarlo_test::Phone& p, int c) {
    const double noise = 100.0 + 50.0 * ((c - 1) % kChannelsPerBoard % 5);
    const swing_bounds::Bounds bounds =
        swing_bounds::SwingBounds(p.hz, p.damping, p.amplitude, 0, intervalUs * 1e-6, samples, noise, 0);
    return std::pair<double, double>{std::max(bin, 4 * bounds.hz), std::max(0.05, 4 * bounds.z)};
  };
  // The boards record through an anti-alias filter whose corner lies at 0.4 of the rate: a phone
  // near it or above (the 40 and 48 Hz phones at 10 ms) swings through the filter's edge, bent or
  // taken away, and above the range at 0.45 of the rate; the test at that interval judges the
  // phones the samples hold.
  const double corner = 0.4 / (intervalUs * 1e-6);
  double lowest = 1e300, highest = 0, smallestPeak = 1e300, lowestTolerance = bin, highestTolerance = bin;
  for (int c = 1; c <= kChannels; ++c) {
    ASSERT_EQ(rows.count(c), 1u) << "channel " << c;
    const quarlo_test::Row& r = rows.at(c);
    const quarlo_test::Phone& p = truthPhones[static_cast<size_t>(c - 1)];
    if (c != dead && p.hz >= 0.9 * corner) continue;
    EXPECT_EQ(r.responded, c != dead) << "channel " << c << ": " << p.hz << " Hz, damping " << p.damping;
    if (c == dead) continue;
    const auto [hzTolerance, dampingTolerance] = tolerances(p, c);
    EXPECT_NEAR(r.hz, p.hz, hzTolerance) << "channel " << c << ", damping " << p.damping;
    EXPECT_NEAR(r.damping, p.damping, dampingTolerance) << "channel " << c << ", " << p.hz << " Hz";
    // The statistics' ends, each as far off as its phones may be.
    if (p.hz <= lowest) lowestTolerance = p.hz < lowest ? hzTolerance : std::max(lowestTolerance, hzTolerance);
    if (p.hz >= highest) highestTolerance = p.hz > highest ? hzTolerance : std::max(highestTolerance, hzTolerance);
    lowest = std::min(lowest, p.hz);
    highest = std::max(highest, p.hz);
    smallestPeak = std::min(smallestPeak, std::fabs(r.peak));
  }
  // The dead phone's largest excursion is the boards' drift, hum and noise only.
  EXPECT_LT(std::fabs(rows.at(dead).peak), smallestPeak / 3);
  // The frequency statistics span the live phones only.
  double low = 0, high = 0;
  ASSERT_TRUE(FrequencyRange(log, low, high));
  EXPECT_NEAR(low, lowest, lowestTolerance);
  EXPECT_NEAR(high, highest, highestTolerance);

  ASSERT_TRUE(quarlo.Close(main));
  EXPECT_EQ(quarlo.Wait(20000), 0) << quarlo.Output();
}

INSTANTIATE_TEST_SUITE_P(Intervals, RealGeophoneTest, testing::Values(20, 100, 400, 1000, 2000, 4000, 10000),
                         [](const testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "us"; });

}  // namespace
