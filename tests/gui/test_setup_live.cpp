// The acquisition setup dialog's live handlers under Xvfb against the fake driver, with the
// driver calls logged exactly: input choices sent at once, the trigger mode with its stored
// level and the disarm after it, the trigger level sent only when it differs from what this
// dialog sent last, the trigger test's ticks (injected, so that their number is exact), the page
// changes that start and stop it, the arm input mode with its DC-offset switches, and "Show
// noise" with the monitor's values back in the spins.
#include <gtest/gtest.h>

#include <wx/bookctrl.h>
#include <wx/choice.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/testing.h>

#include <functional>
#include <string>
#include <vector>

#include "FakeKestrane.h"
#include "acquisition/AcquisitionController.h"
#include "acquisition/AcquisitionPrompt.h"
#include "acquisition/ControllerTest.h"
#include "display/QuarloIds.h"
#include "gui/record/NoiseMonitor.h"
#include "gui/record/NoiseMonitorDialog.h"
#include "gui/setup/AcquisitionSetupDialog.h"
#include "gui/setup/NextShotTraces.h"
#include "records/AcquisitionSetup.h"
#include "records/CableLayout.h"
#include "records/TraceArray.h"
#include "support/DialogTest.h"
#include "support/GuiTest.h"

using quarlo_test::ClickButton;
using quarlo_test::PumpEvents;
using quarlo_test::SelectChoice;
using quarlo_test::SetSpin;

namespace {

using Calls = std::vector<std::string>;

const Calls kDisarm = {"setArmState(0)", "setSamplingState(0)"};
const char* const kTrigged = " * * * TRIGGED * * * ";
const char* const kDashes = "- - - - - - - - - - -";

Calls Join(std::initializer_list<Calls> parts) {
  Calls all;
  for (const Calls& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Counts the main window's paging requests.
struct CountingPager : NextShotTraces {
  void ShowNextShotTraces() override { ++calls; }
  int calls = 0;
};

class SetupLiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_kestrane::Reset();
    AcquisitionController::DestroyInstanceForTests();
    AcquisitionSetupDialog::ResetTrigTestCountdownForTests();
    previousPrompt_ = SetAcquisitionPrompt(&prompt);
    setup.TrigInputLevel = 40;
    setup.ChannelTrigInputLevel = 70;
  }
  void TearDown() override {
    Close();
    SetAcquisitionPrompt(previousPrompt_);
    AcquisitionController::DestroyInstanceForTests();
  }

  // The dialog on `page`, shown, with an empty call log. On the Trig page the trigger test's
  // timer is left to the test: it is stopped here and its ticks injected.
  void Open(unsigned page = 0) {
    AcquisitionController::GetInstance();
    dialog = new AcquisitionSetupDialog(&setup, nullptr, nullptr, page, false, layout);
    dialog->SetNextShotTraces(&pager);
    dialog->Show();
    Timer().Stop();
    quarlo_test::RunUntil([this] { return dialog->IsShownOnScreen(); });
    PumpEvents(20);
    fake_kestrane::ClearCalls();
  }
  void Close() {
    delete dialog;
    dialog = nullptr;
    PumpEvents(10);
  }

  wxTimer& Timer() { return const_cast<wxTimer&>(dialog->GetTrigTestTimer()); }
  // One tick of the trigger test, as the timer delivers it.
  void Tick() {
    wxTimerEvent tick(Timer());
    dialog->ProcessWindowEvent(tick);
  }
  // The operator moves the slider to `level`.
  void MoveSlider(int level) {
    auto* slider = dynamic_cast<wxSlider*>(dialog->FindWindow(ID_ACQSETUP_TRIG_LEVEL));
    ASSERT_NE(slider, nullptr);
    slider->SetValue(level);
    wxCommandEvent moved(wxEVT_SLIDER, ID_ACQSETUP_TRIG_LEVEL);
    moved.SetEventObject(slider);
    moved.SetInt(level);
    slider->HandleWindowEvent(moved);
  }
  std::string Indicator() {
    return dialog->FindWindow(ID_ACQSETUP_TRIG_INDICATOR)->GetLabel().utf8_string();
  }
  Calls TakeCalls() {
    Calls calls = fake_kestrane::Calls();
    fake_kestrane::ClearCalls();
    return calls;
  }

  AcquisitionSetup setup;
  CableLayout layout{24};
  CountingPager pager;
  acq_test::RecordingPrompt prompt;
  AcquisitionSetupDialog* dialog = nullptr;

 private:
  AcquisitionPrompt* previousPrompt_ = nullptr;
};

// The input properties and the calibration of every channel that follows them.
Calls InputSent(int range, int gain, int mode) {
  Calls calls = {"setInputProperties(" + std::to_string(range) + ", " + std::to_string(gain) + ", " +
                     std::to_string(mode) + ")",
                 "getNumberOfChannels()"};
  for (int c = 0; c < 24; ++c) {
    calls.push_back("getChannelCalibration(" + std::to_string(c) + ", " + std::to_string(range) + ", " +
                    std::to_string(gain) + ")");
  }
  return calls;
}

}  // namespace

