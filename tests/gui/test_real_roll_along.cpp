// A roll-along survey with the built Quarlo program on the kit's instrument (boardsim with two
// 12-channel boards and a 4-channel trigger board, its default signals: drift, hum, offsets and
// noise, the truth of every shot dumped; primary; libkestrane.so), driven only with keys typed
// into whatever has the focus, each step waiting for what the status bar's state field shows.
//
// File > New (Ctrl+N) makes a roll-along of 12 traces over the 24 geophone channels; the crew
// sets the stations in the layout geometry dialog with its helper (10 m, then every 5 m): the
// dialog lists every geophone channel, not only the 12 the window records. The window rolls one
// channel a record: thirteen positions, channels 1-12 up to 13-24, each record saved after its
// one shot while the source moves up a station; the dialog opened and confirmed on the last
// position changes no station. After the thirteenth the window can roll no further: the program
// says so, the spread moves up and the window starts again at channel 1, where a fourteenth
// record is shot. Then File > New offers the 24 geophone channels, not the roll-along's 12, and a
// standard record of them follows. Every stored trace holds its own channel's shot, stands at
// that channel's station as typed and carries the source where it was shot.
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
#include "support/GuiTest.h"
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


// The station of geophone channel c (from 1) as the helper lays them out: 10 m, then every 5 m.
double Station(int channel) { return 10.0 + 5.0 * (channel - 1); }

// Trace j of `saved` on channel `firstChannel` + j at its station (moved up `spread` m), its own
// channel's shot of `truth` fitting it best.
void ExpectTraces(const SeismicRecord& saved, int firstChannel, double spread, const Location& source,
                  const std::filesystem::path& truth, int shot) {
  real_truth::ShotTruth shotTruth;
  ASSERT_TRUE(real_truth::ReadShotTruth(truth, shot, &shotTruth)) << shot;
  for (unsigned j = 0; j < saved.Traces->GetCount(); ++j) {
    const Trace& t = *saved.Traces->Item(j);
    const int channel = firstChannel + static_cast<int>(j);
    EXPECT_EQ(t.MapItem.channel, channel) << "trace " << j;
    EXPECT_EQ(t.StackCount, 1u) << "trace " << j;
    ASSERT_EQ(t.Samples.size(), static_cast<size_t>(kSamples)) << "trace " << j;
    EXPECT_EQ(t.ReceiverLocation, Location(Station(channel) + spread, 0, 0)) << "trace " << j;
    EXPECT_EQ(t.SourceLocation, source) << "trace " << j;
    // Its own channel's shot fits it best, to within the channel's noise (100 to 300 counts).
    double own = 0;
    EXPECT_EQ(real_truth::BestChannel(t, {shotTruth}, kInterval, channel, &own), channel) << "trace " << j;
    EXPECT_LT(own, 450.0) << "trace " << j;
  }
}

}  // namespace

