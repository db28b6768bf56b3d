// A survey day with the built Quarlo program on the instrument (boardsim with two channel boards
// and a trigger board, the noise-free truth of every shot dumped; primary; libkestrane.so),
// driven only with keys from outside: F2 starts a roll-along of six traces rolling four channels
// a record, three records are shot (F2, boardsim's "fire", saved after their one stack), then
// File > New starts a standard record of six traces. Every stored trace must hold its own channel's shot, stand at
// that channel's station and carry the source where it was shot.
#include <gtest/gtest.h>

#include <wx/fileconf.h>
#include <wx/wfstream.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/support/BoardTruth.h"
#include "records/AcquisitionSetup.h"
#include "records/CableLayout.h"
#include "records/SEG2_File.h"
#include "records/SeismicRecord.h"
#include "support/RealQuarlo.h"
#include "support/StateField.h"
#include "RealSurveyKit.h"

namespace fs = std::filesystem;
using quarlo_test::RealQuarlo;

namespace {

constexpr int kLeadIn = 5000;  // frames each board records before the window
constexpr int kSamples = 1000;
constexpr int kActive = 6;
constexpr int kStep = 4;

// The six traces of `saved`: channels first..first + 5, each at its channel's station (2 m apart
// from x = 0), the source at `source`, each holding shot `shot` of its own channel.
void ExpectRecord(const SeismicRecord& saved, int first, double source, int shot, const fs::path& truth) {
  ASSERT_EQ(saved.Traces->GetCount(), static_cast<unsigned>(kActive));
  for (unsigned j = 0; j < static_cast<unsigned>(kActive); ++j) {
    const Trace& t = *saved.Traces->Item(j);
    const int channel = first + static_cast<int>(j);
    EXPECT_EQ(t.MapItem.channel, channel) << j;
    EXPECT_EQ(t.StackCount, 1u) << j;
    EXPECT_EQ(t.Samples.size(), static_cast<size_t>(kSamples)) << j;
    EXPECT_EQ(t.ReceiverLocation, Location(2.0 * (channel - 1), 0, 0)) << j;
    EXPECT_EQ(t.SourceLocation, Location(source, 0, 0)) << j;
  }
  acq_test::ExpectTracesFitTheirChannels(saved, truth, {shot}, kLeadIn);
}

}  // namespace

TEST(RealSurvey, ThreeRollAlongRecordsThenAStandardRecordEachHoldTheirOwnChannelsAndPositions) {
  RealQuarlo quarlo("real_survey");
  const fs::path truth = real_survey::TruthDir(quarlo);
  // The settings the operator left: records of 1000 samples at 1 ms, saved after one shot and
  // armed again by the operator; a roll-along of six traces whose trace map is still where an
  // earlier roll-along ended. The New dialog offers a standard survey of six traces.
  CableLayout layout = real_survey::RollAlong(kActive, kStep, 2.0, 2.0 * kStep);
  for (int j = 0; j < kActive; ++j) layout.TraceMap[static_cast<size_t>(j)] = TraceMapItem(13 + j, 1, true, true);
  real_survey::WriteSettings(quarlo, real_survey::OneShotRecords(kSamples), layout,
                             [](wxFileConfig& settings) { real_survey::OfferStandardSurvey(settings, kActive); });
  ASSERT_TRUE(real_survey::StartKit(quarlo, truth, {"--hum", "0", "--drift", "0"})) << quarlo.Error();
  ASSERT_TRUE(quarlo.Start()) << quarlo.Error();
  const unsigned long main = quarlo.MainWindow();

  // F2: a new acquisition of the layout's survey type, without the dialog. Every key typed so far
  // has been handled once the About box has come and gone: the new window's start-up, which arms
  // the instrument for a moment, is over.
  ASSERT_TRUE(quarlo.WaitForFocus(main)) << quarlo.Focused();
  ASSERT_TRUE(quarlo.Press("F2"));
  ASSERT_NO_FATAL_FAILURE(real_survey::KeysHandled(quarlo));
  int record = 1;
  const auto shootAndSave = [&](int* shot) -> std::unique_ptr<SeismicRecord> {
    EXPECT_TRUE(quarlo.WaitForFocus(main)) << quarlo.Focused();
    EXPECT_TRUE(quarlo.Press("F2"));
    *shot = real_survey::FireWhenArmed(quarlo);
    EXPECT_GT(*shot, 0) << quarlo.Output();
    if (*shot == 0) return nullptr;
    const std::string name = real_survey::RecordPath(quarlo, record++);
    auto saved = real_survey::ReadWhenWritten(name, kActive, 20000);
    EXPECT_TRUE(saved) << name << "\n" << quarlo.Output();
    return saved;
  };
  for (int r = 0; r < 3; ++r) {
    SCOPED_TRACE(r + 1);
    int shot = 0;
    const auto saved = shootAndSave(&shot);
    ASSERT_TRUE(saved);
    ExpectRecord(*saved, 1 + kStep * r, -1.0 + 2.0 * kStep * r, shot, truth);
  }

  // File > New (Ctrl+N): the dialog offers the standard survey of six traces; OK.
  ASSERT_TRUE(quarlo.WaitForFocus(main)) << quarlo.Focused();
  ASSERT_TRUE(quarlo.Press("ctrl+n"));
  const unsigned long dialog = quarlo.WaitForWindow("Select Acquisition Mode");
  ASSERT_NE(dialog, 0u) << quarlo.Output();
  ASSERT_TRUE(quarlo.WaitForFocus(dialog)) << quarlo.Focused();
  ASSERT_TRUE(quarlo.Press("Tab Tab Return"));
  ASSERT_TRUE(quarlo.WaitForWindowGone(dialog));
  ASSERT_NO_FATAL_FAILURE(real_survey::KeysHandled(quarlo));
  int shot = 0;
  const auto saved = shootAndSave(&shot);
  ASSERT_TRUE(saved);
  ExpectRecord(*saved, 1, -1.0 + 2.0 * kStep * 3, shot, truth);

  ASSERT_TRUE(quarlo.Close(main));
  EXPECT_EQ(quarlo.Wait(20000), 0) << quarlo.Output();
}