TEST_F(SetupLiveTest, AnInputChoiceReachesTheInstrumentAtOnceAndCancelSendsTheRecordsBack) {
  struct Case {
    const char* name;
    int id, index;
    Calls sent;
  };
  const Case cases[] = {
      {"the shown range again", ID_ACQSETUP_VOLTAGE_RANGE, RANGE_5V, {}},
      {"12.5V", ID_ACQSETUP_VOLTAGE_RANGE, RANGE_12_5V, InputSent(RANGE_12_5V, 0, IMPEDANCE_3K)},
      {"gain 24 dB", ID_ACQSETUP_INPUT_GAIN, 2, InputSent(RANGE_5V, 2, IMPEDANCE_3K)},
      {"20 kOhm", ID_ACQSETUP_INPUT_IMPEDANCE, IMPEDANCE_20K, InputSent(RANGE_5V, 0, IMPEDANCE_20K)},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    setup = AcquisitionSetup();
    Open();
    SelectChoice(dialog, tc.id, tc.index);
    EXPECT_EQ(TakeCalls(), tc.sent) << "no disarm either";
    // The record has it at once; Cancel takes it back and gives the instrument the record's
    // input again (nothing when nothing was sent).
    const int fields[] = {setup.VoltageRange, setup.InputGain, setup.InputMode};
    const int changed = tc.id == ID_ACQSETUP_VOLTAGE_RANGE ? 0 : tc.id == ID_ACQSETUP_INPUT_GAIN ? 1 : 2;
    EXPECT_EQ(fields[changed], tc.index);
    ClickButton(dialog, wxID_CANCEL);
    EXPECT_EQ(setup.VoltageRange, RANGE_5V);
    EXPECT_EQ(setup.InputGain, 0);
    EXPECT_EQ(setup.InputMode, IMPEDANCE_3K);
    EXPECT_EQ(TakeCalls(), tc.sent.empty() ? Calls{} : InputSent(RANGE_5V, 0, IMPEDANCE_3K));
    Close();
  }
}

TEST_F(SetupLiveTest, ATriggerModeIsSentWithItsStoredLevelThenTheInstrumentIsDisarmed) {
  struct Case {
    int mode;
    const char* sent;  // as the driver numbers the modes
    bool slider;
  };
  const Case cases[] = {
      {SETUP_TRIG_ANALOG, "setTrigInputMode(0, 40)", true},
      {SETUP_TRIG_MAKE_BREAK, "setTrigInputMode(2, 100)", false},
      {SETUP_TRIG_TTL_RISING, "setTrigInputMode(3, 100)", false},
      {SETUP_TRIG_TTL_FALLING, "setTrigInputMode(1, 100)", false},
      {SETUP_TRIG_CHANNEL, "setTrigInputMode(4, 70)", true},
      {SETUP_TRIG_MANUAL, "setTrigInputMode(5, 100)", false},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.mode);
    setup.TrigInputMode = tc.mode == SETUP_TRIG_ANALOG ? SETUP_TRIG_MANUAL : SETUP_TRIG_ANALOG;
    Open();
    // The slider stands somewhere else: its position is not what is sent.
    MoveSlider(90);
    fake_kestrane::ClearCalls();
    SelectChoice(dialog, ID_ACQSETUP_TRIG_INPUT_MODE, tc.mode);
    EXPECT_EQ(TakeCalls(), Join({{tc.sent}, kDisarm}));
    auto* slider = dynamic_cast<wxSlider*>(dialog->FindWindow(ID_ACQSETUP_TRIG_LEVEL));
    EXPECT_EQ(slider->IsEnabled(), tc.slider);
    if (tc.slider) {
      EXPECT_EQ(slider->GetValue(), tc.mode == SETUP_TRIG_ANALOG ? 40 : 70);
    }
    Close();
  }
}

