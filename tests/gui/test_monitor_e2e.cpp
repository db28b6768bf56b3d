// The system monitor against the whole chain: boardsim (two channel boards and a 2-channel
// trigger board), the real primary on the battery library's stand-in steered by its state file,
// the real libkestrane.so, and Quarlo both as a main window in this process and as the built
// program. About lists the simulator's boards and both versions; then the internal battery drops
// to 9.0 V without external power, the countdown runs, and the program ends with exit code 0 and
// one power-off request.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "MonitorTestKit.h"
#include "QuarloInstallation.h"
#include "acquisition/AcquisitionController.h"
#include "acquisition/AcquisitionEvents.h"
#include "acquisition/support/InstrumentChain.h"
#include "display/ViewOptions.h"
#include "display/QuarloIds.h"
#include "gui/app/QuarloStatusBar.h"
#include "gui/record/AcquisitionViewFrame.h"
#include "FakeAcquisitionStates.h"
#include "records/SeismicRecord.h"
#include "support/ScopedTempDir.h"

using quarlo_test::ExpectBox;
using quarlo_test::PumpEvents;
using quarlo_test::ReadBytes;
using quarlo_test::ScopedEnv;

namespace {

const wxColour kRed(255, 0, 0);
const wxColour kLightGrey(192, 192, 192);

// Battery 12.45 V, auxiliary battery 13.2 V, external power, not charging.
const char* const kHealthy = "word.16.09=12450\nword.12.13=0x8001\nword.12.66=13200\n";
// Battery 9.0 V, no auxiliary battery, no external power, not charging.
const char* const kLow = "word.16.09=9000\nword.12.13=1\nword.12.66=0\n";

class MonitorEndToEnd : public quarlo_test::MonitorWindowTest {
 protected:
  void TearDown() override {
    MonitorWindowTest::TearDown();
    AcquisitionController::DestroyInstanceForTests();
  }

  QuarloStatusBar* Bar() { return frame->GetQuarloStatusBar(); }
  std::string Field(int field) { return Bar()->GetFieldText(field).utf8_string(); }
  wxColour Background(int field) { return Bar()->fieldTexts[field]->GetBackgroundColour(); }
};

bool IsVersion(const std::string& text) {
  return std::regex_match(text, std::regex("[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+"));
}

}  // namespace

