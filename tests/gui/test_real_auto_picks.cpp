// Automatic first-break picks with the built Quarlo program on the kit's instrument (boardsim with
// two 12-channel boards and a 4-channel trigger board, its default signals: offsets, drift, hum
// and noise; primary; libkestrane.so), driven only with keys from outside, at one sample interval
// and filter setting per process: 24 traces of the default 4096 samples, three shots, each saved
// after its shot and opened in a tab of its own, where Auto pick and Save picks from the record
// view's menu (Space) write its picks beside it. In one run the first record is picked, and
// printed, in the acquisition window right after its save, where the stack saved stays shown:
// its printout is the saved file's, page by page.
//
// Each saved pick is checked against boardsim's truth of its shot: the noise-free arrival (through
// the instrument's low cut and notch when they are on) and the background (offset, hum, drift)
// that the truth dump describes. A break stands out when an AIC picker on the trace less that
// background finds it within 3 ms of the point where the arrival rises above three times the
// channel's noise (the noise is what the trace holds beyond the truth); it is then picked at most
// 8 ms after that point and never more than two samples before the arrival's onset. Any other
// trace has no pick or one on its arrival: not before the onset, not past where the arrival is
// plain to see.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "PrintedPages.h"
#include "RealPrinting.h"
#include "RealShotTruth.h"
#include "RealSurveyKit.h"
#include "acquisition/support/BoardTruth.h"
#include "records/AcquisitionSetup.h"
#include "records/CableLayout.h"
#include "records/SeismicRecord.h"
#include "records/TraceArray.h"
#include "support/Eventually.h"
#include "support/FirstBreakTruth.h"
#include "support/GuiTest.h"
#include "support/RealQuarlo.h"

namespace fs = std::filesystem;
using quarlo_test::RealQuarlo;

namespace {

constexpr int kChannels = 28;   // the kit's instrument
using real_truth::kGeophones;  // the two standard boards
using real_truth::kLeadIn;     // frames each board records before the window
constexpr int kSamples = 4096;  // the default record
constexpr int kShots = 3;

struct Case {
  int intervalUs;
  bool filters;
};

std::string Name(const Case& c) {
  return std::to_string(c.intervalUs) + "us" + (c.filters ? "FiltersOn" : "FiltersOff");
}

using real_truth::ChannelTruth;
using real_truth::ShotTruth;

// One channel of a shot as the truth has it, over the lead-in and the record: the arrivals, and
// the background (offset, hum with its third harmonic, drift), each through the instrument's
// filters when they are on.
struct ChannelBlocks {
  std::vector<double> arrival, background;  // from the trigger on
};

ChannelBlocks Blocks(const ShotTruth& truth, int channel, double interval, bool filters) {
  const int b = (channel - 1) / 12, slot = (channel - 1) % 12;
  const ChannelTruth& t = truth.channels[static_cast<size_t>(channel - 1)];
  const acq_test::BoardTruth& board = truth.boards[b];
  std::vector<std::int32_t> arrival(static_cast<size_t>(board.frames)), background(arrival.size());
  const double w = 2 * M_PI;
  for (int k = 0; k < board.frames; ++k) {
    const double time = (truth.pretrig + k) * interval, hum = w * t.humHz * time + t.humPhase;
    arrival[static_cast<size_t>(k)] = static_cast<std::int32_t>(std::lrint(board.At(k, slot)));
    background[static_cast<size_t>(k)] = static_cast<std::int32_t>(
        std::lrint(t.offset + t.humAmp * std::sin(hum) + t.hum3Amp * std::sin(3 * hum) +
                   t.driftAmp * std::sin(w * t.driftHz * time + t.driftPhase)));
  }
  if (filters) {
    const int rate = static_cast<int>(std::lround(1.0 / interval));
    first_break::ApplyFilters(arrival, rate);
    first_break::ApplyFilters(background, rate);
  }
  ChannelBlocks blocks;
  blocks.arrival.assign(arrival.begin() + kLeadIn, arrival.end());
  blocks.background.assign(background.begin() + kLeadIn, background.end());
  return blocks;
}

// The picks of a REFLEXW pick file (one line per trace, the time in seconds first), as sample
// indices at `interval`; -1 stays -1.
std::vector<long> ReadPicks(const std::string& path, double interval) {
  std::vector<long> picks;
  std::istringstream text(RealQuarlo::Read(path));
  std::string line;
  while (std::getline(text, line)) {
    double time = 0;
    if (std::sscanf(line.c_str(), "%lf", &time) == 1) picks.push_back(std::lround(time / interval));
  }
  return picks;
}

// The popup menus that show: top-level windows the window manager would not manage, mapped.
int OpenMenus() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return -1;
  int open = 0;
  for (unsigned long window : RealQuarlo::Stacking()) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) && attributes.override_redirect &&
        attributes.map_state == IsViewable && attributes.width > 20 && attributes.height > 20) {
      ++open;
    }
  }
  XCloseDisplay(display);
  return open;
}