TEST_F(SetupLiveTest, ALevelIsSentOnlyWhenItDiffersFromWhatThisDialogSentLast) {
  setup.TrigInputMode = SETUP_TRIG_ANALOG;
  Open();
  MoveSlider(50);
  EXPECT_EQ(TakeCalls(), Calls{"setTrigInputMode(0, 50)"});
  MoveSlider(50);
  EXPECT_EQ(TakeCalls(), Calls{}) << "a drag sends once per position";
  SelectChoice(dialog, ID_ACQSETUP_TRIG_INPUT_MODE, SETUP_TRIG_TTL_RISING);
  SelectChoice(dialog, ID_ACQSETUP_TRIG_INPUT_MODE, SETUP_TRIG_ANALOG);
  EXPECT_EQ(TakeCalls(), Join({{"setTrigInputMode(3, 100)"}, kDisarm, {"setTrigInputMode(0, 40)"}, kDisarm}));
  // The instrument triggers at 40 now: the slider back at 50 is sent again.
  MoveSlider(50);
  EXPECT_EQ(TakeCalls(), Calls{"setTrigInputMode(0, 50)"});
  // Without a level (TTL) the slider sends nothing.
  SelectChoice(dialog, ID_ACQSETUP_TRIG_INPUT_MODE, SETUP_TRIG_TTL_FALLING);
  fake_kestrane::ClearCalls();
  MoveSlider(60);
  EXPECT_EQ(TakeCalls(), Calls{});
  Close();

  // A new dialog knows nothing of what an earlier one sent: its first movement is sent.
  Open();
  MoveSlider(50);
  EXPECT_EQ(TakeCalls(), Calls{"setTrigInputMode(0, 50)"});
  SelectChoice(dialog, ID_ACQSETUP_TRIG_INPUT_MODE, SETUP_TRIG_CHANNEL);
  fake_kestrane::ClearCalls();
  MoveSlider(45);
  EXPECT_EQ(TakeCalls(), Calls{"setTrigInputMode(4, 45)"});
}

// The trigger mode and level the driver was last given, from its call log.
std::string LastTrigSetting(const Calls& calls) {
  std::string last;
  for (const std::string& call : calls) {
    if (call.rfind("setTrigInputMode(", 0) == 0) last = call;
  }
  return last;
}

TEST_F(SetupLiveTest, CancelAfterLiveTriggerChangesLeavesTheInstrumentAtTheRecordsTrigger) {
  struct Case {
    const char* name;
    std::function<void()> change;
    const char* expected;  // the record's mode and level, as the driver numbers the modes
  };
  const Case cases[] = {
      {"level moved", [this] { MoveSlider(55); }, "setTrigInputMode(0, 40)"},
      {"mode and level",
       [this] {
         SelectChoice(dialog, ID_ACQSETUP_TRIG_INPUT_MODE, SETUP_TRIG_CHANNEL);
         MoveSlider(12);
       },
       "setTrigInputMode(0, 40)"},
      {"a mode without a level",
       [this] { SelectChoice(dialog, ID_ACQSETUP_TRIG_INPUT_MODE, SETUP_TRIG_TTL_RISING); },
       "setTrigInputMode(0, 40)"},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    setup.TrigInputMode = SETUP_TRIG_ANALOG;
    Open(1);
    tc.change();
    EXPECT_NE(LastTrigSetting(TakeCalls()), tc.expected) << "the change reached the driver";
    ClickButton(dialog, wxID_CANCEL);
    EXPECT_EQ(LastTrigSetting(TakeCalls()), tc.expected);
    EXPECT_EQ(setup.TrigInputMode, SETUP_TRIG_ANALOG);
    EXPECT_EQ(setup.TrigInputLevel, 40);
    Close();
    // The next dialog's slider shows what the instrument holds.
    Open(1);
    EXPECT_EQ(dynamic_cast<wxSlider*>(dialog->FindWindow(ID_ACQSETUP_TRIG_LEVEL))->GetValue(), 40);
    Close();
  }
  // Cancel without a live change sends no trigger setting.
  Open(1);
  ClickButton(dialog, wxID_CANCEL);
  EXPECT_EQ(LastTrigSetting(TakeCalls()), "");
}

