// The acquisition setup dialog's live handlers against the whole chain under Xvfb: boardsim (two
// standard boards and a trigger board), the real primary and the real libkestrane.so. An input
// range and gain chosen in the dialog are what the instrument reports, a trigger level dragged
// on the Trig page is the instrument's, a shot fired in the simulator shows on the indicator by
// the trigger test's real timer and goes off after five quiet ticks, and OK leaves the
// instrument disarmed.
#include <gtest/gtest.h>

#include <wx/bookctrl.h>
#include <wx/slider.h>

#include <string>

#include "acquisition/AcquisitionController.h"
#include "acquisition/support/InstrumentChain.h"
#include "driver/kestrane.h"
#include "display/QuarloIds.h"
#include "gui/setup/AcquisitionSetupDialog.h"
#include "records/AcquisitionSetup.h"
#include "records/CableLayout.h"
#include "support/DialogTest.h"
#include "support/GuiTest.h"
#include "support/ScopedTempDir.h"

using quarlo_test::ClickButton;
using quarlo_test::PumpEvents;
using quarlo_test::RunUntil;
using quarlo_test::SelectChoice;

namespace {

const char* const kTrigged = " * * * TRIGGED * * * ";
const char* const kDashes = "- - - - - - - - - - -";

}  // namespace

TEST(SetupLiveEndToEnd, InputTriggerLevelAndTheTriggerTestOnTheRealInstrument) {
  quarlo_test::ScopedTempDir dir("gui-e2e-setup-live");
  acq_test::InstrumentChain chain(dir.path.string(), 3, {"--boards", "std,std,trig"});
  std::string error;
  ASSERT_TRUE(chain.Start(QUARLO_BOARDSIM_BIN, QUARLO_PRIMARY_BIN, &error)) << error;
  ASSERT_TRUE(chain.WaitForBoardsRunning(3)) << chain.Output("boardsim.out");
  AcquisitionController::DestroyInstanceForTests();
  AcquisitionController* controller = AcquisitionController::GetInstance();
  ASSERT_TRUE(controller->DriverOpen);
  AcquisitionSetupDialog::ResetTrigTestCountdownForTests();

  AcquisitionSetup setup;
  setup.TrigInputMode = SETUP_TRIG_MANUAL;
  CableLayout layout(24);
  auto* dialog = new AcquisitionSetupDialog(&setup, nullptr, nullptr, 0, false, layout);
  dialog->Show();
  ASSERT_TRUE(RunUntil([dialog] { return dialog->IsShownOnScreen(); }));

  // "12.5V" and 24 dB reach the instrument at once.
  SelectChoice(dialog, ID_ACQSETUP_VOLTAGE_RANGE, RANGE_12_5V);
  SelectChoice(dialog, ID_ACQSETUP_INPUT_GAIN, 2);
  int range = -1, gain = -1, mode = -1;
  getInputProperties(&range, &gain, &mode);
  EXPECT_EQ(range, 2);
  EXPECT_EQ(gain, 2);

  // Analog on the Trig page, the slider dragged to 55.
  dialog->GetBookCtrl()->SetSelection(1);
  ASSERT_TRUE(dialog->GetTrigTestTimer().IsRunning());
  SelectChoice(dialog, ID_ACQSETUP_TRIG_INPUT_MODE, SETUP_TRIG_ANALOG);
  auto* slider = dynamic_cast<wxSlider*>(dialog->FindWindow(ID_ACQSETUP_TRIG_LEVEL));
  ASSERT_NE(slider, nullptr);
  for (int level = slider->GetValue() + 1; level <= 55; ++level) {
    slider->SetValue(level);
    wxCommandEvent moved(wxEVT_SLIDER, ID_ACQSETUP_TRIG_LEVEL);
    moved.SetEventObject(slider);
    moved.SetInt(level);
    slider->HandleWindowEvent(moved);
  }
  int trigMode = -1, trigLevel = -1;
  getTrigInputMode(&trigMode, &trigLevel);
  EXPECT_EQ(trigMode, 0);
  EXPECT_EQ(trigLevel, 55);

  // The test's own ticks arm the instrument; a shot shows within two ticks.
  int ticks = 0;
  dialog->Bind(wxEVT_TIMER, [&ticks](wxTimerEvent& event) {
    ++ticks;
    event.Skip();
  }, ID_ACQSETUP_TRIG_TEST_TIMER);
  ASSERT_TRUE(RunUntil([] { return getArmState(); }, 10000)) << "the trigger test did not arm";
  const auto indicator = [dialog] {
    return dialog->FindWindow(ID_ACQSETUP_TRIG_INDICATOR)->GetLabel().utf8_string();
  };
  PumpEvents(300);
  ASSERT_EQ(chain.Say("fire").rfind("ok", 0), 0u);
  const int fired = ticks;
  ASSERT_TRUE(RunUntil([&] { return indicator() == kTrigged; }, 10000)) << indicator();
  const int shown = ticks;
  EXPECT_LE(shown - fired, 2) << "ticks until the trigger showed";
  ASSERT_TRUE(RunUntil([&] { return indicator() == kDashes; }, 10000)) << indicator();
  EXPECT_EQ(ticks - shown, 5) << "quiet ticks until the dashes";
  EXPECT_TRUE(getArmState()) << "armed again by the test";

  ClickButton(dialog, wxID_OK);
  EXPECT_FALSE(dialog->GetTrigTestTimer().IsRunning());
  EXPECT_FALSE(getArmState()) << "OK leaves the instrument disarmed";
  PumpEvents(300);
  EXPECT_FALSE(getArmState());
  delete dialog;

  // A second dialog changes the trigger and the input live and is cancelled: the instrument
  // holds the record's trigger mode, level and input again.
  dialog = new AcquisitionSetupDialog(&setup, nullptr, nullptr, 1, false, layout);
  dialog->Show();
  ASSERT_TRUE(RunUntil([dialog] { return dialog->IsShownOnScreen(); }));
  SelectChoice(dialog, ID_ACQSETUP_TRIG_INPUT_MODE, SETUP_TRIG_CHANNEL);
  slider = dynamic_cast<wxSlider*>(dialog->FindWindow(ID_ACQSETUP_TRIG_LEVEL));
  slider->SetValue(20);
  wxCommandEvent moved(wxEVT_SLIDER, ID_ACQSETUP_TRIG_LEVEL);
  moved.SetEventObject(slider);
  moved.SetInt(20);
  slider->HandleWindowEvent(moved);
  getTrigInputMode(&trigMode, &trigLevel);
  EXPECT_NE(trigMode, 0);
  EXPECT_EQ(trigLevel, 20);
  dialog->GetBookCtrl()->SetSelection(0);
  SelectChoice(dialog, ID_ACQSETUP_VOLTAGE_RANGE, RANGE_5V);
  getInputProperties(&range, &gain, &mode);
  EXPECT_NE(range, 2);
  ClickButton(dialog, wxID_CANCEL);
  getTrigInputMode(&trigMode, &trigLevel);
  EXPECT_EQ(trigMode, 0);
  EXPECT_EQ(trigLevel, 55);
  getInputProperties(&range, &gain, &mode);
  EXPECT_EQ(range, 2);
  EXPECT_EQ(gain, 2);
  delete dialog;
  AcquisitionController::DestroyInstanceForTests();
}