TEST_F(MonitorEndToEnd, AboutListsTheBoardsAndALowBatteryPowersOff) {
  const std::string chainDir = dir + "/chain";
  std::filesystem::create_directories(chainDir);
  const std::string state = chainDir + "/susi.state";
  quarlo_test::ReplaceFile(state, kHealthy);

  // Without primary every reading is neutral, and the GPS field says the instrument is missing.
  MakeScriptedFrame();
  AcquisitionController::DestroyInstanceForTests();
  Tick();
  EXPECT_EQ(Field(7), "No instrument");
  EXPECT_EQ(Background(7), kRed);
  EXPECT_EQ(Field(3), " ");
  EXPECT_EQ(Field(4), "Int: N/A");
  EXPECT_EQ(Field(6), "-----");
  quarlo_test::SaveScreenshot(Bar(), "status_bar_without_primary");

  // The instrument: primary finds the battery library's stand-in and its state file.
  ScopedEnv library("LD_LIBRARY_PATH", QUARLO_SUSI_DIR);
  ScopedEnv steering("SUSI_FAKE_STATE", state);
  acq_test::InstrumentChain chain(chainDir, 3, {"--boards", "std,std,trig:2"});
  std::string error;
  ASSERT_TRUE(chain.Start(QUARLO_BOARDSIM_BIN, QUARLO_PRIMARY_BIN, &error)) << error;
  ASSERT_TRUE(chain.WaitForBoardsRunning(3)) << chain.Output("boardsim.out");

  AcquisitionController::DestroyInstanceForTests();
  Tick();
  ASSERT_TRUE(AcquisitionController::GetInstance()->DriverOpen) << chain.Output("primary.out");
  EXPECT_EQ(Field(3), "Aux: 13.20V");
  EXPECT_EQ(Field(4), "Int: 12.50V") << "12.45 V, coming down from 13.0 V by 0.5 V a tick";
  EXPECT_EQ(Field(7), "No GPS device") << "the chain has no GPS receiver";
  EXPECT_EQ(Field(6), "-----");
  quarlo_test::SaveScreenshot(Bar(), "status_bar_with_primary");

  ExpectBox::Seen about;
  wxTEST_DIALOG(Command(ID_ABOUT), ExpectBox(wxID_OK, &about));
  std::smatch versions;
  ASSERT_TRUE(std::regex_search(about.text, versions,
                                std::regex("\nAPI:\t\t([^ ]*) \nDriver:\t\t([^ ]*) \n")))
      << about.text;
  EXPECT_TRUE(IsVersion(versions[1])) << versions[1];
  EXPECT_TRUE(IsVersion(versions[2])) << versions[2];
  EXPECT_NE(about.text.find("3 boards, 24 measurement channels + 2 reference channels\n\n"),
            std::string::npos)
      << about.text;
  for (const char* board : {"Board 0:  Channel board, 12 channels, mask=0x00000000\n\tSerial: ",
                            "Board 1:  Channel board, 12 channels, mask=0x00000000\n\tSerial: ",
                            "Board 2:  Trig board, 2 channels, mask=0x00000000\n\tSerial: "}) {
    EXPECT_NE(about.text.find(board), std::string::npos) << board << "\n" << about.text;
  }
  EXPECT_EQ(about.text.find("\tSerial: \n"), std::string::npos) << "every board has a serial";
  EXPECT_EQ(about.text.find("SW: ,"), std::string::npos) << "every board has a version";
  EXPECT_NE(about.text.find("\nGPS not available\n\n"), std::string::npos);

  // The built program on the same instrument.
  quarlo_test::Installation install("monitor_e2e");
  std::ofstream(install.MachineRegistry())
      << "[Config]\nInstrumentType=Kestrane Pro\nSerialNumber=SIM-0001\nNumberOfChannels=26\n"
         "FullScreenModeEnable=0\n";
  auto quarlo = install.Start("quarlo.out");
  const unsigned long window = quarlo_test::WaitForWindow(quarlo->Pid(), quarlo_test::kQuarloTitle);
  ASSERT_NE(window, 0u) << ReadBytes(install.root + "/quarlo.out");
  struct Box {
    const char* keys;
    const char* title;
    const char* screen;
  };
  for (const Box& box : {Box{"shift+F1", "About", "about"},
                         Box{"ctrl+shift+F1", "System information", "system_info"}}) {
    ASSERT_TRUE(quarlo_test::PressWhenFocused(window, box.keys)) << box.title;
    const unsigned long shown = quarlo_test::WaitForWindow(quarlo->Pid(), box.title, 10000);
    ASSERT_NE(shown, 0u) << box.title;
    quarlo_test::SaveWindowScreenshot(shown, box.screen);
    ASSERT_TRUE(quarlo_test::PressWhenFocused(shown, "Return")) << box.title;
    EXPECT_TRUE(quarlo_test::RunUntil(
        [&] { return quarlo_test::VisibleWindowsOf(quarlo->Pid()).size() == 1; }, 10000))
        << box.title << " closed";
  }

  // The battery drops. In this process the countdown runs tick by tick with an acquisition
  // window open; the program counts once a second on its own.
  quarlo_test::ReplaceFile(state, kLow);
  const auto dropped = std::chrono::steady_clock::now();
  auto* record = new SeismicRecord(&frame->cableLayout, 2, false);
  // The window's state machine on fake states that record what reaches it.
  quarlo_test::FakeStateLog states;
  AcquisitionViewFrame::testStates = quarlo_test::FakeStates(&states);
  frame->CreateViewFrame("Acquisition", record, new ViewOptions(frame->viewOptions), true);
  AcquisitionViewFrame::testStates = {};
  auto* acquisition =
      dynamic_cast<AcquisitionViewFrame*>(wxWindow::FindWindowByName("AcquisitionViewFrame"));
  ASSERT_NE(acquisition, nullptr);
  int smoothing = 0;
  for (; smoothing < 10 && Field(2).empty(); ++smoothing) Tick();
  EXPECT_EQ(smoothing, 6) << "12.50 V falls by 0.5 V a tick: 9.50 V on the sixth";
  EXPECT_EQ(Field(2), "Shutdown in 15 s");
  EXPECT_EQ(Field(3), " ");
  const wxWeakRef<QuarloFrame> inProcess = frame;
  for (unsigned shown = 15; shown > 0; --shown) {
    ASSERT_EQ(Field(2), "Shutdown in " + std::to_string(shown) + " s");
    const bool low = Field(4) == "Int: LOW!";
    EXPECT_EQ(low, shown % 2 == 1) << shown;
    EXPECT_EQ(Background(2), low ? kRed : kLightGrey) << shown;
    PumpEvents(10);
    EXPECT_EQ(states.Codes(),
              shown <= 3 ? std::vector<int>{EVENT_STOP_AND_SAVE} : std::vector<int>{})
        << shown;
    Tick();
  }
  EXPECT_EQ(Field(2), "Shutdown in 0 s");
  EXPECT_TRUE(Closed(inProcess));
  EXPECT_TRUE(quarlo_test::App().powerOffOnExit);

  // The program: its window mid-countdown, then the end with one power-off request.
  std::this_thread::sleep_until(dropped + std::chrono::seconds(11));
  EXPECT_TRUE(quarlo->Running()) << "the countdown takes 15 s after the smoothing";
  quarlo_test::SaveWindowScreenshot(window, "quarlo_countdown");
  EXPECT_EQ(quarlo->Wait(40000), 0) << ReadBytes(install.root + "/quarlo.out");
  EXPECT_GE(std::chrono::steady_clock::now() - dropped, std::chrono::seconds(15));
  EXPECT_EQ(ReadBytes(install.PowerLog()), "poweroff\n");
}