TEST_F(SetupLiveTest, TheTriggerTestShowsEachTriggerUntilFiveQuietTicksAndArmsAgain) {
  // No driver and no simulation: a tick calls nothing and changes nothing.
  fake_kestrane::Configure([](fake_kestrane::Script& s) { s.openSucceeds = false; });
  Open(1);
  Tick();
  EXPECT_EQ(TakeCalls(), Calls{});
  EXPECT_EQ(Indicator(), "---------------------");
  Close();
  AcquisitionController::DestroyInstanceForTests();
  fake_kestrane::Reset();

  Open(1);
  // Before the first trigger the indicator keeps the page's text, and the instrument is armed.
  Tick();
  // The arm is read back: it holds only once the boards show it.
  EXPECT_EQ(TakeCalls(),
            (Calls{"getTrigStatus()", "getStatus()", "getArmState()", "setArmState(1)", "getArmState()"}));
  EXPECT_EQ(Indicator(), "---------------------");
  fake_kestrane::Configure([](fake_kestrane::Script& s) { s.triggered = true; });
  Tick();
  EXPECT_EQ(TakeCalls(),
            Join({{"getTrigStatus()"}, kDisarm, {"getStatus()", "getArmState()", "setArmState(1)", "getArmState()"}}));
  EXPECT_EQ(Indicator(), kTrigged);
  const Calls quiet = {"getTrigStatus()", "getStatus()", "getArmState()"};  // armed already
  for (int tick = 1; tick <= 5; ++tick) {
    Tick();
    EXPECT_EQ(TakeCalls(), quiet) << tick;
    EXPECT_EQ(Indicator(), tick < 5 ? kTrigged : kDashes) << tick;
  }
  // A trigger at every tick keeps it on screen.
  for (int tick = 0; tick < 7; ++tick) {
    fake_kestrane::Configure([](fake_kestrane::Script& s) { s.triggered = true; });
    Tick();
    EXPECT_EQ(Indicator(), kTrigged) << tick;
  }
}

TEST_F(SetupLiveTest, LeavingTheTrigPageStopsTheTestOnceAndReturningContinuesTheCountdown) {
  Open(0);
  wxBookCtrlBase* book = dialog->GetBookCtrl();
  book->SetSelection(1);
  EXPECT_TRUE(Timer().IsRunning());
  EXPECT_EQ(Timer().GetInterval(), 200);
  Timer().Stop();
  Timer().Start(200);  // so that leaving the page finds it running, as it would be
  fake_kestrane::Configure([](fake_kestrane::Script& s) {
    s.armed = true;
    s.triggered = true;
  });
  Tick();
  Tick();
  Tick();
  EXPECT_EQ(Indicator(), kTrigged);
  fake_kestrane::ClearCalls();
  book->SetSelection(2);
  EXPECT_FALSE(Timer().IsRunning());
  EXPECT_EQ(TakeCalls(), kDisarm) << "one disarm";
  book->SetSelection(3);
  EXPECT_EQ(TakeCalls(), Calls{}) << "no second disarm";
  EXPECT_EQ(Indicator(), kTrigged);

  book->SetSelection(1);
  EXPECT_TRUE(Timer().IsRunning());
  // Two quiet ticks were counted before the page was left; three more end it.
  for (int tick = 1; tick <= 3; ++tick) {
    Tick();
    EXPECT_EQ(Indicator(), tick < 3 ? kTrigged : kDashes) << tick;
  }
  // OK on the Trig page disarms before the DC-offset switches go out.
  fake_kestrane::ClearCalls();
  ClickButton(dialog, wxID_OK);
  const Calls calls = TakeCalls();
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(Calls(calls.begin(), calls.begin() + 2), kDisarm);
  EXPECT_EQ(fake_kestrane::CallsNamed("setArmState"), Calls{});
  EXPECT_EQ(calls.end()[-2].rfind("setChannelDCRemovalState(", 0), 0u) << calls.end()[-2];
  EXPECT_FALSE(Timer().IsRunning());
}

TEST_F(SetupLiveTest, TheArmInputModeTakesEveryControlAndEnablesTheVerification) {
  setup.ArmInputMode = SETUP_ARM_OFF;
  Open(1);
  SetSpin(dialog, ID_ACQSETUP_NO_OF_STACKS, 7);
  SelectChoice(dialog, ID_ACQSETUP_ARM_INPUT_MODE, SETUP_ARM_TTL_RISING);
  EXPECT_EQ(setup.ArmInputMode, SETUP_ARM_TTL_RISING);
  EXPECT_EQ(setup.NoOfStacks, 7) << "every control went into the record";
  EXPECT_EQ(fake_kestrane::CallsNamed("setChannelDCRemovalState").size(), 1u);
  EXPECT_EQ(fake_kestrane::CallsNamed("setMeasuredDCRemovalState").size(), 1u);
  EXPECT_EQ(fake_kestrane::CallsNamed("setArmAuxInputMode"), Calls{}) << "the arm input is not sent";
  for (int id : {ID_ACQSETUP_ARM_VERIFY_LABEL, ID_ACQSETUP_ARM_VERIFY}) {
    EXPECT_TRUE(dialog->FindWindow(id)->IsEnabled()) << id;
  }
  SelectChoice(dialog, ID_ACQSETUP_ARM_INPUT_MODE, SETUP_ARM_OFF);
  for (int id : {ID_ACQSETUP_ARM_VERIFY_LABEL, ID_ACQSETUP_ARM_VERIFY}) {
    EXPECT_FALSE(dialog->FindWindow(id)->IsEnabled()) << id;
  }
}

