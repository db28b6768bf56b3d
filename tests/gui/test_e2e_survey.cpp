// A survey day against the whole chain: boardsim (two standard boards and a trigger board, no
// hum, no drift, the noise-free truth of every shot dumped), the real primary and libkestrane.so,
// and the main window under Xvfb with the real acquisition state machine. F2 starts a roll-along
// of six traces that rolls four channels a record; three records are shot with F2, boardsim's
// "fire" and F3. Then New starts a standard record of six traces. Every stored trace must hold
// the shot of its own channel, stand at that channel's station, and carry the source where it
// was shot.
#include <gtest/gtest.h>

#include <wx/uiaction.h>
#include <wx/wfstream.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "FilesFixture.h"
#include "MainWindowFixture.h"
#include "acquisition/AcquisitionController.h"
#include "acquisition/support/BoardTruth.h"
#include "acquisition/support/InstrumentChain.h"
#include "gui/app/QuarloIds.h"
#include "gui/record/AcquisitionViewFrame.h"
#include "gui/record/RecordView.h"
#include "gui/setup/NewAcquisitionDialog.h"
#include "records/AcquisitionSetup.h"
#include "records/CableLayout.h"
#include "records/SEG2_File.h"
#include "records/SeismicRecord.h"
#include "records/SystemConfig.h"
#include "support/DialogTest.h"
#include "support/ScopedTempDir.h"

namespace fs = std::filesystem;
using namespace quarlo_test;

namespace {

constexpr int kChannels = 24;
constexpr int kLeadIn = 5000;  // frames each board records before the window
constexpr int kSamples = 1000;
constexpr int kActive = 6;
constexpr int kStep = 4;
constexpr int kIdle = 1, kNotArmed = 2, kArmed = 4;

// The shot number in boardsim's reply to "fire" ("ok shot 3 ..."); 0 when it did not fire.
int FiredShot(const std::string& reply) {
  int shot = 0;
  return std::sscanf(reply.c_str(), "ok shot %d", &shot) == 1 ? shot : 0;
}

class SurveyEndToEnd : public MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    maxSamples_ = SystemConfig::GetInstance()->MaxSamplesPerTrace;
    SystemConfig::GetInstance()->MaxSamplesPerTrace = 2 * kSamples;
  }
  void TearDown() override {
    MainWindowFixture::TearDown();
    SystemConfig::GetInstance()->MaxSamplesPerTrace = maxSamples_;
  }

  // A key pressed on the X display, over the active record view (the main window's log pane
  // before the first tab).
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

  // One record in the acquisition tab: F2, the simulator fires, F3 (the window with the shot
  // kept as `screen` when one is named). The record file read back from the working directory,
  // and the simulator's shot number.
  std::unique_ptr<SeismicRecord> ShootAndSave(acq_test::InstrumentChain& chain, int* shot, const char* screen = nullptr) {
    AcquisitionViewFrame* window = frame->FindAcquisitionFrame();
    EXPECT_NE(window, nullptr);
    if (!window) return nullptr;
    const int number = SystemConfig::GetInstance()->RecordNumber;
    char name[32];
    std::snprintf(name, sizeof name, "DAT_%04d", number);
    EXPECT_EQ(window->GetTitle(), name);
    Key(WXK_F2);
    EXPECT_TRUE(RunUntil([&] { return window->GetStateId() == kArmed; }, 20000)) << window->stateMachine->GetStateName();
    const std::string reply = chain.Say("fire");
    *shot = FiredShot(reply);
    EXPECT_GT(*shot, 0) << reply;
    EXPECT_TRUE(RunUntil([&] { return window->GetStateId() == kNotArmed; }, 30000)) << window->stateMachine->GetStateName();
    PumpEvents(200);
    if (screen) SaveScreenshot(frame, screen);
    Key(WXK_F3);
    const fs::path saved = fs::current_path() / (std::string(name) + ".sg2");
    EXPECT_TRUE(RunUntil([&] {
      return fs::exists(saved) && SystemConfig::GetInstance()->RecordNumber == number + 1 &&
             window->GetStateId() == kIdle;
    }, 15000)) << window->stateMachine->GetStateName();
    auto back = std::make_unique<SeismicRecord>(nullptr, 0, false);
    wxFFileInputStream in(saved.string(), "rb");
    SEG2_File reader(&in, nullptr, false);
    EXPECT_EQ(reader.Read(back.get()), STATUS_OK) << saved;
    return back;
  }

  // The six traces of `saved`: channels first..first + 5, each at its channel's station (2 m
  // apart from x = 0), the source at `source`, each holding shot `shot` of its own channel.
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

  wxUIActionSimulator keyboard;

 private:
  int maxSamples_ = 0;
};

