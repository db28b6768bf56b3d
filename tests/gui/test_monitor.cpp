// The main window's exit commands, one close at a time, the monitor's tick into the status bar
// with the countdown that stops and saves and powers off, and the Help menu, under Xvfb with the
// scriptable driver.
#include <wx/html/htmlwin.h>

#include <filesystem>

#include "FakeKestrane.h"
#include "MonitorTestKit.h"
#include "acquisition/AcquisitionController.h"
#include "acquisition/AcquisitionEvents.h"
#include "display/ViewOptions.h"
#include "gui/app/ControllerReadings.h"
#include "gui/app/PowerControl.h"
#include "display/QuarloIds.h"
#include "gui/app/QuarloStatusBar.h"
#include "gui/app/ShutdownNotice.h"
#include "gui/record/AcquisitionViewFrame.h"
#include "FakeAcquisitionStates.h"
#include "records/SeismicRecord.h"

using quarlo_test::CaptureWindow;
using quarlo_test::ExpectBox;
using quarlo_test::PixelAt;
using quarlo_test::PumpEvents;
using quarlo_test::ReadBytes;
using quarlo_test::SaveScreenshot;
using quarlo_test::ScopedEnv;
using quarlo_test::ScriptedCloseFrame;

namespace {

const wxColour kRed(255, 0, 0);
const wxColour kLightGrey(192, 192, 192);

class ExitCommands : public quarlo_test::MonitorWindowTest {
 protected:
  void SetUp() override {
    MonitorWindowTest::SetUp();
    fake_kestrane::Reset();
    AcquisitionController::DestroyInstanceForTests();
    powerLog = dir + "/power.log";
  }
  void TearDown() override {
    MonitorWindowTest::TearDown();
    AcquisitionController::DestroyInstanceForTests();
  }

  // What the end of the program hands to the power control, as QuarloApp::OnExit does.
  std::string PowerRequest() {
    ScopedEnv log("QUARLO_POWER_LOG", powerLog);
    std::filesystem::remove(powerLog);
    App().QuarloApp::OnExit();
    return std::filesystem::exists(powerLog) ? ReadBytes(powerLog) : "";
  }

  static quarlo_test::QuarloTestApp& App() {
    return static_cast<quarlo_test::QuarloTestApp&>(quarlo_test::App());
  }

  std::string powerLog;
};

class MonitorInWindow : public ExitCommands {};
class HelpMenu : public ExitCommands {};

}  // namespace