namespace {

// The noise monitor of "Show noise", answered by the test: its graph limits as it opened, then
// Shift+"-" (graph min down) and "+" (threshold up) typed into it.
class ExpectNoiseMonitor : public wxExpectModalBase<NoiseMonitorDialog, ExpectNoiseMonitor> {
 public:
  explicit ExpectNoiseMonitor(std::vector<int>* opened) : opened_(opened) {}

 protected:
  int OnInvoked(NoiseMonitorDialog* dialog) const override {
    NoiseMonitor* monitor = dialog->Monitor();
    *opened_ = {monitor->Model().GraphMin(), monitor->Model().GraphMax(), monitor->Model().PeakHoldSeconds(),
                monitor->Model().Threshold()};
    for (const auto& [key, shift] : {std::pair{int{'-'}, true}, std::pair{int{'+'}, false}}) {
      wxKeyEvent typed(wxEVT_CHAR);
      typed.m_keyCode = key;
      typed.SetShiftDown(shift);
      monitor->HandleWindowEvent(typed);
    }
    return wxID_CANCEL;
  }

 private:
  std::vector<int>* opened_;
};

}  // namespace

TEST_F(SetupLiveTest, ShowNoiseOpensTheMonitorOnTheSpinsAndTakesItsValuesBack) {
  Open(2);
  SetSpin(dialog, ID_ACQSETUP_NOISE_GRAPH_MIN, -20);
  SetSpin(dialog, ID_ACQSETUP_NOISE_GRAPH_MAX, -60);
  SetSpin(dialog, ID_ACQSETUP_NOISE_PEAK_HOLD, 3);
  SetSpin(dialog, ID_ACQSETUP_NOISE_THRESHOLD, -45);
  const AcquisitionSetup before = setup;
  std::vector<int> opened;
  wxTEST_DIALOG(ClickButton(dialog, ID_ACQSETUP_SHOW_NOISE), ExpectNoiseMonitor(&opened));
  EXPECT_EQ(opened, (std::vector<int>{-20, -10, 3, -45})) << "the maximum below the minimum: minimum + 10";
  EXPECT_EQ(pager.calls, 1) << "the project window paged first";
  const auto spin = [this](int id) { return dynamic_cast<wxSpinCtrl*>(dialog->FindWindow(id))->GetValue(); };
  EXPECT_EQ(spin(ID_ACQSETUP_NOISE_GRAPH_MIN), -30);
  EXPECT_EQ(spin(ID_ACQSETUP_NOISE_GRAPH_MAX), -10);
  EXPECT_EQ(spin(ID_ACQSETUP_NOISE_PEAK_HOLD), 3);
  EXPECT_EQ(spin(ID_ACQSETUP_NOISE_THRESHOLD), -44);
  EXPECT_EQ(setup.NoiseMonitorGraphMin, before.NoiseMonitorGraphMin) << "the record gets them only at OK";
  // The monitor ran its own sampling and stopped it when it closed.
  EXPECT_EQ(fake_kestrane::CallsNamed("setSamplingState"), (Calls{"setSamplingState(1)", "setSamplingState(0)"}));
  ClickButton(dialog, wxID_OK);
  EXPECT_EQ(setup.NoiseMonitorGraphMin, -30);
  EXPECT_EQ(setup.NoiseMonitorThreshold, -44);
}

TEST_F(SetupLiveTest, TheTrigPageWithATriggerOnScreen) {
  Open(1);
  fake_kestrane::Configure([](fake_kestrane::Script& s) { s.triggered = true; });
  Tick();
  ASSERT_EQ(Indicator(), kTrigged);
  quarlo_test::SaveDialogScreenshot(dialog, "acq_setup_trig_triggered");
}
