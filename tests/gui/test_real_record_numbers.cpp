// Record numbers with the built Quarlo program on the kit's instrument (boardsim with two
// 12-channel boards and a 4-channel trigger board, its default signals: drift, hum, offsets and
// noise; primary; libkestrane.so), driven only with keys from outside.
//
// An optimum-offset record has three traces shot when the operator saves it with Ctrl+S; Ctrl+N
// then starts a standard record, which saves itself after its third shot: under the next number,
// without a question, and both files hold what the simulator shot.
#include <gtest/gtest.h>

#include <wx/fileconf.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "records/AcquisitionSetup.h"
#include "records/CableLayout.h"
#include "records/SeismicRecord.h"
#include "support/Eventually.h"
#include "support/FileBytes.h"
#include "support/RealQuarlo.h"
#include "support/StateField.h"
#include "RealShotTruth.h"
#include "RealSurveyKit.h"

namespace fs = std::filesystem;
using quarlo_test::RealQuarlo;
using quarlo_test::StateShown;

namespace {

constexpr int kChannels = 28;   // the kit's instrument
constexpr int kGeophones = 24;  // the two standard boards; the trigger board's channels follow
constexpr int kSamples = 1000;  // 1 s at 1 ms
constexpr double kInterval = 1e-3;
constexpr int kStacks = 3;       // a record saves itself after its third shot
constexpr int kStandard = 6;     // traces of the standard record
constexpr int kOptimumShot = 3;  // traces shot in optimum offset before Ctrl+S

std::string Titles(RealQuarlo& quarlo) {
  std::string titles;
  for (unsigned long window : quarlo.Windows()) titles += "\"" + quarlo.Title(window) + "\" ";
  return titles;
}

// Every trace of `saved` that holds a shot holds its own channel's: trace k (channel k + 1) the
// stack of `shots[k]`, the others nothing.
void ExpectShots(const SeismicRecord& saved, const fs::path& truthDir, const std::vector<std::vector<int>>& shots) {
  for (unsigned k = 0; k < saved.Traces->GetCount(); ++k) {
    SCOPED_TRACE("trace " + std::to_string(k + 1));
    const Trace& t = *saved.Traces->Item(k);
    const int channel = static_cast<int>(k) + 1;
    EXPECT_EQ(t.MapItem.channel, channel);
    if (k >= shots.size()) {
      EXPECT_EQ(t.StackCount, 0u);
      continue;
    }
    EXPECT_EQ(t.StackCount, shots[k].size());
    ASSERT_EQ(t.Samples.size(), static_cast<size_t>(kSamples));
    std::vector<real_truth::ShotTruth> truth(shots[k].size());
    for (size_t s = 0; s < shots[k].size(); ++s) {
      ASSERT_TRUE(real_truth::ReadShotTruth(truthDir, shots[k][s], &truth[s])) << shots[k][s];
    }
    double own = 0;
    EXPECT_EQ(real_truth::BestChannel(t, truth, kInterval, channel, &own), channel);
    // Within the noise of the stacked shots (100 to 300 counts each).
    EXPECT_LT(own, 450.0 * std::sqrt(static_cast<double>(shots[k].size())));
  }
}

}  // namespace