TEST_F(ExitCommands, AskWhenPromptedAndCloseOnlyOnYes) {
  struct Case {
    const char* name;
    int id;
    bool prompt;
    int answer;  // wxID_NONE: no question expected
    const char* question;
    const char* caption;
    bool closes;
    const char* request;  // what OnExit hands on
  };
  const Case cases[] = {
      {"Exit, No", wxID_EXIT, true, wxID_NO, "Exit Quarlo?", "Exit", false, ""},
      {"Exit, Yes", wxID_EXIT, true, wxID_YES, "Exit Quarlo?", "Exit", true, ""},
      {"Reboot, No", ID_REBOOT, true, wxID_NO, "Reboot system?", "Shutdown", false, ""},
      {"Reboot, unasked", ID_REBOOT, false, wxID_NONE, "", "", true, "reboot\n"},
      {"Power off, Yes", ID_POWER_OFF, true, wxID_YES, "Power off system?", "Shutdown", true,
       "poweroff\n"},
      {"Power off, unasked", ID_POWER_OFF, false, wxID_NONE, "", "", true, "poweroff\n"},
      {"automatic shutdown never asks", ID_AUTO_SHUTDOWN, true, wxID_NONE, "", "", true,
       "poweroff\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    App().rebootOnExit = App().powerOffOnExit = false;
    const wxWeakRef<QuarloFrame> window = MakeScriptedFrame(c.prompt);
    ExpectBox::Seen seen;
    if (c.answer == wxID_NONE) {
      NoDialog([&] { Command(c.id); });
    } else {
      wxTEST_DIALOG(Command(c.id), ExpectBox(c.answer, &seen));
      EXPECT_EQ(seen.text, c.question);
      EXPECT_EQ(seen.caption, c.caption);
      EXPECT_EQ(seen.style & (wxYES_NO | wxICON_QUESTION), wxYES_NO | wxICON_QUESTION);
    }
    EXPECT_EQ(Closed(window), c.closes);
    EXPECT_EQ(PowerRequest(), c.request);
    if (!c.closes) {
      EXPECT_FALSE(App().rebootOnExit || App().powerOffOnExit);
      DestroyFrame();
    }
  }
  // With both flags set the end of the program reboots.
  App().rebootOnExit = App().powerOffOnExit = true;
  EXPECT_EQ(PowerRequest(), "reboot\n");
}

TEST_F(ExitCommands, ARefusedCloseSetsNoFlagButTheAutomaticShutdownCloses) {
  // The close rules refuse, as they do while the instrument is armed.
  ScriptedCloseFrame* rules = MakeScriptedFrame(false);
  rules->rules = [](wxCloseEvent& event) {
    if (event.CanVeto()) {
      event.Veto();
    } else {
      event.Skip();
    }
  };
  for (int id : {int(ID_REBOOT), int(ID_POWER_OFF), int(wxID_EXIT)}) {
    Command(id);
    PumpEvents(50);
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(frame->IsBeingDeleted()) << id;
  }
  EXPECT_EQ(rules->closes, 3);
  EXPECT_FALSE(App().rebootOnExit);
  EXPECT_FALSE(App().powerOffOnExit);
  EXPECT_EQ(PowerRequest(), "");
  // The spent battery does not ask them: the window closes and the power goes off.
  const wxWeakRef<QuarloFrame> window = frame;
  NoDialog([&] { Command(ID_AUTO_SHUTDOWN); });
  EXPECT_TRUE(Closed(window));
  EXPECT_EQ(PowerRequest(), "poweroff\n");
}

TEST_F(ExitCommands, OneCloseAtATime) {
  // While the close rules ask their question, an Exit, a Power off and the window manager's
  // close button all arrive; none may start a second close.
  ScriptedCloseFrame* rules = MakeScriptedFrame(true);
  bool secondClose = true;
  rules->rules = [&](wxCloseEvent& event) {
    Command(wxID_EXIT);
    Command(ID_POWER_OFF);
    secondClose = frame->Close();
    event.Veto();  // the operator kept the record
  };
  NoDialog([&] { EXPECT_FALSE(frame->Close()); });
  EXPECT_EQ(rules->closes, 1);
  EXPECT_FALSE(secondClose);
  EXPECT_FALSE(App().powerOffOnExit);
  EXPECT_TRUE(frame->logText->GetValue().Contains("QuarloFrame::OnShutdown"));

  // The same while an exit command's own question is open.
  rules->rules = nullptr;
  ExpectBox::Seen seen;
  wxTEST_DIALOG(Command(wxID_EXIT), ExpectBox(wxID_NO, &seen, [&] { secondClose = frame->Close(); }));
  EXPECT_EQ(seen.text, "Exit Quarlo?");
  EXPECT_EQ(rules->closes, 1);
  EXPECT_FALSE(secondClose);

  // With nothing in progress the window manager's close takes the same path and goes through.
  const wxWeakRef<QuarloFrame> window = frame;
  EXPECT_TRUE(frame->Close());
  EXPECT_EQ(rules->closes, 2);
  EXPECT_TRUE(Closed(window));
  EXPECT_EQ(PowerRequest(), "");
}

TEST_F(ExitCommands, TheAutomaticShutdownWaitsForTheQuestionOpenAndThenCloses) {
  // The spent battery arrives while the Exit question is open: no second close starts inside it;
  // once it is answered (No), the window closes without another question and powers off.
  ScriptedCloseFrame* rules = MakeScriptedFrame(true);
  const wxWeakRef<QuarloFrame> window = frame;
  ExpectBox::Seen seen;
  wxTEST_DIALOG(Command(wxID_EXIT), ExpectBox(wxID_NO, &seen, [&] {
                  Command(ID_AUTO_SHUTDOWN);
                  EXPECT_EQ(rules->closes, 0);
                }));
  EXPECT_EQ(seen.text, "Exit Quarlo?");
  NoDialog([&] { EXPECT_TRUE(quarlo_test::RunUntil([&] { return !window; }, 5000)); });
  EXPECT_TRUE(Closed(window));
  EXPECT_EQ(PowerRequest(), "poweroff\n");
}

TEST_F(ExitCommands, TheAutomaticShutdownClosesAChangedRecordWithoutAQuestion) {
  // A record window whose record changed since it was opened: Exit would ask whether to save it;
  // the spent battery closes it as it stands (its file is not touched) and powers off.
  MakeScriptedFrame(true);
  auto* record = new SeismicRecord(&frame->cableLayout, 2, false);
  record->RecordName = "DAT_0042";
  frame->CreateViewFrame("DAT_0042", record, new ViewOptions(frame->viewOptions), false);
  record->Modified = true;
  const wxWeakRef<QuarloFrame> window = frame;
  NoDialog([&] { Command(ID_AUTO_SHUTDOWN); });
  EXPECT_TRUE(Closed(window));
  EXPECT_EQ(PowerRequest(), "poweroff\n");
  EXPECT_FALSE(std::filesystem::exists(dir + "/DAT_0042.sg2"));
}

TEST_F(MonitorInWindow, CountdownStopsAndSavesThenPowersOff) {
  fake_kestrane::InternalBatteryAlone(9.0f);
  MakeScriptedFrame();
  auto* record = new SeismicRecord(&frame->cableLayout, 2, false);
  // The window's state machine on fake states that record what reaches it.
  quarlo_test::FakeStateLog states;
  AcquisitionViewFrame::testStates = quarlo_test::FakeStates(&states);
  frame->CreateViewFrame("Acquisition", record, new ViewOptions(frame->viewOptions), true);
  AcquisitionViewFrame::testStates = {};
  auto* acquisition =
      dynamic_cast<AcquisitionViewFrame*>(wxWindow::FindWindowByName("AcquisitionViewFrame"));
  ASSERT_NE(acquisition, nullptr);
  QuarloStatusBar* bar = frame->GetQuarloStatusBar();
  const wxWeakRef<QuarloFrame> window = frame;

  for (unsigned shown = 15; shown > 0; --shown) {
    Tick();
    PumpEvents(10);
    ASSERT_EQ(bar->GetFieldText(2), wxString::Format("Shutdown in %u s", shown));
    // The countdown blinks with the internal battery's low text.
    const bool low = bar->GetFieldText(4) == "Int: LOW!";
    EXPECT_EQ(bar->fieldTexts[2]->GetBackgroundColour(), low ? kRed : kLightGrey) << shown;
    EXPECT_EQ(bar->fieldTexts[4]->GetBackgroundColour(), low ? kRed : kLightGrey) << shown;
    EXPECT_EQ(low, shown % 2 == 1) << shown;
    EXPECT_EQ(states.Codes(),
              shown <= 3 ? std::vector<int>{EVENT_STOP_AND_SAVE} : std::vector<int>{})
        << shown;
    if (shown == 5) {
      SaveScreenshot(bar, "status_bar_countdown");
      const wxImage picture = CaptureWindow(bar);
      wxRect field;
      bar->GetFieldRect(2, field);
      EXPECT_EQ(PixelAt(picture, field.x + 4, field.y + field.height / 2), kRed);
    }
  }
  EXPECT_FALSE(App().powerOffOnExit);
  Tick();
  EXPECT_EQ(bar->GetFieldText(2), "Shutdown in 0 s");
  EXPECT_TRUE(Closed(window)) << "the shutdown command is queued and closes the window";
  EXPECT_TRUE(App().powerOffOnExit);
  EXPECT_FALSE(App().rebootOnExit);
}

TEST_F(MonitorInWindow, TheAcquisitionStateShowsAgainOnceTheCountdownIsCalledOff) {
  fake_kestrane::InternalBatteryAlone(9.0f);
  MakeScriptedFrame();
  auto* record = new SeismicRecord(&frame->cableLayout, 2, false);
  quarlo_test::FakeStateLog states;
  AcquisitionViewFrame::testStates = quarlo_test::FakeStates(&states);
  frame->CreateViewFrame("Acquisition", record, new ViewOptions(frame->viewOptions), true);
  AcquisitionViewFrame::testStates = {};
  auto* acquisition =
      dynamic_cast<AcquisitionViewFrame*>(wxWindow::FindWindowByName("AcquisitionViewFrame"));
  ASSERT_NE(acquisition, nullptr);
  QuarloStatusBar* bar = frame->GetQuarloStatusBar();
  wxRect field;
  ASSERT_TRUE(bar->GetFieldRect(2, field));
  const auto notice = [] {
    wxWindow* window = wxWindow::FindWindowByLabel(ShutdownNotice::kTitle);
    return window && window->IsShown();
  };
  const auto chargerBack = [](bool back) {
    fake_kestrane::Configure([back](fake_kestrane::Script& s) {
      s.batteryVoltage = 9.0f;
      s.auxPower = back;
      s.charging = back;
    });
  };

  // The state the window shows when the battery drops, and one it reaches while the countdown
  // covers the field (the operator's own save, say): each shows again, in its own colours.
  struct Case {
    const char* before;
    const char* during;  // nullptr: the state does not change
    AcqColour background;
    AcqColour text;
  };
  const Case cases[] = {
      {"<<< ARMED >>>", nullptr, AcqColour::Green, AcqColour::Black},
      {"<<< ARMED >>>", "Data in memory", AcqColour::Blue, AcqColour::White},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.during ? c.during : c.before);
    chargerBack(false);
    acquisition->statusMessage.Show(c.before, ColourOf(AcqColour::Green), ColourOf(AcqColour::Black));
    for (int i = 0; i < 2; ++i) Tick();
    if (c.during) acquisition->statusMessage.Show(c.during, ColourOf(c.background), ColourOf(c.text));
    Tick();
    PumpEvents(10);
    ASSERT_TRUE(bar->GetFieldText(2).StartsWith("Shutdown in ")) << bar->GetFieldText(2);
    EXPECT_TRUE(notice());

    chargerBack(true);
    Tick();
    PumpEvents(50);
    const wxString shown = c.during ? c.during : c.before;
    EXPECT_EQ(bar->GetFieldText(2), shown);
    EXPECT_TRUE(bar->fieldTexts[2]->IsShown());
    EXPECT_EQ(bar->fieldTexts[2]->GetBackgroundColour(), ColourOf(c.background));
    EXPECT_EQ(bar->fieldTexts[2]->GetForegroundColour(), ColourOf(c.text));
    EXPECT_FALSE(notice());
    const wxImage picture = CaptureWindow(bar);
    EXPECT_EQ(PixelAt(picture, field.x + 4, field.y + field.height / 2), ColourOf(c.background));
    if (c.during) SaveScreenshot(bar, "status_bar_after_countdown");
    // Later ticks leave the field to the window.
    Tick();
    EXPECT_EQ(bar->GetFieldText(2), shown);
  }
}

