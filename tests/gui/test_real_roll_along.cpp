// A roll-along survey with the built Quarlo program on the kit's instrument (boardsim with two
// 12-channel boards and a 4-channel trigger board, its default signals: drift, hum, offsets and
// noise, the truth of every shot dumped; primary; libkestrane.so), driven only with keys typed
// into whatever has the focus, each step waiting for what the status bar's state field shows.
//
// A window of 12 traces rolls one channel a record over the 24 geophone channels: thirteen
// positions, channels 1-12 up to 13-24, each record saved after its one shot while the source
// moves up a station. After the thirteenth the window can roll no further: the program says so,
// the spread moves up and the window starts again at channel 1, where a fourteenth record is
// shot. Every stored trace holds its own channel's shot, stands at that channel's station and
// carries the source where it was shot.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "RealShotTruth.h"
#include "RealSurveyKit.h"
#include "records/CableLayout.h"
#include "records/SeismicRecord.h"
#include "support/RealQuarlo.h"
#include "support/StateField.h"

namespace fs = std::filesystem;
using quarlo_test::RealQuarlo;
using quarlo_test::StateShown;

namespace {

constexpr int kGeophones = 24;  // the two standard boards; the trigger board's channels follow
constexpr int kTraces = 12;     // the roll-along window
constexpr int kPositions = kGeophones - kTraces + 1;  // 1-12 up to 13-24
constexpr int kRecords = kPositions + 1;              // and the first of the next spread
constexpr int kSamples = 1000;                        // 1 s at 1 ms
constexpr double kInterval = 1e-3;
constexpr double kStation = 2.0;  // m between the geophones; the source moves a station a record
constexpr double kMoveUp = 48.0;  // m the spread moves when the roll has ended


}  // namespace

TEST(RealRollAlong, TwelveTracesRollOverTheGeophonesThenTheSpreadMovesUpAndTheRollStartsAgain) {
  RealQuarlo quarlo("real_roll_along");
  const fs::path truth = real_survey::TruthDir(quarlo);
  // Records saved after their one shot, armed by the operator; the roll-along window on channels
  // 1 to 12, one channel a step.
  CableLayout layout = real_survey::RollAlong(kTraces, 1, kStation, kStation);
  layout.ReceiverMoveup = Location(kMoveUp, 0, 0);
  real_survey::WriteSettings(quarlo, real_survey::OneShotRecords(kSamples), layout);
  ASSERT_TRUE(real_survey::StartKit(quarlo, truth)) << quarlo.Error();
  ASSERT_TRUE(quarlo.Start()) << quarlo.Error();
  const unsigned long main = quarlo.MainWindow();

  // F2: the roll-along of the layout, without the dialog; it waits for F2 with no data.
  ASSERT_TRUE(quarlo.Keys(main, "F2")) << quarlo.Focused();
  ASSERT_TRUE(real_survey::Shows(quarlo, StateShown::NoData)) << real_survey::Seen(quarlo);

  for (int r = 0; r < kRecords; ++r) {
    SCOPED_TRACE("record " + std::to_string(r + 1));
    ASSERT_TRUE(quarlo.Keys(main, "F2")) << quarlo.Focused();
    const int shot = real_survey::FireWhenArmed(quarlo);
    ASSERT_GT(shot, 0) << quarlo.Chain().Say("status") << "\n" << quarlo.Output();
    const std::string name = real_survey::RecordPath(quarlo, r + 1);
    const auto saved = real_survey::ReadWhenWritten(name, kTraces, 30000);
    ASSERT_TRUE(saved) << name << "\n" << quarlo.Output();

    if (r + 1 == kPositions) {
      // Channels 13 to 24 are the last the window reaches: the operator is told to move the
      // spread, and the program moves it.
      const unsigned long box = quarlo.WaitForWindow("Info message", 30000);
      ASSERT_NE(box, 0u) << quarlo.Output();
      ASSERT_TRUE(quarlo.WaitForFocus(box)) << quarlo.Focused();
      EXPECT_EQ(quarlo.FocusedDialogText(), "End of roll-along. Move receiver array to new position");
      ASSERT_TRUE(quarlo.Press("Return"));
      ASSERT_TRUE(quarlo.WaitForWindowGone(box));
    }
    // Saved, rolled on, waiting for the operator's F2 (a box about the roll would hold the keys).
    ASSERT_TRUE(real_survey::Shows(quarlo, StateShown::NoData)) << real_survey::Seen(quarlo);
    ASSERT_TRUE(quarlo.WaitForFocus(main)) << quarlo.Focused();

    // Channels r + 1 to r + 12 at their stations, then 1 to 12 on the spread moved up; the
    // source a station further each record, the move-up included.
    const int firstChannel = r < kPositions ? r + 1 : 1;
    const double spread = r < kPositions ? 0 : kMoveUp;
    real_truth::ShotTruth shotTruth;
    ASSERT_TRUE(real_truth::ReadShotTruth(truth, shot, &shotTruth)) << shot;
    ASSERT_EQ(saved->Traces->GetCount(), static_cast<unsigned>(kTraces));
    for (unsigned j = 0; j < saved->Traces->GetCount(); ++j) {
      const Trace& t = *saved->Traces->Item(j);
      const int channel = firstChannel + static_cast<int>(j);
      EXPECT_EQ(t.MapItem.channel, channel) << "trace " << j;
      EXPECT_EQ(t.StackCount, 1u) << "trace " << j;
      ASSERT_EQ(t.Samples.size(), static_cast<size_t>(kSamples)) << "trace " << j;
      EXPECT_EQ(t.ReceiverLocation, Location(kStation * (channel - 1) + spread, 0, 0)) << "trace " << j;
      EXPECT_EQ(t.SourceLocation, Location(-1 + kStation * r, 0, 0)) << "trace " << j;
      // Its own channel's shot fits it best, to within the channel's noise (100 to 300 counts).
      double own = 0;
      EXPECT_EQ(real_truth::BestChannel(t, {shotTruth}, kInterval, channel, &own), channel) << "trace " << j;
      EXPECT_LT(own, 450.0) << "trace " << j;
    }
  }
  EXPECT_FALSE(fs::exists(real_survey::RecordPath(quarlo, kRecords + 1)));

  ASSERT_TRUE(quarlo.Close(main));
  EXPECT_EQ(quarlo.Wait(20000), 0) << quarlo.Output();
}
