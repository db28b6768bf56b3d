// Records a crew can trust, with the built Quarlo program on the kit's instrument (boardsim with
// two 12-channel boards and a 4-channel trigger board, 28 channels, its default signals: drift,
// hum, offsets and noise; primary; libkestrane.so), driven only with keys from outside.
//
// A roll-along of 24 traces, twelve records: the trigger board's channels (25 to 28) are never
// recorded as geophones, every stored trace holds its own channel's shot and stands where its
// geophone stood, and every record is dated by the trigger of its own shot. The shots are fired
// some seconds apart, so records written a minute apart must carry times a minute apart.
#include <gtest/gtest.h>

#include <wx/datetime.h>
#include <wx/wfstream.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "acquisition/support/BoardTruth.h"
#include "records/AcquisitionSetup.h"
#include "records/CableLayout.h"
#include "records/SEG2_File.h"
#include "records/SeismicRecord.h"
#include "support/Eventually.h"
#include "support/GuiTest.h"
#include "support/RealQuarlo.h"
#include "RealShotTruth.h"
#include "support/StateField.h"
#include "RealSurveyKit.h"

namespace fs = std::filesystem;
using quarlo_test::RealQuarlo;

namespace {

constexpr int kGeophones = 24;  // the two standard boards; the trigger board's channels follow
constexpr int kSamples = 1000;  // 1 s at 1 ms
constexpr double kInterval = 1e-3;
constexpr int kRecords = 12;
constexpr double kStation = 2.0;  // m between the geophones
constexpr double kMoveUp = 48.0;  // m the spread and the source move after each record
constexpr int kSpacingSeconds = 5;  // at least this long between two shots

wxDateTime WholeSecondsNow() {
  wxDateTime now = wxDateTime::Now();
  now.SetMillisecond(0);
  return now;
}

std::string Text(const wxDateTime& t) { return t.FormatISOCombined(' ').utf8_string(); }

}  // namespace

TEST(RealRecords, ARollAlongOfTwelveRecordsStaysOnTheGeophonesAndEachRecordHasItsOwnTriggerTime) {
  RealQuarlo quarlo("real_records");
  const fs::path truth = real_survey::TruthDir(quarlo);
  // A roll-along of all 24 geophones, one step a record, saved after its one shot; the operator
  // arms each record. The spread and the source move 48 m when the roll ends.
  CableLayout layout = real_survey::RollAlong(kGeophones, 1, kStation, kMoveUp);
  layout.ReceiverMoveup = Location(kMoveUp, 0, 0);
  real_survey::WriteSettings(quarlo, real_survey::OneShotRecords(kSamples), layout);
  ASSERT_TRUE(real_survey::StartKit(quarlo, truth)) << quarlo.Error();
  ASSERT_TRUE(quarlo.Start()) << quarlo.Error();
  const unsigned long main = quarlo.MainWindow();

  // F2 opens the acquisition window.
  ASSERT_TRUE(quarlo.Keys(main, "F2"));
  ASSERT_NO_FATAL_FAILURE(real_survey::KeysHandled(quarlo));

  std::vector<wxDateTime> times;
  auto lastShot = std::chrono::steady_clock::now() - std::chrono::seconds(kSpacingSeconds);
  for (int r = 0; r < kRecords; ++r) {
    SCOPED_TRACE("record " + std::to_string(r + 1));
    // The shots lie some seconds apart, so that each record's time is measurably its own.
    std::this_thread::sleep_until(lastShot + std::chrono::seconds(kSpacingSeconds));
    ASSERT_TRUE(quarlo.Keys(main, "F2"));
    wxDateTime before;
    const int shot = real_survey::FireWhenArmed(quarlo, 30000, [&] { before = WholeSecondsNow(); });
    lastShot = std::chrono::steady_clock::now();
    const wxDateTime after = WholeSecondsNow();
    ASSERT_GT(shot, 0) << quarlo.Output();
    const std::string name = real_survey::RecordPath(quarlo, r + 1);
    const auto saved = real_survey::ReadWhenWritten(name, kGeophones, 30000);
    ASSERT_TRUE(saved) << name << "\n" << quarlo.Output();

    // A 24-trace window on 24 geophones cannot roll: each save ends the roll-along, the
    // operator is told and the spread moves up.
    const unsigned long box = quarlo.WaitForWindow("Info message", 30000);
    ASSERT_NE(box, 0u) << quarlo.Output();
    EXPECT_EQ(quarlo.DialogText(box), "End of roll-along. Move receiver array to new position");
    ASSERT_TRUE(quarlo.Keys(box, "Return"));
    ASSERT_TRUE(quarlo.WaitForWindowGone(box));
    // The acquisition window names the channel of its current trace ("1: Channel 1").
    if (r == 0) quarlo_test::SaveWindowScreenshot(main, "real_roll_along_acquisition");

    // The record is dated by its own trigger: fired between `before` and `after` (the file keeps
    // whole seconds; the program sees the trigger within its next polls).
    const wxDateTime time = saved->Header.AcquisitionTime;
    EXPECT_TRUE(time.IsBetween(before, after + wxTimeSpan::Seconds(2)))
        << Text(time) << " not within " << Text(before) << " .. " << Text(after);
    if (!times.empty()) {
      EXPECT_GE((time - times.back()).GetSeconds().ToLong(), kSpacingSeconds - 1) << Text(time);
    }
    times.push_back(time);

    real_truth::ShotTruth shotTruth;
    ASSERT_TRUE(real_truth::ReadShotTruth(truth, shot, &shotTruth)) << shot;
    for (unsigned j = 0; j < saved->Traces->GetCount(); ++j) {
      const Trace& t = *saved->Traces->Item(j);
      const int channel = static_cast<int>(j) + 1;
      // Never the trigger board: channels 1 to 24, each at its geophone.
      EXPECT_EQ(t.MapItem.channel, channel) << "trace " << j;
      EXPECT_EQ(t.StackCount, 1u) << "trace " << j;
      ASSERT_EQ(t.Samples.size(), static_cast<size_t>(kSamples)) << "trace " << j;
      EXPECT_EQ(t.ReceiverLocation, Location(kStation * (channel - 1) + kMoveUp * r, 0, 0)) << "trace " << j;
      EXPECT_EQ(t.SourceLocation, Location(-1 + kMoveUp * r, 0, 0)) << "trace " << j;
      // Its own channel's shot fits it best, to within the channel's noise (100 to 300 counts).
      double own = 0;
      EXPECT_EQ(real_truth::BestChannel(t, {shotTruth}, kInterval, channel, &own), channel) << "trace " << j;
      EXPECT_LT(own, 450.0) << "trace " << j;
    }
  }
  // The first and the last record lie a minute apart, and so do their times.
  ASSERT_EQ(times.size(), static_cast<size_t>(kRecords));
  EXPECT_GE((times.back() - times.front()).GetSeconds().ToLong(), (kRecords - 1) * (kSpacingSeconds - 1));

  ASSERT_TRUE(quarlo.Close(main));
  EXPECT_EQ(quarlo.Wait(20000), 0) << quarlo.Output();
}