TEST_F(MonitorInWindow, DriverVoltagesAreComparedAsTheirMillivolts) {
  // The library gives float volts; 9.7 V read as the float just below it would start the count.
  struct Case {
    float reading;
    bool counts;
  };
  for (const Case& c : {Case{9.7f, false}, Case{9.69f, true}, Case{9.701f, false}}) {
    fake_kestrane::Configure([&](fake_kestrane::Script& s) {
      s.batteryVoltage = c.reading;
      s.auxPower = false;
      s.charging = false;
    });
    MakeScriptedFrame();
    QuarloFrame::Monitor() = SystemMonitor();
    Tick();
    EXPECT_EQ(frame->GetQuarloStatusBar()->GetFieldText(2).empty(), !c.counts) << c.reading;
    DestroyFrame();
  }
  const std::pair<float, double> volts[] = {{9.7f, 9.7}, {10.2f, 10.2}, {99.9f, 99.9}, {1.5f, 1.5}};
  for (const auto& [reading, value] : volts) {
    EXPECT_EQ(ControllerReadings::Millivolts(reading), value) << reading;
  }
}

TEST_F(MonitorInWindow, FieldsFromTheDriverAndTheActiveRecord) {
  fake_kestrane::Configure([](fake_kestrane::Script& s) {
    s.gpsAnswers = true;
    s.gpsFix = 1;
    s.gpsInUse = 3;
    s.gpsInView = 3;
    s.charging = false;
  });
  MakeScriptedFrame();
  frame->acquisitionSetup.NoisyTrigWarning = true;
  frame->acquisitionSetup.EarlyTrigWarning = false;
  frame->cableLayout.ReferenceChannel = 2;
  frame->cableLayout.MeasureMode = 1;
  auto* record = new SeismicRecord(&frame->cableLayout, 2, false);
  record->WarningFlags = 3;
  // Fake acquisition states: the real IDLE would show its state in field 2 and start a record.
  quarlo_test::FakeStateLog states;
  AcquisitionViewFrame::testStates = quarlo_test::FakeStates(&states);
  frame->CreateViewFrame("Acquisition", record, new ViewOptions(frame->viewOptions), true);
  AcquisitionViewFrame::testStates = {};
  PumpEvents(50);
  Tick();
  QuarloStatusBar* bar = frame->GetQuarloStatusBar();
  // The fake receiver gives 30, 31 and 32 dB; the fake boards report no bad channel.
  const std::pair<int, const char*> fields[] = {
      {7, "GPS 31.0dB"}, {6, "N----"},      {3, "Aux: 13.25V"}, {4, "Int: 12.50V"},
      {1, "Roll-along"}, {5, "Ref: Ch.B"},
  };
  for (const auto& [field, text] : fields) EXPECT_EQ(bar->GetFieldText(field), text) << field;
  EXPECT_EQ(bar->fieldTexts[7]->GetBackgroundColour(), wxColour(0, 255, 0));
  EXPECT_TRUE(bar->GetFieldText(0).StartsWith("Next: #"));
  EXPECT_EQ(bar->GetFieldText(2), "") << "no countdown on external power";
}

