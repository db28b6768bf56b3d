// What the real-program survey tests share: the settings of records saved after one shot each,
// a record file read back once it is whole, the acquisition field and the tab in front as the
// operator sees them, and a shot fired the moment the window says armed.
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

#include "records/AcquisitionSetup.h"
#include "records/SeismicRecord.h"
#include "records/TraceArray.h"
#include "support/RealQuarlo.h"
#include "support/Eventually.h"
#include "support/RecordFile.h"
#include "support/StateField.h"

namespace real_survey {

// Records of `samples` samples at 1 ms, each saved after its one shot and armed again by the
// operator, written into the program's settings with its working folder.
inline void WriteOneShotRecords(wxFileConfig& settings, const quarlo_test::RealQuarlo& quarlo,
                                int samples) {
  settings.Write("/Settings/WorkingDir", wxString::FromUTF8(quarlo.work));
  AcquisitionSetup setup;
  setup.SampleInterval = 1000;
  setup.NoOfSamples = samples;
  setup.NoOfStacks = 1;
  setup.StackingMode = STACK_AUTO;
  setup.RearmMode = REARM_MANUAL;
  setup.ChannelCalibratedDCRemoval = true;
  setup.NoiseMonitorEnabled = 0;
  setup.Save(&settings);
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

// Fires the moment the window says armed: boardsim's shot number; 0, and a failure, when the
// window never said armed within `ms` or the fire was not taken. `justBefore` runs just before
// the fire.
inline int FireWhenArmed(quarlo_test::RealQuarlo& quarlo, int ms = 30000,
                         const std::function<void()>& justBefore = nullptr) {
  if (!Shows(quarlo, quarlo_test::StateShown::Armed, ms)) {
    ADD_FAILURE() << "the window never said armed: " << ShownName(quarlo) << "; " << quarlo.Focused();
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