// Space opens the record view's menu; each key then chooses in the menu that has opened.
void ChooseFromMenu(RealQuarlo& quarlo, unsigned long main, const std::vector<std::string>& keys) {
  ASSERT_TRUE(quarlo.Keys(main, "space"));
  for (size_t i = 0; i < keys.size(); ++i) {
    ASSERT_TRUE(quarlo_test::Eventually([&] { return OpenMenus() >= static_cast<int>(i) + 1; }, 10000, 50))
        << "no menu for " << keys[i] << "\n" << quarlo.Output();
    ASSERT_TRUE(quarlo.Press(keys[i]));
  }
  ASSERT_TRUE(quarlo_test::Eventually([&] { return OpenMenus() == 0; }, 10000, 50));
}

class RealAutoPicks : public testing::TestWithParam<Case> {};

TEST_P(RealAutoPicks, EveryBreakThatStandsOutIsPickedWithinTheToleranceOfItsTruth) {
  const Case param = GetParam();
  const double interval = param.intervalUs * 1e-6;
  RealQuarlo quarlo("real_auto_picks_" + Name(param));
  const fs::path truthDir = real_survey::TruthDir(quarlo);
  // Records of the default 4096 samples at the interval, each saved after its one shot and armed
  // again by the operator; 24 traces on the two standard boards.
  AcquisitionSetup setup = real_survey::OperatorArmedRecords(kSamples);
  setup.SampleInterval = param.intervalUs;
  if (param.filters) {
    setup.LowcutFilterEnabled = 1;
    setup.LowcutFilterSlope = LOWCUT_12DB;
    setup.LowcutFilterFreq = 0;  // 12 Hz
    setup.NotchFilter = NOTCH_50HZ;
  }
  CableLayout layout(kChannels);
  layout.MeasureMode = MEASURE_STANDARD;
  layout.NrOfActiveTraces = kGeophones;
  layout.TraceMap.resize(kGeophones);
  real_survey::WriteSettings(quarlo, setup, layout);
  ASSERT_TRUE(real_survey::StartKit(quarlo, truthDir)) << quarlo.Error();
  ASSERT_TRUE(quarlo.Start()) << quarlo.Error();
  const unsigned long main = quarlo.MainWindow();

  // F2 opens the acquisition window: it waits with no data once the boards are set up.
  ASSERT_TRUE(quarlo.Keys(main, "F2")) << real_survey::Seen(quarlo);
  ASSERT_TRUE(real_survey::Shows(quarlo, quarlo_test::StateShown::NoData)) << real_survey::Seen(quarlo) << "\n" << quarlo.Output();

  std::vector<int> shots;
  for (int r = 1; r <= kShots; ++r) {
    SCOPED_TRACE("record " + std::to_string(r));
    ASSERT_TRUE(quarlo.Keys(main, "F2"));
    const int shot = real_survey::FireWhenArmed(quarlo);
    ASSERT_GT(shot, 0) << quarlo.Output();
    shots.push_back(shot);
    char name[32];
    std::snprintf(name, sizeof name, "/DAT_%04d", r);
    const std::string record = quarlo.work + name;
    ASSERT_TRUE(real_survey::ReadWhenWritten(record + ".sg2", kGeophones, 30000)) << quarlo.Output();
    // Saved: the window waits for the next F2 with no data.
    ASSERT_TRUE(real_survey::Shows(quarlo, quarlo_test::StateShown::NoData)) << real_survey::Seen(quarlo) << "\n" << quarlo.Output();
    ASSERT_EQ(real_survey::TabInFront(quarlo), real_survey::Tab::First);
    // In one run the stack the acquisition window shows right after its save is acted on there:
    // printed, and picked and its picks saved. The saved file's own printout, from its tab, is
    // the referee of the first: the same pages under the same name, with as much ink on each.
    const bool inAcquisition = param.intervalUs == 1000 && !param.filters && r == 1;
    const std::string printed = quarlo.work + "/acquisition.ps";
    if (inAcquisition) {
      ASSERT_NO_FATAL_FAILURE(real_printing::PrintToFile(quarlo, main, true));
      fs::rename(quarlo.work + "/output.ps", printed);
      ASSERT_NO_FATAL_FAILURE(real_survey::KeysHandled(quarlo));
      ASSERT_NO_FATAL_FAILURE(ChooseFromMenu(quarlo, main, {"1", "1"}));
      ASSERT_NO_FATAL_FAILURE(ChooseFromMenu(quarlo, main, {"1", "3"}));
      const unsigned long dialog = quarlo.WaitForWindow("Save first arrival times", 10000);
      ASSERT_NE(dialog, 0u) << quarlo.Output();
      ASSERT_TRUE(quarlo.Keys(dialog, "Return"));
      ASSERT_TRUE(quarlo.WaitForWindowGone(dialog));
      ASSERT_TRUE(quarlo.WaitForFile(record + ".pck", 10000)) << quarlo.Output();
      EXPECT_EQ(real_survey::TabInFront(quarlo), real_survey::Tab::First);
    }
    // File > Open: the saved record in a tab of its own.
    ASSERT_TRUE(quarlo.Keys(main, "ctrl+o"));
    const unsigned long open = quarlo.WaitForWindow("Open", 10000);
    ASSERT_NE(open, 0u) << quarlo.Output();
    ASSERT_TRUE(quarlo.Keys(open, "ctrl+l"));
    ASSERT_TRUE(quarlo.Type(record + ".sg2"));
    ASSERT_TRUE(quarlo.Press("Return"));
    ASSERT_TRUE(quarlo.WaitForWindowGone(open));
    // The program reads the file, then brings its tab in front; keys typed before then would
    // reach the acquisition's.
    ASSERT_TRUE(quarlo_test::Eventually([&] { return real_survey::TabInFront(quarlo) == real_survey::Tab::Later; },
                                        20000, 50));
    ASSERT_NO_FATAL_FAILURE(real_survey::KeysHandled(quarlo));
    if (inAcquisition) {
      ASSERT_NO_FATAL_FAILURE(real_printing::PrintToFile(quarlo, main, false));
      const std::string referee = quarlo.work + "/output.ps";
      const std::vector<std::string> pages = printed_pages::PageTexts(printed, quarlo.root + "/text");
      const std::vector<std::string> filePages = printed_pages::PageTexts(referee, quarlo.root + "/file_text");
      ASSERT_EQ(pages.size(), filePages.size());
      ASSERT_FALSE(pages.empty());
      EXPECT_NE(pages[0].find("DAT_0001"), std::string::npos) << pages[0];
      EXPECT_EQ(pages[0].find("DAT_0002"), std::string::npos) << pages[0];
      // The same samples give the same ink, page by page; empty traces would give a fraction.
      const std::vector<double> ink = real_printing::PageInkCover(printed);
      const std::vector<double> fileInk = real_printing::PageInkCover(referee);
      ASSERT_EQ(ink.size(), fileInk.size());
      for (size_t p = 0; p < ink.size(); ++p) {
        EXPECT_NEAR(ink[p], fileInk[p], 0.02 * fileInk[p]) << "page " << p + 1;
      }
    } else {
      // First breaks > Auto pick, then First breaks > Save picks: the dialog offers the
      // record's name and the REFLEXW format; OK writes the picks beside the record.
      ASSERT_NO_FATAL_FAILURE(ChooseFromMenu(quarlo, main, {"1", "1"}));
      ASSERT_NO_FATAL_FAILURE(ChooseFromMenu(quarlo, main, {"1", "3"}));
      const unsigned long dialog = quarlo.WaitForWindow("Save first arrival times", 10000);
      ASSERT_NE(dialog, 0u) << quarlo.Output();
      if (r == 1) quarlo_test::SaveWindowScreenshot(dialog, "real_auto_picks_save_dialog");
      ASSERT_TRUE(quarlo.Keys(dialog, "Return"));
      ASSERT_TRUE(quarlo.WaitForWindowGone(dialog));
      ASSERT_TRUE(quarlo.WaitForFile(record + ".pck", 10000)) << quarlo.Output();
    }
    // Ctrl+F4 closes its tab: the acquisition's is in front again.
    ASSERT_TRUE(quarlo.Keys(main, "ctrl+F4"));
    ASSERT_TRUE(quarlo_test::Eventually([&] { return real_survey::TabInFront(quarlo) == real_survey::Tab::First; },
                                        20000, 50));
    ASSERT_NO_FATAL_FAILURE(real_survey::KeysHandled(quarlo));
  }
  ASSERT_TRUE(quarlo.Close(main));
  EXPECT_EQ(quarlo.Wait(20000), 0) << quarlo.Output();

  for (int r = 1; r <= kShots; ++r) {
    SCOPED_TRACE("record " + std::to_string(r));
    char name[32];
    std::snprintf(name, sizeof name, "/DAT_%04d", r);
    const std::string record = quarlo.work + name;
    const auto saved = real_survey::ReadWhenWritten(record + ".sg2", kGeophones, 1000);
    ASSERT_TRUE(saved);
    const std::vector<long> picks = ReadPicks(record + ".pck", interval);
    ASSERT_EQ(picks.size(), static_cast<size_t>(kGeophones)) << RealQuarlo::Read(record + ".pck");
    ShotTruth truth;
    ASSERT_TRUE(real_truth::ReadShotTruth(truthDir, shots[static_cast<size_t>(r - 1)], &truth));
    for (unsigned j = 0; j < saved->Traces->GetCount(); ++j) {
      const Trace& trace = *saved->Traces->Item(j);
      const int channel = trace.MapItem.channel;
      const std::string what = "trace " + std::to_string(j + 1) + " (channel " + std::to_string(channel) + ")";
      ASSERT_GE(channel, 1) << what;
      ASSERT_LE(channel, kGeophones) << what;
      ASSERT_EQ(trace.Samples.size(), static_cast<size_t>(kSamples)) << what;
      ASSERT_NEAR(trace.SampleInterval, interval, 1e-9) << what;
      const ChannelTruth& t = truth.channels[static_cast<size_t>(channel - 1)];
      ASSERT_GT(t.firstArrival, 0) << what;
      const ChannelBlocks blocks = Blocks(truth, channel, interval, param.filters);

      // The channel's noise: what the trace holds beyond the truth (its mean, an offset the
      // program took off or not, aside).
      std::vector<double> clean(trace.Samples.size());
      double mean = 0;
      for (size_t k = 0; k < clean.size(); ++k) {
        clean[k] = trace.Samples[k] - blocks.background[k];
        mean += clean[k] - blocks.arrival[k];
      }
      mean /= static_cast<double>(clean.size());
      double squares = 0;
      for (size_t k = 0; k < clean.size(); ++k) {
        clean[k] -= mean;
        squares += (clean[k] - blocks.arrival[k]) * (clean[k] - blocks.arrival[k]);
      }
      const double noise = std::sqrt(squares / static_cast<double>(clean.size()));
      ASSERT_GT(noise, 50.0) << what;
      ASSERT_LT(noise, 400.0) << what << ": the trace is not its channel's shot";
      ASSERT_GT(first_break::Reference(blocks.arrival, noise), 0) << what;

      const long pick = picks[j];
      const first_break::Verdict verdict =
          first_break::Judge(pick, blocks.arrival, clean, noise, t.firstArrival, interval);
      EXPECT_EQ(verdict.fault, "") << what;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Intervals, RealAutoPicks,
                         testing::Values(Case{20, false}, Case{20, true}, Case{40, false}, Case{40, true},
                                         Case{100, false}, Case{100, true}, Case{200, false},
                                         Case{200, true}, Case{400, false}, Case{400, true},
                                         Case{1000, false}, Case{1000, true}, Case{2000, false},
                                         Case{2000, true}, Case{4000, false}, Case{4000, true}),
                         [](const testing::TestParamInfo<Case>& info) { return Name(info.param); });

}  // namespace
