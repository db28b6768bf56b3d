// A shot taken with the instrument's keys against the whole chain: boardsim (two standard
// boards), the real primary and libkestrane.so, and the main window under Xvfb with the real
// acquisition state machine. F2 opens the acquisition tab, F2 again arms it, Action > Force trig
// fires the shot, and F3 saves it: DAT_0001.sg2 in the working directory reads back with the
// layout's number of active traces and the samples the window showed. The next record is saved
// by a low battery's stop and save as DAT_0002.sg2.
#include <gtest/gtest.h>

#include <wx/uiaction.h>
#include <wx/wfstream.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "MainWindowFixture.h"
#include "acquisition/AcquisitionController.h"
#include "acquisition/AcquisitionEvents.h"
#include "acquisition/support/InstrumentChain.h"
#include "display/QuarloIds.h"
#include "gui/app/QuarloStatusBar.h"
#include "gui/record/AcquisitionViewFrame.h"
#include "gui/record/RecordView.h"
#include "records/AcquisitionSetup.h"
#include "records/CableLayout.h"
#include "records/SEG2_File.h"
#include "records/SeismicRecord.h"
#include "records/SystemConfig.h"
#include "records/TraceArray.h"
#include "support/ScopedTempDir.h"

namespace fs = std::filesystem;
using namespace quarlo_test;

namespace {

constexpr int kChannels = 24;

// How the stacked shot is saved: by the operator's F3, or by the stop-and-save the system monitor
// sends three seconds before a low battery switches the instrument off.
enum class SavedBy { F3, StopAndSave };

class KeysEndToEnd : public MainWindowFixture {
 protected:
  // A key pressed on the X display. Without a window manager the keys go to the window under
  // the pointer: the active record view, or the main window's log pane before the first tab.
  void Key(int code) {
    wxWindow* target = frame->logText && frame->logText->IsShownOnScreen()
                           ? static_cast<wxWindow*>(frame->logText)
                           : frame->GetClientWindow();
    if (auto* tab = dynamic_cast<RecordViewFrame*>(frame->GetActiveChild())) target = tab->recordView;
    keyboard.MouseMove(target->GetScreenRect().GetPosition() + wxPoint(20, 20));
    target->SetFocus();
    PumpEvents(100);
    ASSERT_TRUE(keyboard.Char(code));
    PumpEvents(100);
  }

  wxUIActionSimulator keyboard;