TEST(RealRollAlong, TwelveTracesRollOverTheGeophonesThenTheSpreadMovesUpAndTheRollStartsAgain) {
  RealQuarlo quarlo("real_roll_along");
  const fs::path truth = real_survey::TruthDir(quarlo);
  // Records saved after their one shot, armed by the operator; the source at -1 m moving a
  // station a record, the spread 48 m when the roll has ended; no station set yet.
  CableLayout layout = real_survey::RollAlong(kTraces, 1, kStation, kStation);
  for (Location& receiver : layout.Receivers) receiver = Location(0, 0, 0);
  layout.MeasureMode = MEASURE_STANDARD;
  layout.ReceiverMoveup = Location(kMoveUp, 0, 0);
  real_survey::WriteSettings(quarlo, real_survey::OneShotRecords(kSamples), layout);
  // One channel board of each kind: board 0 shows the instrument's arm line, board 1 only an arm
  // of its own, which it is never sent.
  ASSERT_TRUE(real_survey::StartKit(quarlo, truth, {"--cmd", "channelarm 1 own"})) << quarlo.Error();
  ASSERT_TRUE(quarlo.Start()) << quarlo.Error();
  const unsigned long main = quarlo.MainWindow();

  // Ctrl+N: Tab from OK to the mode, Down from Standard to Roll-along, Tab to the trace count, 12,
  // Return.
  ASSERT_TRUE(quarlo.Keys(main, "ctrl+n")) << quarlo.Focused();
  const unsigned long mode = quarlo.WaitForWindow("Select Acquisition Mode");
  ASSERT_NE(mode, 0u) << real_survey::Seen(quarlo);
  ASSERT_TRUE(quarlo.Keys(mode, "Tab Down"));
  ASSERT_TRUE(quarlo.Keys(mode, "Tab ctrl+a"));
  ASSERT_TRUE(quarlo.Type("12"));
  ASSERT_TRUE(quarlo.Press("Return"));
  ASSERT_TRUE(quarlo.WaitForWindowGone(mode)) << real_survey::Seen(quarlo);
  ASSERT_TRUE(real_survey::Shows(quarlo, StateShown::NoData)) << real_survey::Seen(quarlo);

  // Setup > Layout geometry (6): from the source X field on into the grid, Space opens the
  // helper on its 24 rows, the start 10 m (the separation 5 m as it opens); OK fills them all.
  // Shift+Tab leaves the grid for the source Z field, where Return presses OK.
  const auto layoutDialog = [&](const std::string& keys) {
    ASSERT_TRUE(quarlo.Keys(main, "6")) << real_survey::Seen(quarlo);
    const unsigned long dialog = quarlo.WaitForWindow("Layout geometry");
    ASSERT_NE(dialog, 0u) << real_survey::Seen(quarlo);
    ASSERT_TRUE(quarlo.WaitForFocus(dialog)) << real_survey::Seen(quarlo);
    quarlo_test::SaveWindowScreenshot(dialog, "real_layout_geometry_roll_along");
    ASSERT_TRUE(quarlo.Keys(dialog, keys));
    ASSERT_TRUE(quarlo.WaitForWindowGone(dialog)) << real_survey::Seen(quarlo);
  };
  {
    ASSERT_TRUE(quarlo.Keys(main, "6")) << real_survey::Seen(quarlo);
    const unsigned long dialog = quarlo.WaitForWindow("Layout geometry");
    ASSERT_NE(dialog, 0u) << real_survey::Seen(quarlo);
    ASSERT_TRUE(quarlo.Keys(dialog, "Tab Tab Tab Right space"));
    const unsigned long helper = quarlo.WaitForWindow("Layout helper");
    ASSERT_NE(helper, 0u) << real_survey::Seen(quarlo);
    ASSERT_TRUE(quarlo.Keys(helper, "Tab ctrl+a"));
    ASSERT_TRUE(quarlo.Type("10"));
    ASSERT_TRUE(quarlo.Press("shift+Tab Return"));
    ASSERT_TRUE(quarlo.WaitForWindowGone(helper)) << real_survey::Seen(quarlo);
    ASSERT_TRUE(quarlo.Keys(dialog, "shift+Tab Return"));
    ASSERT_TRUE(quarlo.WaitForWindowGone(dialog)) << real_survey::Seen(quarlo);
  }

  for (int r = 0; r < kRecords; ++r) {
    SCOPED_TRACE("record " + std::to_string(r + 1));
    if (r + 1 == kPositions) {
      // On the last position (channels 13 to 24) the dialog lists every channel's station as
      // before: confirmed as it stands (the focus where OK left it), it moves none.
      ASSERT_NO_FATAL_FAILURE(layoutDialog("Return"));
    }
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
    ASSERT_EQ(saved->Traces->GetCount(), static_cast<unsigned>(kTraces));
    ExpectTraces(*saved, r < kPositions ? r + 1 : 1, r < kPositions ? 0 : kMoveUp,
                 Location(-1 + kStation * r, 0, 0), truth, shot);
  }
  EXPECT_FALSE(fs::exists(real_survey::RecordPath(quarlo, kRecords + 1)));

  // Ctrl+N opens on the roll-along, offering the 24 geophone channels; Tab from OK to the mode,
  // Up to Standard, which offers them too; back to OK, Return. A standard record of every
  // geophone at its station, moved up.
  ASSERT_TRUE(quarlo.Keys(main, "ctrl+n")) << quarlo.Focused();
  const unsigned long mode2 = quarlo.WaitForWindow("Select Acquisition Mode");
  ASSERT_NE(mode2, 0u) << real_survey::Seen(quarlo);
  ASSERT_TRUE(quarlo.Keys(mode2, "Tab Up shift+Tab Return"));
  ASSERT_TRUE(quarlo.WaitForWindowGone(mode2)) << real_survey::Seen(quarlo);
  ASSERT_TRUE(real_survey::Shows(quarlo, StateShown::NoData)) << real_survey::Seen(quarlo);
  ASSERT_TRUE(quarlo.Keys(main, "F2")) << quarlo.Focused();
  const int shot = real_survey::FireWhenArmed(quarlo);
  ASSERT_GT(shot, 0) << quarlo.Output();
  const std::string name = real_survey::RecordPath(quarlo, kRecords + 1);
  const auto standard = real_survey::ReadWhenWritten(name, kGeophones, 30000);
  ASSERT_TRUE(standard) << name << "\n" << quarlo.Output();
  ExpectTraces(*standard, 1, kMoveUp, Location(-1 + kStation * kRecords, 0, 0), truth, shot);

  ASSERT_TRUE(real_survey::Shows(quarlo, StateShown::NoData)) << real_survey::Seen(quarlo);
  ASSERT_TRUE(quarlo.Close(main));
  EXPECT_EQ(quarlo.Wait(20000), 0) << quarlo.Output() << real_survey::Seen(quarlo);
  // The last survey a standard one of the 24 channels New offered.
  const std::string settings = RealQuarlo::Read(quarlo.inst + "/Quarlo.txt");
  EXPECT_NE(settings.find("\nMeasureMode=0\n"), std::string::npos) << settings;
  EXPECT_NE(settings.find("\nNoOfTraces=24\n"), std::string::npos) << settings;
}
