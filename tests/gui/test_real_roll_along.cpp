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

#include <wx/fileconf.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "RealShotTruth.h"
#include "RealSurveyKit.h"
#include "records/CableLayout.h"
#include "records/SeismicRecord.h"
#include "support/Eventually.h"
#include "support/RealQuarlo.h"
#include "support/StateField.h"

namespace fs = std::filesystem;
using quarlo_test::RealQuarlo;
using quarlo_test::StateShown;

namespace {

constexpr int kChannels = 28;   // the kit's instrument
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
  const fs::path truth = fs::path(quarlo.root) / "truth";
  fs::create_directories(truth);
  {
    // Records saved after their one shot, armed by the operator; the roll-along window on
    // channels 1 to 12, one channel a step.
    wxFileConfig settings("Quarlo", "", quarlo.inst + "/Quarlo.txt", "", wxCONFIG_USE_LOCAL_FILE);
    real_survey::WriteOneShotRecords(settings, quarlo, kSamples);
    CableLayout layout(kChannels);
    layout.MeasureMode = MEASURE_ROLL_ALONG;
    layout.NrOfActiveTraces = kTraces;
    layout.RollAlongStep = 1;
    layout.RollAlongFirst = 1;
    layout.RollAlongLast = kTraces;
    layout.TraceMap.resize(kTraces);
    for (unsigned k = 0; k < layout.Receivers.size(); ++k) layout.Receivers[k] = Location(kStation * k, 0, 0);
    layout.SourceLocation = Location(-1, 0, 0);
    layout.SourceMoveup = Location(kStation, 0, 0);
    layout.ReceiverMoveup = Location(kMoveUp, 0, 0);
    layout.Save(&settings);
    settings.Flush();
  }
  ASSERT_TRUE(quarlo.StartInstrument({"--boards", "std,std,trig:4", "--max-record", "0.2", "--dump-truth",
                                      truth.string()},
                                     3))
      << quarlo.Error();
  ASSERT_TRUE(quarlo.Start()) << quarlo.Error();
  const unsigned long main = quarlo.MainWindow();
  const auto shows = [&](StateShown state) {
    return quarlo_test::Eventually([&] { return quarlo_test::ShownState(main) == state; }, 30000, 50);
  };
  const auto seen = [&] {
    return std::string("the state field shows ") + quarlo_test::StateShownName(quarlo_test::ShownState(main)) +
           "; " + quarlo.Focused();
  };

  // F2: the roll-along of the layout, without the dialog; it waits for F2 with no data.
  ASSERT_TRUE(quarlo.Keys(main, "F2")) << quarlo.Focused();
  ASSERT_TRUE(shows(StateShown::NoData)) << seen();

  for (int r = 0; r < kRecords; ++r) {
    SCOPED_TRACE("record " + std::to_string(r + 1));
    ASSERT_TRUE(quarlo.Keys(main, "F2")) << quarlo.Focused();
    const int shot = real_survey::FireWhenArmed(quarlo);
    ASSERT_GT(shot, 0) << quarlo.Chain().Say("status") << "\n" << quarlo.Output();
    char name[32];
    std::snprintf(name, sizeof name, "/DAT_%04d.sg2", r + 1);
    const auto saved = real_survey::ReadWhenWritten(quarlo.work + name, kTraces, 30000);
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
    ASSERT_TRUE(shows(StateShown::NoData)) << seen();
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
  EXPECT_FALSE(fs::exists(quarlo.work + "/DAT_0015.sg2"));

  ASSERT_TRUE(quarlo.Close(main));
  EXPECT_EQ(quarlo.Wait(20000), 0) << quarlo.Output();
}