TEST_F(HelpMenu, ManualAndKeyboardPagesFromTheInstallationDirectory) {
  std::filesystem::copy(std::string(QUARLO_SOURCE_DIR) + "/help", dir + "/help");
  MakeScriptedFrame();
  struct Case {
    int id;
    const char* title;
    const char* page;
    const char* screen;
    const char* heading;
  };
  for (const Case& c :
       {Case{wxID_HELP, "Quarlo Manual", "help/quarlo.htm", "help_manual", "Status bar"},
        Case{ID_KEYBOARD_HELP, "Keyboard help", "help/keyboard.htm", "help_keyboard",
             "In the acquisition window"}}) {
    wxString title, opened, pageText;
    bool maximised = false;
    struct ShowPage : wxExpectModalBase<wxDialog, ShowPage> {
      std::function<int(wxDialog*)> look;
      int OnInvoked(wxDialog* dialog) const override { return look(dialog); }
      wxString GetDefaultDescription() const override { return "the help dialog"; }
    } expect;
    expect.look = [&](wxDialog* dialog) {
      title = dialog->GetTitle();
      if (auto* html = dynamic_cast<wxHtmlWindow*>(dialog->FindWindow("htmlWindow"))) {
        opened = html->GetOpenedPage();
        pageText = html->ToText();
      }
      dialog->Show();
      PumpEvents(200);
      maximised = dialog->IsMaximized();
      SaveScreenshot(dialog, c.screen);
      dialog->Hide();
      return wxID_OK;
    };
    wxTEST_DIALOG(Command(c.id), expect);
    EXPECT_EQ(title, c.title);
    EXPECT_TRUE(maximised);
    EXPECT_TRUE(opened.EndsWith(wxString(dir) + "/" + c.page)) << opened;
    EXPECT_TRUE(pageText.Contains(c.heading)) << "the page itself was read";
    EXPECT_FALSE(pageText.Contains("<h3>")) << "shown as HTML, not as its source";
  }

  // A missing page: the dialog opens empty and the log pane tells which page.
  std::filesystem::remove(dir + "/help/keyboard.htm");
  wxTEST_DIALOG(Command(ID_KEYBOARD_HELP), wxExpectAny(wxID_OK));
  EXPECT_TRUE(frame->logText->GetValue().Contains("Unable to open requested HTML document"));
  EXPECT_TRUE(frame->logText->GetValue().Contains("keyboard.htm"));
}