TEST_F(SurveyEndToEnd, ThreeRollAlongRecordsThenAStandardRecordEachHoldTheirOwnChannelsAndPositions) {
  ScopedTempDir dir("survey-e2e");
  const fs::path truthDir = dir.path / "truth";
  fs::create_directories(truthDir);
  acq_test::InstrumentChain chain(dir.path.string(), 3,
                                  {"--boards", "std,std,trig", "--hum", "0", "--drift", "0", "--max-record", "0.2",
                                   "--dump-truth", truthDir.string()});
  std::string error;
  ASSERT_TRUE(chain.Start(QUARLO_BOARDSIM_BIN, QUARLO_PRIMARY_BIN, &error)) << error;
  ASSERT_TRUE(chain.WaitForBoardsRunning(3)) << chain.Output("boardsim.out");

  ScopedWorkingDirectory here(dir.path);
  SystemConfig* system = SystemConfig::GetInstance();
  system->NumberOfChannels = kChannels;
  system->RecordNumber = 1;
  system->Save(config);
  {
    AcquisitionSetup setup;
    setup.Load(config);
    setup.SampleInterval = 1000;
    setup.NoOfSamples = kSamples;
    setup.NoOfStacks = 0;
    setup.StackingMode = STACK_SINGLE;
    setup.ChannelCalibratedDCRemoval = true;
    setup.NoiseMonitorEnabled = 0;
    setup.Save(config);
  }
  {
    // A roll-along of six traces; the trace map still where an earlier roll-along ended.
    CableLayout layout(kChannels);
    layout.Load(config);
    layout.MeasureMode = MEASURE_ROLL_ALONG;
    layout.NrOfActiveTraces = kActive;
    layout.RollAlongStep = kStep;
    layout.TraceMap.resize(kActive);
    for (int j = 0; j < kActive; ++j) layout.TraceMap[static_cast<size_t>(j)] = TraceMapItem(13 + j, 1, true, true);
    for (unsigned k = 0; k < layout.Receivers.size(); ++k) layout.Receivers[k] = Location(2.0 * k, 0, 0);
    layout.SourceLocation = Location(-1, 0, 0);
    layout.SourceMoveup = Location(2.0 * kStep, 0, 0);
    layout.ReceiverMoveup = Location(0, 0, 0);
    layout.Save(config);
  }
  config->Flush();
  MakeFrame();
  ASSERT_TRUE(AcquisitionController::GetInstance()->DriverOpen);

  // F2: a new roll-along, no dialog. It starts at the cable's first channel.
  Key(WXK_F2);
  ASSERT_TRUE(RunUntil([&] { return frame->FindAcquisitionFrame() != nullptr; }, 5000));
  PumpEvents(200);
  ASSERT_EQ(frame->FindAcquisitionFrame()->record->Traces->GetCount(), static_cast<unsigned>(kActive));
  for (int r = 0; r < 3; ++r) {
    SCOPED_TRACE(r + 1);
    int shot = 0;
    const auto saved = ShootAndSave(chain, &shot, r == 2 ? "survey_roll_along_third_shot" : nullptr);
    ASSERT_TRUE(saved);
    ExpectRecord(*saved, 1 + kStep * r, -1.0 + 2.0 * kStep * r, shot, truthDir);
  }

  // New, standard, six traces: the record starts at channel 1 again.
  wxTEST_DIALOG(
      {
        wxCommandEvent event(wxEVT_MENU, wxID_NEW);
        event.SetEventObject(frame);
        frame->ProcessWindowEvent(event);
        PumpEvents(30);
      },
      ExpectDialog<NewAcquisitionDialog>(wxID_OK, [](NewAcquisitionDialog* dialog) {
        SelectChoice(dialog, ID_NEWACQ_MODE, MEASURE_STANDARD);
        SetSpin(dialog, ID_NEWACQ_TRACES, kActive);
        dialog->TransferDataFromWindow();
      }));
  ASSERT_TRUE(RunUntil([&] { return frame->FindAcquisitionFrame() != nullptr; }, 5000));
  PumpEvents(200);
  EXPECT_EQ(frame->cableLayout.MeasureMode, MEASURE_STANDARD);
  int shot = 0;
  const auto saved = ShootAndSave(chain, &shot, "survey_standard_after_roll_along");
  ASSERT_TRUE(saved);
  ExpectRecord(*saved, 1, -1.0 + 2.0 * kStep * 3, shot, truthDir);
  // The simulator saw only the four shots.
  EXPECT_EQ(shot, 4);
  DestroyFrame();  // while the chain still runs
}

}  // namespace