  // A command as the menu sends it.
  void Menu(int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(frame);
    frame->ProcessWindowEvent(event);
  }
};

TEST_F(KeysEndToEnd, F2OpensF2ArmsForceTrigFiresAndTheShotIsSaved) {
  ScopedTempDir dir("keys-e2e");
  acq_test::InstrumentChain chain(dir.path.string(), 2,
                                  {"--boards", "std,std", "--hum", "0", "--drift", "0"});
  std::string error;
  ASSERT_TRUE(chain.Start(QUARLO_BOARDSIM_BIN, QUARLO_PRIMARY_BIN, &error)) << error;
  ASSERT_TRUE(chain.WaitForBoardsRunning(2)) << chain.Output("boardsim.out");

  ScopedWorkingDirectory here(dir.path);
  // The settings New reads: 24 channels all active, record 1 next, up to four stacks of 1024 samples at 1 ms.
  SystemConfig* system = SystemConfig::GetInstance();
  system->NumberOfChannels = kChannels;
  system->RecordNumber = 1;
  system->Save(config);
  {
    AcquisitionSetup setup;
    setup.Load(config);
    setup.SampleInterval = 1000;
    setup.NoOfSamples = 1024;
    // More stacks than the one shot: the record waits for the operator's save.
    setup.NoOfStacks = 4;
    setup.StackingMode = STACK_AUTO;
    setup.NoiseMonitorEnabled = 0;
    setup.Save(config);
  }
  {
    CableLayout layout(kChannels);
    layout.Load(config);
    layout.NrOfActiveTraces = kChannels;
    layout.Save(config);
  }
  config->Flush();
  MakeFrame();
  ASSERT_TRUE(AcquisitionController::GetInstance()->DriverOpen);

  // F2: a new acquisition, no dialog.
  Key(WXK_F2);
  ASSERT_TRUE(RunUntil([&] { return frame->FindAcquisitionFrame() != nullptr; }, 5000));
  AcquisitionViewFrame* window = frame->FindAcquisitionFrame();
  EXPECT_EQ(frame->GetActiveChild(), window);
  EXPECT_EQ(frame->currentAcqRecord, window->record);
  const unsigned active = frame->cableLayout.NrOfActiveTraces;
  ASSERT_GT(active, 0u);
  EXPECT_EQ(active, static_cast<unsigned>(kChannels));
  EXPECT_EQ(window->record->Traces->GetCount(), active);
  EXPECT_EQ(window->GetTitle(), "DAT_0001");
  PumpEvents(200);
  ASSERT_LE(window->GetStateId(), 2) << window->stateMachine->GetStateName();

  // Two records: the first saved with F3, the second by a low battery's stop and save.
  for (const SavedBy how : {SavedBy::F3, SavedBy::StopAndSave}) {
    const int number = how == SavedBy::F3 ? 1 : 2;
    SCOPED_TRACE(number);
    char name[32];
    std::snprintf(name, sizeof name, "DAT_%04d", number);
    ASSERT_EQ(window->GetTitle(), name);

    // F2 in the acquisition tab: armed.
    Key(WXK_F2);
    ASSERT_TRUE(RunUntil([&] { return window->GetStateId() == 4; }, 20000))
        << window->stateMachine->GetStateName();
    EXPECT_FALSE(frame->GetQuarloStatusBar()->GetFieldText(2).empty());
    if (how == SavedBy::F3) SaveScreenshot(frame, "keys_acquisition_armed");

    // Action > Force trig: the shot is taken and stacked.
    Menu(ID_FORCE_TRIG);
    ASSERT_TRUE(RunUntil([&] {
      return window->record->Traces->Item(0)->StackCount == 1 && window->GetStateId() != 5 &&
             window->GetStateId() != 6 && window->GetStateId() != 7;
    }, 30000)) << window->stateMachine->GetStateName();
    PumpEvents(300);
    if (how == SavedBy::F3) SaveScreenshot(frame, "keys_after_shot");
    // What the window shows; after the save the cycle starts the next record.
    std::vector<std::vector<double>> shown;
    for (unsigned t = 0; t < active; ++t) {
      const SampleVector& s = window->record->Traces->Item(t)->Samples;
      shown.emplace_back(s.begin(), s.end());
    }

    // Saved under the record's name in the working directory.
    const fs::path saved = dir.path / (std::string(name) + ".sg2");
    if (how == SavedBy::F3) {
      Key(WXK_F3);
    } else {
      // As the system monitor sends it three seconds before the power goes.
      window->stateMachine->PostEvent(EVENT_STOP_AND_SAVE);
    }
    ASSERT_TRUE(RunUntil([&] { return fs::exists(saved) && system->RecordNumber == number + 1; }, 10000));
    // The tab follows the next record.
    std::snprintf(name, sizeof name, "DAT_%04d", number + 1);
    EXPECT_TRUE(RunUntil([&] { return window->GetTitle() == name; }, 3000)) << window->GetTitle();
    if (how == SavedBy::F3) SaveScreenshot(frame, "keys_after_save");

    auto back = std::make_unique<SeismicRecord>(nullptr, 0, false);
    {
      wxFFileInputStream in(saved.string(), "rb");
      SEG2_File reader(&in, nullptr, false);
      ASSERT_EQ(reader.Read(back.get()), STATUS_OK);
    }
    ASSERT_EQ(back->Traces->GetCount(), active);
    double largest = 0;
    for (unsigned t = 0; t < active; ++t) {
      SCOPED_TRACE(t + 1);
      const Trace& read = *back->Traces->Item(t);
      const std::vector<double>& expected = shown[t];
      ASSERT_EQ(read.Samples.size(), expected.size());
      ASSERT_EQ(read.Samples.size(), 1024u);
      EXPECT_EQ(read.StackCount, 1u);
      for (size_t s = 0; s < read.Samples.size(); ++s) {
        ASSERT_NEAR(read.Samples[s], expected[s], 0.5 + 1e-6 * std::fabs(expected[s])) << "sample " << s;
        largest = std::max(largest, std::fabs(read.Samples[s]));
      }
    }
    EXPECT_GT(largest, 0.0) << "the shot is all zeros";
    // Either way the cycle waits disarmed for the next F2.
    PumpEvents(500);
    EXPECT_LE(window->GetStateId(), 2) << window->stateMachine->GetStateName();
  }
}

}  // namespace
