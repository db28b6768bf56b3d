// The acquisition window on the whole chain (boardsim, primary, libkestrane.so) in a main window
// under Xvfb: the window opened on the frame's set-up, its menu commands, and its geophone test
// run to the end.
#pragma once

#include <gtest/gtest.h>

#include <wx/event.h>
#include <wx/window.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "MainWindowFixture.h"
#include "acquisition/AcquisitionController.h"
#include "acquisition/support/InstrumentChain.h"
#include "display/QuarloIds.h"
#include "display/ViewOptions.h"
#include "gui/record/AcquisitionViewFrame.h"
#include "records/SeismicRecord.h"
#include "records/SystemConfig.h"

namespace quarlo_test {

class AcquisitionWindowEndToEnd : public MainWindowFixture {
 protected:
  void Command(AcquisitionViewFrame* window, int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(window);
    window->ProcessWindowEvent(event);
  }

  // boardsim's arguments for two standard boards with noise and no drift, mains hum at `hum` Hz,
  // every phone `phones` ("frequency:damping:sensitivity") and the truth dumped into `truthDir`.
  static std::vector<std::string> TwoBoardArgs(const char* hum, const char* phones,
                                               const std::filesystem::path& truthDir) {
    return {"--boards", "std,std",  "--hum",       hum,    "--drift",     "0",
            "--noise",  "100",      "--geophone",  phones, "--dump-truth", truthDir.string()};
  }

  // The chain started and waited for until its two boards run.
  static void StartTwoBoards(acq_test::InstrumentChain& chain) {
    std::string error;
    ASSERT_TRUE(chain.Start(QUARLO_BOARDSIM_BIN, QUARLO_PRIMARY_BIN, &error)) << error;
    ASSERT_TRUE(chain.WaitForBoardsRunning(2)) << chain.Output("boardsim.out");
  }

  // `chain` started with its two boards running, and a main window for `channels` channels whose
  // driver connects to this chain's server, not to one an earlier test ended.
  void StartWithMainWindow(acq_test::InstrumentChain& chain, int channels) {
    ASSERT_NO_FATAL_FAILURE(StartTwoBoards(chain));
    AcquisitionController::DestroyInstanceForTests();
    SystemConfig::GetInstance()->NumberOfChannels = channels;
    MakeFrame();
  }

  // The window armed from its menu; once it says armed, boardsim fires a shot.
  void ArmAndFire(AcquisitionViewFrame* window, acq_test::InstrumentChain& chain) {
    Command(window, ID_ARM);
    ASSERT_TRUE(RunUntil([&] { return window->GetStateId() == 4; }, 20000)) << window->stateMachine->GetStateName();
    const std::string reply = chain.Say("fire");
    ASSERT_EQ(reply.rfind("ok shot", 0), 0u) << reply;
  }

  // A new acquisition window of `channels` channels on the frame's set-up, with the driver open;
  // null (a failure noted) without either.
  AcquisitionViewFrame* OpenAcquisitionWindow(int channels) {
    auto* record = new SeismicRecord(&frame->cableLayout, channels, false);
    frame->CreateViewFrame("Acquisition", record, new ViewOptions(frame->viewOptions), true);
    auto* window = dynamic_cast<AcquisitionViewFrame*>(wxWindow::FindWindowByName("AcquisitionViewFrame"));
    EXPECT_NE(window, nullptr);
    EXPECT_TRUE(AcquisitionController::GetInstance()->DriverOpen);
    return AcquisitionController::GetInstance()->DriverOpen ? window : nullptr;
  }

  // The geophone test from the window's menu, until its log "TEST_<record>-1.LOG" is in `dir`,
  // the tester gone and the window idle again: the log's name, or empty (a failure noted) after
  // a minute.
  std::string RunGeophoneTest(AcquisitionViewFrame* window, const std::filesystem::path& dir) {
    char logName[64];
    std::snprintf(logName, sizeof logName, "TEST_%04d-1.LOG", SystemConfig::GetInstance()->RecordNumber);
    Command(window, ID_GEOPHONE_TEST);
    if (!RunUntil([&] { return std::filesystem::exists(dir / logName) && window->geophoneTester == nullptr &&
                               window->GetStateId() == 1; },
                  60000)) {
      ADD_FAILURE() << window->stateMachine->GetStateName();
      return "";
    }
    return logName;
  }
};

}  // namespace quarlo_test
