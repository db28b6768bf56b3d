// What the real-program survey tests share: the settings they start from (records armed by the
// operator, a roll-along layout, what New offers), the kit's instrument with the truth of every
// shot dumped, a record file read back once it is whole, the acquisition field and the tab in
// front as the operator sees them, keys known to be handled, and a shot fired the moment the
// window says armed.
#pragma once

#include <gtest/gtest.h>
#include <wx/fileconf.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "records/AcquisitionSetup.h"
#include "records/CableLayout.h"
#include "records/SeismicRecord.h"
#include "records/TraceArray.h"
#include "support/RealQuarlo.h"
#include "support/Eventually.h"
#include "support/RecordFile.h"
#include "support/StateField.h"

namespace real_survey {

constexpr int kKitChannels = 28;  // the kit's instrument: two standard boards and a trigger board

// Records of `samples` samples at 1 ms, one shot each, stacked automatically and armed again by
// the operator; without the noise monitor.
inline AcquisitionSetup OperatorArmedRecords(int samples) {
  AcquisitionSetup setup;
  setup.SampleInterval = 1000;
  setup.NoOfSamples = samples;
  setup.NoOfStacks = 1;
  setup.StackingMode = STACK_AUTO;
  setup.RearmMode = REARM_MANUAL;
  setup.NoiseMonitorEnabled = 0;
  return setup;
}

// Those records as the roll-along tests keep them, each saved after its one shot with the
// channels' calibrated DC removal.
inline AcquisitionSetup OneShotRecords(int samples) {
  AcquisitionSetup setup = OperatorArmedRecords(samples);
  setup.ChannelCalibratedDCRemoval = true;
  return setup;
}

// A roll-along of `traces` traces on the kit's channels, the window on channels 1 to `traces`,
// rolling `step` channels a record: the receivers `station` m apart from x = 0, the source at
// x = -1 moving `sourceMoveUp` m a record.
inline CableLayout RollAlong(int traces, int step, double station, double sourceMoveUp) {
  CableLayout layout(kKitChannels);
  layout.MeasureMode = MEASURE_ROLL_ALONG;
  layout.NrOfActiveTraces = static_cast<uint16_t>(traces);
  layout.RollAlongStep = step;
  layout.RollAlongFirst = 1;
  layout.RollAlongLast = traces;
  layout.TraceMap.resize(static_cast<size_t>(traces));
  for (unsigned k = 0; k < layout.Receivers.size(); ++k) layout.Receivers[k] = Location(station * k, 0, 0);
  layout.SourceLocation = Location(-1, 0, 0);
  layout.SourceMoveup = Location(sourceMoveUp, 0, 0);
  return layout;
}

// What the New dialog offers: a standard survey of `traces` traces.
inline void OfferStandardSurvey(wxFileConfig& settings, int traces) {
  settings.Write("/NewAcquisitionSession/AcquistionMode", static_cast<long>(MEASURE_STANDARD));
  settings.Write("/NewAcquisitionSession/NoOfTraces", static_cast<long>(traces));
}

// The program's settings file before it starts: its working folder, `setup`, `layout`, and what
// `more` writes.
inline void WriteSettings(const quarlo_test::RealQuarlo& quarlo, AcquisitionSetup setup,
                          const CableLayout& layout,
                          const std::function<void(wxFileConfig&)>& more = nullptr) {
  wxFileConfig settings("Quarlo", "", quarlo.inst + "/Quarlo.txt", "", wxCONFIG_USE_LOCAL_FILE);
  settings.Write("/Settings/WorkingDir", wxString::FromUTF8(quarlo.work));
  setup.Save(&settings);
  layout.Save(&settings);
  if (more) more(settings);
  settings.Flush();
}

// The folder boardsim dumps the truth of every shot into, made.
inline std::filesystem::path TruthDir(const quarlo_test::RealQuarlo& quarlo) {
  const std::filesystem::path truth = std::filesystem::path(quarlo.root) / "truth";
  std::filesystem::create_directories(truth);
  return truth;
}

// The kit's instrument (two standard boards and a 4-channel trigger board, on boardsim's default
// signals unless `signals` changes them), its records at most 0.2 s long in boardsim, the truth of
// every shot dumped into `truth`.
inline bool StartKit(quarlo_test::RealQuarlo& quarlo, const std::filesystem::path& truth,
                     const std::vector<std::string>& signals = {}) {
  std::vector<std::string> args{"--boards", "std,std,trig:4"};
  args.insert(args.end(), signals.begin(), signals.end());
  args.insert(args.end(), {"--max-record", "0.2", "--dump-truth", truth.string()});
  return quarlo.StartInstrument(args, 3);
}

// Record `number` in the working folder: "DAT_0001.sg2" and on.
inline std::string RecordPath(const quarlo_test::RealQuarlo& quarlo, int number) {
  char name[32];
  std::snprintf(name, sizeof name, "/DAT_%04d.sg2", number);
  return quarlo.work + name;
}

// The record file once it reads whole with `traces` traces within `ms` (it may still be being
// written when it appears); null otherwise.
inline std::unique_ptr<SeismicRecord> ReadWhenWritten(const std::string& path, unsigned traces,
                                                      int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    if (std::filesystem::exists(path)) {
      auto record = quarlo_test::ReadRecordFile(path);
      if (record && record->Traces->GetCount() == traces) return record;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return nullptr;
}

// Waits until the main window's acquisition field shows `state`.
inline bool Shows(quarlo_test::RealQuarlo& quarlo, quarlo_test::StateShown state, int ms = 30000) {
  return quarlo_test::Eventually([&] { return quarlo_test::ShownState(quarlo.MainWindow()) == state; }, ms, 50);
}

// What the acquisition field shows now, by name, for failure messages.
inline std::string ShownName(quarlo_test::RealQuarlo& quarlo) {
  return quarlo_test::StateShownName(quarlo_test::ShownState(quarlo.MainWindow()));
}

// What the operator sees, for failure messages: the acquisition field, the focus and the
// program's windows.
inline std::string Seen(quarlo_test::RealQuarlo& quarlo) {
  return "the state field shows " + ShownName(quarlo) + "; " + quarlo.Focused() + "; windows: " +
         quarlo.WindowTitles();
}

// Every key typed so far has been handled once the About box (Shift+F1) has come and gone.
inline void KeysHandled(quarlo_test::RealQuarlo& quarlo) {
  ASSERT_TRUE(quarlo.Keys(quarlo.MainWindow(), "shift+F1")) << Seen(quarlo);
  const unsigned long about = quarlo.WaitForWindow("About", 30000);
  ASSERT_NE(about, 0u) << Seen(quarlo) << "\n" << quarlo.Output();
  ASSERT_TRUE(quarlo.Keys(about, "Return")) << Seen(quarlo);
  ASSERT_TRUE(quarlo.WaitForWindowGone(about));
}

// Fires the moment the window says armed: boardsim's shot number; 0, and a failure, when the
// window never said armed within `ms` or the fire was not taken. `justBefore` runs just before
// the fire.
inline int FireWhenArmed(quarlo_test::RealQuarlo& quarlo, int ms = 30000,
                         const std::function<void()>& justBefore = nullptr) {
  if (!Shows(quarlo, quarlo_test::StateShown::Armed, ms)) {
    ADD_FAILURE() << "the window never said armed: " << Seen(quarlo);
    return 0;
  }
  if (justBefore) justBefore();
  const std::string reply = quarlo.Chain().Say("fire");
  int shot = 0;
  if (std::sscanf(reply.c_str(), "ok shot %d", &shot) == 1) return shot;
  ADD_FAILURE() << "the fire was not taken: " << reply;
  return 0;
}

enum class Tab { NotSeen, First, Later };  // (no None: Xlib defines it)

// Which tab of the main window is in front: the tab strip (rows 60 to 104, under the menu and
// the tool bar) underlines it in the theme's accent colour (53, 132, 228); the first tab, the
// acquisition's, lies in the strip's first 100 columns.
inline Tab TabInFront(quarlo_test::RealQuarlo& quarlo) {
  using quarlo_test::RealQuarlo;
  const unsigned long main = quarlo.MainWindow();
  const int width = RealQuarlo::Geometry(main).width;
  if (RealQuarlo::CountColour(main, {100, 60, width - 100, 45}, 53, 132, 228) > 0) return Tab::Later;
  return RealQuarlo::CountColour(main, {0, 60, 100, 45}, 53, 132, 228) > 0 ? Tab::First : Tab::NotSeen;
}

}  // namespace real_survey