TEST(RealRecordNumbers, AfterCtrlSInOptimumOffsetANewStandardRecordSavesUnderTheNextNumberWithoutAQuestion) {
  RealQuarlo quarlo("real_record_numbers");
  const fs::path truth = real_survey::TruthDir(quarlo);
  // One shot per arm, records of three stacks; an optimum-offset survey on the 24 geophones;
  // New offers a standard survey of six traces.
  AcquisitionSetup setup = real_survey::OperatorArmedRecords(kSamples);
  setup.NoOfStacks = kStacks;
  setup.StackingMode = STACK_SINGLE;
  CableLayout layout(kChannels);
  layout.MeasureMode = MEASURE_OPTIMUM_OFFSET;
  layout.NrOfActiveTraces = kGeophones;
  real_survey::WriteSettings(quarlo, setup, layout,
                             [](wxFileConfig& settings) { real_survey::OfferStandardSurvey(settings, kStandard); });
  ASSERT_TRUE(real_survey::StartKit(quarlo, truth)) << quarlo.Error();
  ASSERT_TRUE(quarlo.Start()) << quarlo.Error();
  const unsigned long main = quarlo.MainWindow();
  // F2 arms, boardsim fires; the window takes the shot and no longer says armed.
  const auto shoot = [&](int* shot) {
    ASSERT_TRUE(quarlo.Keys(main, "F2"));
    *shot = real_survey::FireWhenArmed(quarlo);
    ASSERT_GT(*shot, 0) << quarlo.Output();
    ASSERT_TRUE(quarlo_test::Eventually([&] { return quarlo_test::ShownState(main) != StateShown::Armed; }, 30000, 50));
  };

  // F2: the optimum-offset survey of the layout, without the dialog.
  ASSERT_TRUE(quarlo.Keys(main, "F2"));
  ASSERT_NO_FATAL_FAILURE(real_survey::KeysHandled(quarlo)) << Titles(quarlo);
  ASSERT_TRUE(real_survey::Shows(quarlo, StateShown::NoData));

  // Three traces shot, each moved on from with F3; Ctrl+S saves the record as it stands.
  std::vector<int> optimum;
  for (int k = 0; k < kOptimumShot; ++k) {
    SCOPED_TRACE("optimum-offset trace " + std::to_string(k + 1));
    int shot = 0;
    ASSERT_NO_FATAL_FAILURE(shoot(&shot));
    optimum.push_back(shot);
    ASSERT_TRUE(real_survey::Shows(quarlo, StateShown::DataInMemory));
    if (k + 1 < kOptimumShot) {
      ASSERT_TRUE(quarlo.Keys(main, "F3"));
      ASSERT_NO_FATAL_FAILURE(real_survey::KeysHandled(quarlo)) << Titles(quarlo);
    }
  }
  const std::string first = real_survey::RecordPath(quarlo, 1);
  const std::string second = real_survey::RecordPath(quarlo, 2);
  ASSERT_TRUE(quarlo.Keys(main, "ctrl+s"));
  const auto optimumRecord = real_survey::ReadWhenWritten(first, kGeophones, 30000);
  ASSERT_TRUE(optimumRecord) << quarlo.Output();
  ASSERT_NO_FATAL_FAILURE(real_survey::KeysHandled(quarlo)) << Titles(quarlo);
  const std::string firstBytes = quarlo_test::ReadBytes(first);
  // The next number is stored at once: the status bar's "Next:" and a restart would name it.
  const std::string settings = quarlo.inst + "/Quarlo.txt";
  EXPECT_TRUE(quarlo_test::Eventually(
      [&] { return quarlo_test::ReadBytes(settings).find("RecordNumber=2") != std::string::npos; }, 10000, 50));

  // Ctrl+N: the saved record closes without a question; the dialog offers the standard survey.
  ASSERT_TRUE(quarlo.Keys(main, "ctrl+n"));
  const unsigned long dialog = quarlo.WaitForWindow("Select Acquisition Mode", 30000);
  ASSERT_NE(dialog, 0u) << Titles(quarlo) << quarlo.Output();
  ASSERT_TRUE(quarlo.Keys(dialog, "Tab Tab Return"));
  ASSERT_TRUE(quarlo.WaitForWindowGone(dialog));
  ASSERT_NO_FATAL_FAILURE(real_survey::KeysHandled(quarlo)) << Titles(quarlo);
  ASSERT_TRUE(real_survey::Shows(quarlo, StateShown::NoData));

  // Three shots: the third saves the record by itself, under the next number, asking nothing.
  std::vector<int> standard;
  for (int s = 0; s < kStacks; ++s) {
    SCOPED_TRACE("standard shot " + std::to_string(s + 1));
    int shot = 0;
    ASSERT_NO_FATAL_FAILURE(shoot(&shot));
    standard.push_back(shot);
    if (s + 1 < kStacks) {
      ASSERT_TRUE(real_survey::Shows(quarlo, StateShown::DataInMemory));
    }
  }
  const auto standardRecord = real_survey::ReadWhenWritten(second, kStandard, 30000);
  ASSERT_TRUE(standardRecord) << Titles(quarlo) << quarlo.Output();
  ASSERT_TRUE(real_survey::Shows(quarlo, StateShown::NoData)) << Titles(quarlo);
  ASSERT_NO_FATAL_FAILURE(real_survey::KeysHandled(quarlo)) << Titles(quarlo);
  // No question stands open (the overwrite question has no caption).
  for (unsigned long window : quarlo.Windows()) {
    if (window != main) ADD_FAILURE() << "a window is open: \"" << quarlo.Title(window) << "\"";
  }

  // Both files hold their own shots; the first is as Ctrl+S wrote it.
  EXPECT_EQ(quarlo_test::ReadBytes(first), firstBytes);
  ASSERT_EQ(optimumRecord->Traces->GetCount(), static_cast<unsigned>(kGeophones));
  ExpectShots(*optimumRecord, truth, {{optimum[0]}, {optimum[1]}, {optimum[2]}});
  ASSERT_EQ(standardRecord->Traces->GetCount(), static_cast<unsigned>(kStandard));
  ExpectShots(*standardRecord, truth, std::vector<std::vector<int>>(kStandard, standard));
  EXPECT_FALSE(fs::exists(quarlo.work + "/DAT_0001-1.sg2"));

  ASSERT_TRUE(quarlo.Close(main));
  EXPECT_EQ(quarlo.Wait(20000), 0) << quarlo.Output();
  // The next record is number 3.
  EXPECT_NE(quarlo_test::ReadBytes(settings).find("RecordNumber=3"), std::string::npos);
}