TEST_F(HelpMenu, SystemInfoAndAboutAskTheDriver) {
  fake_kestrane::Configure([](fake_kestrane::Script& s) {
    s.gpsAnswers = true;
    s.gpsFix = 2;
    s.gpsInUse = 2;
    s.gpsInView = 5;
    s.latitude = 59.5;
  });
  MakeScriptedFrame();
  ExpectBox::Seen info;
  wxTEST_DIALOG(Command(ID_SYSTEM_INFO), ExpectBox(wxID_OK, &info));
  EXPECT_EQ(info.caption, "System information");
  EXPECT_EQ(info.parent, frame);
  EXPECT_EQ(info.style & (wxOK | wxICON_INFORMATION), wxOK | wxICON_INFORMATION);
  EXPECT_EQ(info.text,
            "GPS method: differential, 2 satellites in use, 5 in view.\n"
            "Position: lat=59.500000, long=0.000000, alt=0.000000 m.\n"
            "Satellite 01: Id 000000001, 30.0dB\nSatellite 02: Id 000000002, 31.0dB\n");

  ExpectBox::Seen about;
  wxTEST_DIALOG(Command(ID_ABOUT), ExpectBox(wxID_OK, &about));
  EXPECT_EQ(about.caption, "About");
  EXPECT_EQ(about.parent, frame);
  EXPECT_NE(about.text.find("API:\t\t2.7.0.0 \nDriver:\t\t2.7.2.0 \n"), std::string::npos);
  EXPECT_NE(about.text.find("3 boards, 36 measurement channels + 0 reference channels"),
            std::string::npos)
      << about.text;
  EXPECT_NE(about.text.find("Board 2:  Channel board, 12 channels, mask=0x00000000\n"
                            "\tSerial: SIM-0001\n\tSW: SW 1.2, FPGA: FPGA 3.4\n"),
            std::string::npos);

  // Without a driver.
  AcquisitionController::DestroyInstanceForTests();
  fake_kestrane::Configure([](fake_kestrane::Script& s) { s.openSucceeds = false; });
  wxTEST_DIALOG(Command(ID_SYSTEM_INFO), ExpectBox(wxID_OK, &info));
  EXPECT_EQ(info.text, "GPS not available\n\n");
  wxTEST_DIALOG(Command(ID_ABOUT), ExpectBox(wxID_OK, &about));
  EXPECT_NE(about.text.find("API:\t\tNot available \nDriver:\t\tNot installed \n"),
            std::string::npos);
  EXPECT_NE(about.text.find("0 board, 0 measurement channel + 0 reference channels"),
            std::string::npos);
}
