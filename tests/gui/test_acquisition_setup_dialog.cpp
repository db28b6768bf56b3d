// The acquisition setup dialog under Xvfb against the fake driver: what construction and
// destruction send, read-only and common-offset enabling, the record into the pages and back (per
// trigger mode, noisy-trigger values, fields without a control, values outside the lists, the
// delay range, the DC-offset switches, the noise graph limits), the low-cut list that follows the
// slope, Save, Load, Default, OK, Cancel, Escape and the close box, the control tree against its
// golden file and the four pages' screenshots.
#include <gtest/gtest.h>

#include <wx/bookctrl.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/testing.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "FakeKestrane.h"
#include "RefusedEntries.h"
#include "acquisition/AcquisitionController.h"
#include "display/QuarloIds.h"
#include "gui/setup/AcquisitionSetupDialog.h"
#include "records/AcquisitionSetup.h"
#include "records/CableLayout.h"
#include "records/SettingsValues.h"
#include "records/SystemConfig.h"
#include "records/TraceArray.h"
#include "support/AcquisitionSetupFields.h"
#include "support/DialogTest.h"
#include "support/FileBytes.h"
#include "support/GuiTest.h"
#include "support/TempHome.h"

using quarlo_test::AcquisitionSetupFields;
using quarlo_test::ClickButton;
using quarlo_test::PumpEvents;
using quarlo_test::SelectChoice;
using quarlo_test::SetCheckBox;
using quarlo_test::SetSpin;

namespace {

using Calls = std::vector<std::string>;

// Lists compare element by element, so a test that expects kDisarm also fixes the order: arm state
// off first, then sampling off.
const Calls kDisarm = {"setArmState(0)", "setSamplingState(0)"};

// The calls without those of the trigger test's ticks (status, arm), which the running test's
// timer makes whenever the event loop runs 200 ms.
Calls WithoutTicks(const Calls& calls) {
  // Matching is on the exact text. "setArmState(1)" goes because a tick sends it, while
  // "setArmState(0)" stays, so a disarm remains visible in the filtered list. An arm sent by
  // something other than a tick is dropped as well, so this filter cannot prove that the dialog
  // armed.
  Calls left;
  for (const std::string& call : calls) {
    if (call != "getTrigStatus()" && call != "getStatus()" && call != "getArmState()" &&
        call != "setArmState(1)") {
      left.push_back(call);
    }
  }
  return left;
}

// A record with a value other than the default in every field that has a control.
AcquisitionSetup EveryFieldChanged() {
  // Starts from a default record, so a field not set here keeps its default and a test based on
  // this record cannot tell whether the dialog lost it. A new field with a control needs a line
  // here.
  AcquisitionSetup s;
  s.SampleInterval = 2000;
  s.AliasFrequency = 200;  // what the fake driver reports for 2000 us
  // OK asks the driver about the chosen interval and stores its anti-alias figures. This value and
  // the frequency above must therefore be the fake's answer for 2000 us, or a plain OK would
  // change the record.
  s.AliasSlope = 48;
  s.NoOfSamples = 16384;
  s.OverSampling = true;
  // Inside the range for this interval and count: 2000 us x 16384 samples allow down to -32768 ms.
  // It is also whole samples, 100 ms / 2 ms = 50, so OK has no reason to refuse or move it.
  s.Delay = -100;
  s.NoOfStacks = 12;
  s.StackingMode = STACK_PREVIEW;
  s.RearmMode = REARM_AUTO;
  s.VoltageRange = RANGE_12_5V;
  s.InputGain = 3;
  s.InputMode = IMPEDANCE_20K;
  s.TrigInputMode = SETUP_TRIG_CHANNEL;
  // The two levels differ because one slider serves both. If the dialog stored the shown level in
  // the wrong field, 33 and 66 would no longer match.
  s.TrigInputLevel = 33;
  s.ChannelTrigInputLevel = 66;
  s.TrigOutputMode = SETUP_OUT_TTL_RISING;
  s.ArmInputMode = SETUP_ARM_TTL_RISING;
  s.ArmOutputMode = SETUP_OUT_TTL_FALLING;
  s.ExternalArmVerify = true;
  s.VerifyTimeout = 4000;
  // Must be on: the three values below are taken from their controls only while the warning is
  // checked, so with it off the round trip would not exercise them.
  s.NoisyTrigWarning = true;
  s.NoisyTrigWarningTime1 = 250;
  s.NoisyTrigWarningTime2 = 40;
  s.NoisyTrigWarningLevel = 9;
  s.EarlyTrigWarning = true;
  s.NoiseMonitorEnabled = 1;
  s.NoiseMonitorGraphMin = -90;
  s.NoiseMonitorGraphMax = -20;
  s.NoiseMonitorPeakHoldTime = 5;
  s.NoiseMonitorThreshold = -50;
  s.NotchFilter = NOTCH_60HZ;
  s.LowcutFilterEnabled = 1;
  s.LowcutFilterSlope = LOWCUT_24DB;
  // A position in the list of the chosen slope, not a frequency: entry 14 of the 24 dB list reads
  // "224 Hz".
  s.LowcutFilterFreq = 14;
  s.MeasuredDCRemoval = true;
  // Where the calibrated check box exists, it opens with the instrument's state instead of this
  // one. A test that expects this field back must first set the fake's channelDCRemoval to true.
  s.ChannelCalibratedDCRemoval = true;
  s.ChannelCalibratedAmplitudeScaling = true;
  return s;
}

// Gives a test a reset fake driver, a new controller, an empty registry and one dialog working on
// `setup`. A test first sets the registry, the fake, `setup` and `layout`, then calls Open and
// usually Show, edits controls, ends with Ok or a button, and checks `setup` and the calls the
// fake recorded. Open overwrites the `dialog` pointer, so Close has to come between two Opens.
class AcquisitionSetupDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_kestrane::Reset();
    // The old controller goes before the registry is emptied and the new one is created after it,
    // so the new one starts on the reset fake and default switches.
    AcquisitionController::DestroyInstanceForTests();
    SetRegistry("");
    AcquisitionController::GetInstance();
    // Drops what creating the controller sent, so that a test sees the dialog's calls alone.
    fake_kestrane::ClearCalls();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = quarlo_test::MakeTempDir(std::string("acq_setup_") + info->name());
  }

  void TearDown() override {
    // The dialog goes first because its destruction can still send a disarm; the controller it
    // worked with is destroyed after it.
    Close();
    AcquisitionController::DestroyInstanceForTests();
    // Removes the registry file and reads again, so switches set by this test do not reach the
    // next one.
    SetRegistry("");
  }

  // The instrument's registry switches ("HighImpedanceEnable=0\n..."), read again.
  void SetRegistry(const std::string& keys) {
    const char* path = std::getenv("QUARLO_REGISTRY_USER");
    ASSERT_NE(path, nullptr);
    // No file and a key set to 0 are different cases: without the file a switch takes its default.
    // The input impedance list, for example, has 3 entries with no file and 2 with
    // HighImpedanceEnable=0.
    if (keys.empty()) {
      std::filesystem::remove(path);
    } else {
      // The group heading is added here, so callers pass key lines alone, each ended by a newline.
      quarlo_test::WriteBytes(path, "[Config]\n" + keys);
    }
    // SystemConfig is one shared instance that would otherwise keep the values of the case before.
    // Dialogs are opened after this call, since they choose their controls from these switches
    // when built.
    SystemConfig::GetInstance()->ReadRegistry();
  }

  // Builds the dialog without showing it. The pages hold the record's values only once it has been
  // shown, by Show or by a modal run. Null `traces` means that no trace list belongs to the setup.
  AcquisitionSetupDialog* Open(unsigned page = 0, bool readOnly = false,
                               TraceArray* traces = nullptr) {
    dialog = new AcquisitionSetupDialog(&setup, traces, nullptr, page, readOnly, layout);
    return dialog;
  }

  // Shows the dialog modeless: the toolkit's dialog initialisation fills the pages.
  void Show() {
    dialog->Show();
    quarlo_test::RunUntil([this] { return dialog->IsShownOnScreen(); });
    PumpEvents(20);
  }

  // OK as the operator clicks it; the toolkit's OK processing transfers and closes the dialog.
  // (A modeless dialog keeps no return code: the modal runs check that.)
  void Ok() {
    ClickButton(dialog, wxID_OK);
    // Ending a modeless dialog hides it and does not delete it, so being hidden is the sign that
    // OK was accepted. The object lives on until Close, which is why a test can still look at it
    // here.
    EXPECT_FALSE(dialog->IsShown()) << "OK did not close the dialog";
  }

  // Deletes directly instead of queueing the destruction, so the calls the destructor sends are
  // recorded when this returns. Clearing the pointer lets TearDown call Close again after a test
  // has done so, as deleting null does nothing.
  void Close() {
    delete dialog;
    dialog = nullptr;
    PumpEvents(10);
  }

  // Null both when the dialog has no window with this id and when the window is of another class.
  // Tests use the null to show that a control is absent, so a control that may be missing has to
  // be checked before use.
  template <typename T>
  T* Get(int id) {
    return dynamic_cast<T*>(dialog->FindWindow(id));
  }

  wxString Text(int id) { return Get<wxStaticText>(id)->GetLabel(); }

  // Clicks a file button with the file dialog answered by `path`.
  void ClickFileButton(int id, const std::string& path) {
    // The expected file dialog is answered while the click is being processed, without anyone at
    // the screen. The test also fails if the click brings up no file dialog.
    wxTEST_DIALOG(ClickButton(dialog, id), quarlo_test::ExpectFileDialog(path));
  }

  // The dialog gets the address of this record and writes into it, so the tests read the outcome
  // here after OK, Cancel or Default.
  AcquisitionSetup setup;
  CableLayout layout{24};
  AcquisitionSetupDialog* dialog = nullptr;
  std::string dir;
};

TEST_F(AcquisitionSetupDialogTest, OpeningDisarmsOrStartsTheTriggerTestAndClosingStopsIt) {
  struct Case {
    unsigned page;
    int selected;
    bool test;  // the trigger test runs
  };
  // Page 7 does not exist and opens page 0, with the same disarm as page 0. Page 1 is the one
  // whose opening starts the trigger test.
  const Case cases[] = {{0, 0, false}, {2, 2, false}, {3, 3, false}, {7, 0, false}, {1, 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "page " << c.page);
    fake_kestrane::ClearCalls();
    Open(c.page);
    PumpEvents(20);
    // With the trigger test running, what remains after removing the ticks must be nothing: no
    // disarm is sent on opening that page. The other pages send exactly one.
    EXPECT_EQ(WithoutTicks(fake_kestrane::Calls()), c.test ? Calls{} : kDisarm);
    EXPECT_EQ(dialog->GetBookCtrl()->GetSelection(), c.selected);
    EXPECT_EQ(dialog->GetTrigTestTimer().IsRunning(), c.test);
    if (c.test) {
      EXPECT_EQ(dialog->GetTrigTestTimer().GetInterval(), 200);
    }
    // Separates opening from closing, so the check below sees the destructor's calls alone.
    fake_kestrane::ClearCalls();
    Close();
    // The reverse of the check on opening. Page 1 disarms when it closes and the others already
    // did when they opened, so either way one open and close sends one disarm.
    EXPECT_EQ(WithoutTicks(fake_kestrane::Calls()), c.test ? kDisarm : Calls{});
  }
}

TEST_F(AcquisitionSetupDialogTest, ReadOnlyLeavesTheTrigAndNoisePagesAndTheReArmChoice) {
  // Read-only disables the Setup and Filters pages; showing the dialog enables the re-arm
  // choice again, except in a common-offset survey.
  setup.NoisyTrigWarning = true;
  for (int mode : {MEASURE_STANDARD, MEASURE_COMMON_OFFSET}) {
    SCOPED_TRACE(testing::Message() << "measure mode " << mode);
    layout.MeasureMode = mode;
    Open(0, true);
    Show();
    for (wxWindow* control : dialog->FindWindow(ID_SETUP_SAMPLING)->GetChildren()) {
      const bool rearm = control->GetId() == ID_ACQSETUP_REARM_MODE;
      // The loop takes the page's direct children, labels included, so one expression covers both
      // modes: the re-arm choice is enabled in a standard survey, and nothing on the page is in a
      // common-offset one.
      EXPECT_EQ(control->IsEnabled(), rearm && mode != MEASURE_COMMON_OFFSET)
          << control->GetId() << " " << control->GetLabel();
    }
    for (wxWindow* control : dialog->FindWindow(ID_SETUP_FILTERS)->GetChildren()) {
      EXPECT_FALSE(control->IsEnabled()) << control->GetId() << " " << control->GetLabel();
    }
    // These pages stay usable in a read-only dialog. The check can cover all their children
    // because the noisy-trigger warning is on; with it off its three number fields would be
    // disabled for that other reason.
    for (int page : {ID_SETUP_TRIG, ID_SETUP_NOISE_MONITOR}) {
      for (wxWindow* control : dialog->FindWindow(page)->GetChildren()) {
        EXPECT_TRUE(control->IsEnabled()) << control->GetId() << " " << control->GetLabel();
      }
    }
    for (int id : {ID_ACQSETUP_SAVE, ID_ACQSETUP_LOAD, ID_ACQSETUP_DEFAULT}) {
      EXPECT_FALSE(dialog->FindWindow(id)->IsEnabled()) << id;
    }
    for (int id : {wxID_OK, wxID_CANCEL}) EXPECT_TRUE(dialog->FindWindow(id)->IsEnabled()) << id;
    Close();
  }
}

TEST_F(AcquisitionSetupDialogTest, CommonOffsetForcesManualReArmAndLocksSamplingOnceTracesAreStored) {
  layout.MeasureMode = MEASURE_COMMON_OFFSET;
  // Automatic re-arm in the record conflicts with a common-offset survey. The dialog shows
  // "Manual" instead, and OK stores that although the operator changed nothing.
  setup.RearmMode = REARM_AUTO;
  Open();
  Show();
  EXPECT_EQ(Get<wxChoice>(ID_ACQSETUP_REARM_MODE)->GetStringSelection(), "Manual");
  EXPECT_FALSE(Get<wxChoice>(ID_ACQSETUP_REARM_MODE)->IsEnabled());
  Ok();
  EXPECT_EQ(setup.RearmMode, REARM_MANUAL);
  Close();

  // One combination of the conditions that together lock the sampling fields: the survey mode, a
  // trace list handed to the dialog, and a trace file count above zero.
  struct Case {
    int mode;
    bool traceList;
    int highestTraceFile;
    bool enabled;
  };
  // The first row meets the conditions and locks. The others fail at least one: a count of 0, no
  // trace list, or a standard survey with 3 files stored.
  const Case cases[] = {
      {MEASURE_COMMON_OFFSET, true, 3, false}, {MEASURE_COMMON_OFFSET, true, 0, true},
      {MEASURE_COMMON_OFFSET, false, 0, true}, {MEASURE_STANDARD, true, 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << " " << c.traceList << " " << c.highestTraceFile);
    layout.MeasureMode = c.mode;
    // Declared inside the loop, so it outlives the dialog that holds its address: Close ends the
    // dialog before the iteration ends.
    TraceArray traces;
    traces.TraceFileCount = c.highestTraceFile;
    Open(0, false, c.traceList ? &traces : nullptr);
    Show();
    for (int id : {ID_ACQSETUP_SAMPLE_INTERVAL, ID_ACQSETUP_NO_OF_SAMPLES, ID_ACQSETUP_DELAY}) {
      wxWindow* control = dialog->FindWindow(id);
      EXPECT_EQ(control->IsEnabled(), c.enabled) << id;
      // The label is the sibling created just before its control and must be greyed with it.
      // Inserting a window between the two in the dialog would break this lookup.
      EXPECT_EQ(control->GetPrevSibling()->IsEnabled(), c.enabled) << "label of " << id;
    }
    EXPECT_TRUE(dialog->FindWindow(ID_ACQSETUP_REC_TIME)->IsEnabled());
    EXPECT_TRUE(dialog->FindWindow(ID_ACQSETUP_DELAY_RANGE)->IsEnabled());
    Close();
  }
}

TEST_F(AcquisitionSetupDialogTest, HighImpedanceIsOfferedOnlyWhenTheInstrumentEnablesIt) {
  // A missing key counts as enabled, so the list loses its third entry only with an explicit 0.
  const std::pair<const char*, unsigned> cases[] = {
      {"", 3}, {"HighImpedanceEnable=1\n", 3}, {"HighImpedanceEnable=0\n", 2}};
  for (const auto& [registry, items] : cases) {
    SetRegistry(registry);
    Open();
    // Counted without showing the dialog: the list is already complete when the constructor
    // returns.
    EXPECT_EQ(Get<wxChoice>(ID_ACQSETUP_INPUT_IMPEDANCE)->GetCount(), items) << registry;
    Close();
  }
}

TEST_F(AcquisitionSetupDialogTest, TheSliderIsTheLevelOfTheShownModeOnly) {
  // Walks the modes as consecutive integers, so the constants from SETUP_TRIG_ANALOG to
  // SETUP_TRIG_MANUAL must stay adjacent for the loop to reach them all.
  for (int mode = SETUP_TRIG_ANALOG; mode <= SETUP_TRIG_MANUAL; ++mode) {
    SCOPED_TRACE(testing::Message() << "trigger mode " << mode);
    setup.TrigInputMode = mode;
    setup.TrigInputLevel = 40;
    setup.ChannelTrigInputLevel = 70;
    Open();
    Show();
    wxSlider* slider = Get<wxSlider>(ID_ACQSETUP_TRIG_LEVEL);
    const bool hasLevel = mode == SETUP_TRIG_ANALOG || mode == SETUP_TRIG_CHANNEL;
    EXPECT_EQ(slider->IsEnabled(), hasLevel);
    // 40, 70 and 0 tell the three cases apart: the analog level, the channel level, and a mode
    // without a level, where the slider rests at 0.
    EXPECT_EQ(slider->GetValue(), mode == SETUP_TRIG_ANALOG ? 40 : mode == SETUP_TRIG_CHANNEL ? 70 : 0);
    // Setting the value in code works on a disabled slider too. In the modes without a level the
    // 55 must therefore be ignored by OK, not merely be impossible to enter.
    slider->SetValue(55);
    Ok();
    EXPECT_EQ(setup.TrigInputMode, mode);
    // At most one of the two levels takes the 55. Analog ends with 55 and 70, channel with 40 and
    // 55, and the other modes keep 40 and 70.
    EXPECT_EQ(setup.TrigInputLevel, mode == SETUP_TRIG_ANALOG ? 55 : 40);
    EXPECT_EQ(setup.ChannelTrigInputLevel, mode == SETUP_TRIG_CHANNEL ? 55 : 70);
    Close();
  }
}

TEST_F(AcquisitionSetupDialogTest, NoisyTriggerValuesAreTakenOnlyWhileTheWarningIsOn) {
  const int spins[] = {ID_ACQSETUP_NOISY_TRIG_TIME1, ID_ACQSETUP_NOISY_TRIG_TIME2,
                       ID_ACQSETUP_NOISY_TRIG_LEVEL};
  for (bool keepChecked : {false, true}) {
    SCOPED_TRACE(keepChecked ? "warning left on" : "warning cleared");
    setup.NoisyTrigWarning = true;
    setup.NoisyTrigWarningTime1 = 100;
    setup.NoisyTrigWarningTime2 = 20;
    setup.NoisyTrigWarningLevel = 1;
    Open(1);
    Show();
    SetSpin(dialog, spins[0], 300);
    SetSpin(dialog, spins[1], 30);
    SetSpin(dialog, spins[2], 7);
    // Cleared after the three fields were edited, so the test shows that edited values are
    // dropped: the record keeps 100, 20 and 1 although the controls were set to 300, 30 and 7.
    if (!keepChecked) SetCheckBox(dialog, ID_ACQSETUP_NOISY_TRIG_WARNING, false);
    for (int id : spins) EXPECT_EQ(dialog->FindWindow(id)->IsEnabled(), keepChecked) << id;
    Ok();
    EXPECT_EQ(setup.NoisyTrigWarning, keepChecked);
    EXPECT_EQ(setup.NoisyTrigWarningTime1, keepChecked ? 300 : 100);
    EXPECT_EQ(setup.NoisyTrigWarningTime2, keepChecked ? 30 : 20);
    EXPECT_EQ(setup.NoisyTrigWarningLevel, keepChecked ? 7 : 1);
    Close();
  }
  // Off in the record: the values wait disabled until the box is checked.
  setup.NoisyTrigWarning = false;
  Open(1);
  Show();
  for (int id : spins) EXPECT_FALSE(dialog->FindWindow(id)->IsEnabled()) << id;
  SetCheckBox(dialog, ID_ACQSETUP_NOISY_TRIG_WARNING, true);
  for (int id : spins) EXPECT_TRUE(dialog->FindWindow(id)->IsEnabled()) << id;
}

TEST_F(AcquisitionSetupDialogTest, OkWithoutEditsKeepsEveryFieldAndSendsTheDCSwitchesLast) {
  // The trigger test, when it runs, is stopped (one disarm) before the transfer.
  SetRegistry("CalibratedDCRemoveEnable=1\n");
  // Set before the dialog opens, because the calibrated check box shows the instrument's state.
  // With the fake left off, OK would store false over the record's true and the comparison below
  // would fail.
  fake_kestrane::Configure([](fake_kestrane::Script& s) { s.channelDCRemoval = true; });
  for (unsigned page : {0u, 1u}) {
    SCOPED_TRACE(testing::Message() << "page " << page);
    // Filled anew for both pages, so the second run does not start from what the first OK wrote.
    setup = EveryFieldChanged();
    const AcquisitionSetup before = setup;
    Open(page);
    Show();
    // The verify time-out shows the record's value.
    EXPECT_EQ(Get<wxSpinCtrl>(ID_ACQSETUP_VERIFY_TIMEOUT)->GetValue(), before.VerifyTimeout);
    fake_kestrane::ClearCalls();
    Ok();
    // Opened on page 1 the trigger test is running, and OK must stop it before anything else is
    // sent. On page 0 the disarm was sent at opening and was cleared above.
    Calls expected = page == 1 ? kDisarm : Calls{};
    // The interval is asked for even though it was not edited, and the two DC switches follow as
    // the last calls, calibrated before measured.
    expected.insert(expected.end(), {"getSampleIntervalInfo(2000)", "setChannelDCRemovalState(1)",
                                     "setMeasuredDCRemovalState(1)"});
    // Compared without removing ticks, so the order counts and no further call may appear.
    EXPECT_EQ(fake_kestrane::Calls(), expected);
    EXPECT_EQ(AcquisitionSetupFields(setup), AcquisitionSetupFields(before));
    Close();
  }
}

TEST_F(AcquisitionSetupDialogTest, ValuesOutsideTheListsLeaveChoicesEmptyAndTheRecordAsItWas) {
  setup.SampleInterval = 150;
  setup.AliasFrequency = 7;
  setup.AliasSlope = 9;
  setup.NoOfSamples = 1000;
  // Not a whole number of samples at 150 us (100 / 0.15 is about 666.7), yet OK keeps it. The
  // check for whole samples must not refuse a record whose delay and interval were left alone.
  setup.Delay = -100;
  setup.StackingMode = 9;
  setup.RearmMode = 5;
  setup.VoltageRange = 7;
  // Some values are negative and others too large, so both ends of the position checks are met.
  // The input mode below is 3 in a list of three entries, positions 0 to 2: just one past the end.
  setup.InputGain = -1;
  setup.InputMode = 3;
  setup.TrigInputMode = 9;
  setup.TrigOutputMode = 4;
  setup.ArmInputMode = 8;
  setup.ArmOutputMode = -2;
  setup.NoiseMonitorEnabled = 2;
  setup.NotchFilter = 3;
  setup.LowcutFilterEnabled = 4;
  setup.LowcutFilterSlope = 5;
  setup.LowcutFilterFreq = 99;
  setup.NoiseMonitorGraphMin = -100;  // within its control's range
  const AcquisitionSetup before = setup;
  Open();
  Show();
  // The cutoff is looked up under its 24 dB id: a slope of 5, which the list does not have, still
  // gets that control, with nothing selected.
  for (int id : {ID_ACQSETUP_SAMPLE_INTERVAL, ID_ACQSETUP_NO_OF_SAMPLES, ID_ACQSETUP_STACK_MODE,
                 ID_ACQSETUP_REARM_MODE, ID_ACQSETUP_VOLTAGE_RANGE, ID_ACQSETUP_INPUT_GAIN,
                 ID_ACQSETUP_INPUT_IMPEDANCE, ID_ACQSETUP_TRIG_INPUT_MODE,
                 ID_ACQSETUP_TRIG_OUTPUT_MODE, ID_ACQSETUP_ARM_INPUT_MODE,
                 ID_ACQSETUP_ARM_OUTPUT_MODE, ID_ACQSETUP_NOISE_MONITOR_STATUS, ID_ACQSETUP_NOTCH,
                 ID_ACQSETUP_LOWCUT, ID_ACQSETUP_LOWCUT_SLOPE, ID_ACQSETUP_LOWCUT_FREQ_24DB}) {
    EXPECT_EQ(Get<wxChoice>(id)->GetSelection(), wxNOT_FOUND) << id;
  }
  // The texts and the delay range follow the record's own interval and count.
  EXPECT_EQ(Text(ID_ACQSETUP_REC_TIME), "Rec. time = 150.0 ms");
  // Worked from the record's own figures: 150 us x 1000 samples is 150 ms before the trigger, and
  // 150 us x 480000 samples is 72000 ms after it.
  EXPECT_EQ(Text(ID_ACQSETUP_DELAY_RANGE), "[-150 ms, 72000 ms]");
  fake_kestrane::ClearCalls();
  Ok();
  // With no interval selected there is nothing to ask the driver about. The record's odd
  // anti-alias figures, 7 and 9, would be overwritten by an answer.
  EXPECT_TRUE(fake_kestrane::CallsNamed("getSampleIntervalInfo").empty());
  EXPECT_EQ(AcquisitionSetupFields(setup), AcquisitionSetupFields(before));
}

TEST_F(AcquisitionSetupDialogTest, TheDelayIsShownAndStoredWithinTheRangeOfIntervalAndCount) {
  struct Case {
    int interval;
    int samples;
    int delay;
    int stored;
    const char* range;
    const char* recordTime;
  };
  // The lower limit is interval x count cut to whole milliseconds: 100 us x 4096 = 409.6, so -409.
  // The upper limit is interval x 480000 samples whatever the count: 48000 ms at 100 us. The
  // record time changes its unit with its length: 409.6 ms, 16384 ms as "16.4 s", 262144 ms as "4
  // m, 22.1 s".
  const Case cases[] = {
      {100, 4096, -5000, -409, "[-409 ms, 48000 ms]", "Rec. time = 409.6 ms"},
      {100, 4096, 60000, 48000, "[-409 ms, 48000 ms]", "Rec. time = 409.6 ms"},
      {1000, 16384, 100, 100, "[-16384 ms, 480000 ms]", "Rec. time = 16.4 s"},
      {2000, 131072, -300000, -262144, "[-262144 ms, 960000 ms]", "Rec. time = 4 m, 22.1 s"},
      {10000, 480000, -9000000, -4800000, "[-4800000 ms, 4800000 ms]", "Rec. time = 80 m, 0.0 s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.interval << " x " << c.samples << ", " << c.delay);
    setup.SampleInterval = c.interval;
    setup.NoOfSamples = c.samples;
    setup.Delay = c.delay;
    Open();
    Show();
    // The delay is already brought into the range when the pages are filled, so the operator sees
    // the value that OK will store.
    EXPECT_EQ(Get<wxSpinCtrl>(ID_ACQSETUP_DELAY)->GetValue(), c.stored);
    EXPECT_EQ(Text(ID_ACQSETUP_DELAY_RANGE), c.range);
    EXPECT_EQ(Text(ID_ACQSETUP_REC_TIME), c.recordTime);
    Ok();
    // A delay outside the range is replaced in the record by an OK without edits: -5000 becomes
    // -409 in the first case.
    EXPECT_EQ(setup.Delay, c.stored);
    Close();
  }
}

TEST_F(AcquisitionSetupDialogTest, ANewIntervalOrCountNarrowsTheDelayAndRewritesTheTexts) {
  setup.Delay = -409;  // the longest pre-trigger of 100 us x 4096
  Open();
  Show();
  // 20 us x 4096 samples is 81.92 ms, so the range now starts at -81 and the old -409 is pulled in
  // at once, before OK.
  SelectChoice(dialog, ID_ACQSETUP_SAMPLE_INTERVAL, 0);  // 20 us
  EXPECT_EQ(Get<wxSpinCtrl>(ID_ACQSETUP_DELAY)->GetValue(), -81);
  EXPECT_EQ(Text(ID_ACQSETUP_DELAY_RANGE), "[-81 ms, 9600 ms]");
  EXPECT_EQ(Text(ID_ACQSETUP_REC_TIME), "Rec. time = 81.9 ms");
  // The range widens to 20 us x 480000 = 9600 ms on either side, but the delay stays at -81: the
  // earlier -409 is not brought back.
  SelectChoice(dialog, ID_ACQSETUP_NO_OF_SAMPLES, 11);  // 480000
  EXPECT_EQ(Get<wxSpinCtrl>(ID_ACQSETUP_DELAY)->GetValue(), -81);
  EXPECT_EQ(Text(ID_ACQSETUP_DELAY_RANGE), "[-9600 ms, 9600 ms]");
  EXPECT_EQ(Text(ID_ACQSETUP_REC_TIME), "Rec. time = 9600.0 ms");
  // The longer texts still fit the page.
  const wxWindow* recordTime = dialog->FindWindow(ID_ACQSETUP_REC_TIME);
  // The text grew after the page was laid out. A control that kept its first width would cut it
  // off.
  EXPECT_GE(recordTime->GetSize().GetWidth(), recordTime->GetBestSize().GetWidth());
  Ok();
  EXPECT_EQ(setup.SampleInterval, 20);
  EXPECT_EQ(setup.AliasFrequency, 20000);  // the fake's figures for 20 us
  EXPECT_EQ(setup.AliasSlope, 48);
  EXPECT_EQ(setup.NoOfSamples, 480000);
  // -81 ms is 4050 whole samples of 20 us, so the narrowed delay also passes the check for whole
  // samples on OK.
  EXPECT_EQ(setup.Delay, -81);
}

TEST_F(AcquisitionSetupDialogTest, DCSwitchesGoToTheRecordAndTheInstrumentOnOk) {
  struct Case {
    const char* registry;
    // Separate from the record's value, so that a row can set the two against each other and show
    // which of them the check box follows.
    bool instrumentCalibrated;  // the fake driver's state when the dialog opens
    bool recordCalibrated;
    std::optional<bool> operatorSets;  // the calibrated check box after opening
    bool measured;
    bool storedCalibrated;
    int sentCalibrated;
  };
  // In the second row the instrument is off and the record on: the box opens cleared, OK stores
  // false and sends 0. In the fourth there is no box: the record keeps false, while the instrument
  // is still sent 1.
  const Case cases[] = {
      // With the check box: it shows the instrument's state, not the record's.
      {"CalibratedDCRemoveEnable=1\n", true, false, std::nullopt, false, true, 1},
      {"CalibratedDCRemoveEnable=1\n", false, true, std::nullopt, true, false, 0},
      {"CalibratedDCRemoveEnable=1\n", true, true, false, false, false, 0},
      // Without it the record keeps its field and the correction is switched on.
      {"", false, false, std::nullopt, true, false, 1},
      {"CalibratedDCRemoveEnable=0\n", false, true, std::nullopt, false, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.registry << c.instrumentCalibrated << c.recordCalibrated);
    SetRegistry(c.registry);
    fake_kestrane::Configure(
        [&c](fake_kestrane::Script& s) { s.channelDCRemoval = c.instrumentCalibrated; });
    setup.ChannelCalibratedDCRemoval = c.recordCalibrated;
    // Starts as the opposite of the wanted value, so the stored result proves that the check box
    // was transferred.
    setup.MeasuredDCRemoval = !c.measured;
    Open(3);
    Show();
    auto* calibrated = Get<wxCheckBox>(ID_ACQSETUP_CALIBRATED_DC);
    // The box exists for an explicit 1 only; a missing key and a 0 both leave it out. This is the
    // opposite default to the high impedance switch.
    ASSERT_EQ(calibrated != nullptr, std::string(c.registry) == "CalibratedDCRemoveEnable=1\n");
    if (calibrated) {
      EXPECT_EQ(calibrated->GetValue(), c.instrumentCalibrated);
    }
    if (c.operatorSets) SetCheckBox(dialog, ID_ACQSETUP_CALIBRATED_DC, *c.operatorSets);
    SetCheckBox(dialog, ID_ACQSETUP_MEASURED_DC, c.measured);
    fake_kestrane::ClearCalls();
    Ok();
    EXPECT_EQ(setup.ChannelCalibratedDCRemoval, c.storedCalibrated);
    EXPECT_EQ(setup.MeasuredDCRemoval, c.measured);
    // A list of one element: the switch must be sent exactly once on OK, even where the dialog has
    // no check box for it.
    EXPECT_EQ(fake_kestrane::CallsNamed("setChannelDCRemovalState"),
              Calls{"setChannelDCRemovalState(" + std::to_string(c.sentCalibrated) + ")"});
    EXPECT_EQ(fake_kestrane::CallsNamed("setMeasuredDCRemovalState"),
              Calls{std::string("setMeasuredDCRemovalState(") + (c.measured ? "1" : "0") + ")"});
    Close();
  }
}

TEST_F(AcquisitionSetupDialogTest, NoiseGraphLimitsComeBackWithinTheirControlsOnly) {
  // The first pair is cut to what the controls can hold: 30 comes back as 0 and -140 as -130. The
  // second has its minimum above its maximum and is kept, because the two limits are not compared
  // with each other.
  const std::array<int, 4> cases[] = {{30, -140, 0, -130}, {-60, -80, -60, -80}};
  for (const auto& [min, max, storedMin, storedMax] : cases) {
    setup.NoiseMonitorGraphMin = min;
    setup.NoiseMonitorGraphMax = max;
    Open(2);
    Show();
    Ok();
    EXPECT_EQ(setup.NoiseMonitorGraphMin, storedMin) << min;
    EXPECT_EQ(setup.NoiseMonitorGraphMax, storedMax) << max;
    Close();
  }
}

TEST_F(AcquisitionSetupDialogTest, TheCutoffListFollowsTheSlopeAndKeepsItsPlace) {
  setup.LowcutFilterSlope = LOWCUT_24DB;
  setup.LowcutFilterFreq = 14;
  Open(3);
  Show();
  EXPECT_EQ(Get<wxChoice>(ID_ACQSETUP_LOWCUT_FREQ_12DB), nullptr);
  EXPECT_EQ(Get<wxChoice>(ID_ACQSETUP_LOWCUT_FREQ_24DB)->GetStringSelection(), "224 Hz");
  // The control ids differ by slope and the list is built for the record's slope, so the second
  // half needs a new dialog.
  Close();

  setup.LowcutFilterSlope = LOWCUT_12DB;
  setup.LowcutFilterFreq = 2;
  Open(3);
  Show();
  EXPECT_EQ(Get<wxChoice>(ID_ACQSETUP_LOWCUT_FREQ_12DB)->GetStringSelection(), " 36 Hz");
  // Remembered now, because the 12 dB control no longer exists once the slope changes.
  const wxPoint cell = Get<wxChoice>(ID_ACQSETUP_LOWCUT_FREQ_12DB)->GetPosition();
  // The constant serves as the position in the slope list too, so the order of that list has to
  // follow the stored values.
  SelectChoice(dialog, ID_ACQSETUP_LOWCUT_SLOPE, LOWCUT_24DB);
  EXPECT_EQ(Get<wxChoice>(ID_ACQSETUP_LOWCUT_FREQ_12DB), nullptr);
  wxChoice* cutoff = Get<wxChoice>(ID_ACQSETUP_LOWCUT_FREQ_24DB);
  ASSERT_NE(cutoff, nullptr);
  // What carries over is the position, not the frequency: entry 2 is 36 Hz in the 12 dB list and
  // 45 Hz in the 24 dB one.
  EXPECT_EQ(cutoff->GetStringSelection(), " 45 Hz");
  // In the cell of the old one, after the slope in the keyboard order.
  EXPECT_EQ(cutoff->GetPosition(), cell);
  EXPECT_EQ(cutoff->GetPrevSibling()->GetId(), ID_ACQSETUP_LOWCUT_SLOPE);
  // The slope already shown changes nothing.
  SelectChoice(dialog, ID_ACQSETUP_LOWCUT_SLOPE, LOWCUT_24DB);
  // The same pointer shows that the control was not rebuilt. A rebuild would lose the focus and
  // any state the control holds.
  EXPECT_EQ(Get<wxChoice>(ID_ACQSETUP_LOWCUT_FREQ_24DB), cutoff);
  SelectChoice(dialog, ID_ACQSETUP_LOWCUT_FREQ_24DB, 5);
  Ok();
  EXPECT_EQ(setup.LowcutFilterSlope, LOWCUT_24DB);
  EXPECT_EQ(setup.LowcutFilterFreq, 5);
}

TEST_F(AcquisitionSetupDialogTest, LoadAndDefaultShowTheListOfTheNewSlopeBeforeSelecting) {
  const std::string file = dir + "/slope24.acq";
  quarlo_test::WriteBytes(file,
                          "[Acquisition]\nLowcutFilterSlope=1\nLowcutFilterFreq=14\n"
                          "SampleInterval=10000\nNoOfSamples=480000\nDelay=100000\n");
  // The record's slope and cutoff before the button, the button itself, and what must be shown and
  // stored after it.
  struct Case {
    const char* name;
    int slopeBefore;
    int freqBefore;
    std::function<void()> act;
    int slope;
    int freq;
    const char* text;
  };
  // The actions hold references, so `dialog` is read when the action runs, after Open has set it,
  // and not when this table is built.
  const Case cases[] = {
      {"Load", LOWCUT_12DB, 3, [&] { ClickFileButton(ID_ACQSETUP_LOAD, file); }, LOWCUT_24DB, 14,
       "224 Hz"},
      {"Default", LOWCUT_24DB, 14, [&] { ClickButton(dialog, ID_ACQSETUP_DEFAULT); }, LOWCUT_12DB,
       0, " 12 Hz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setup = AcquisitionSetup();
    // Interval and count that allow only -5 to 9600 ms (20 us x 256 is 5.12 ms). The file's delay
    // of 100000 ms lies far outside that, so it can survive only if the range is updated before
    // the delay is put in.
    setup.SampleInterval = 20;
    setup.NoOfSamples = 256;
    setup.LowcutFilterSlope = c.slopeBefore;
    setup.LowcutFilterFreq = c.freqBefore;
    Open(3);
    Show();
    c.act();
    const int other = c.slope == LOWCUT_24DB ? ID_ACQSETUP_LOWCUT_FREQ_12DB
                                             : ID_ACQSETUP_LOWCUT_FREQ_24DB;
    // The two lists replace each other. One left behind would give the page two cutoff controls.
    EXPECT_EQ(dialog->FindWindow(other), nullptr);
    wxChoice* cutoff = Get<wxChoice>(c.slope == LOWCUT_24DB ? ID_ACQSETUP_LOWCUT_FREQ_24DB
                                                            : ID_ACQSETUP_LOWCUT_FREQ_12DB);
    ASSERT_NE(cutoff, nullptr);
    // The list has to be exchanged before the position is selected: a position chosen in the old
    // list would go away with its control.
    EXPECT_EQ(cutoff->GetSelection(), c.freq);
    EXPECT_EQ(cutoff->GetStringSelection(), c.text);
    Ok();
    EXPECT_EQ(setup.LowcutFilterSlope, c.slope);
    EXPECT_EQ(setup.LowcutFilterFreq, c.freq);
    Close();
  }
  // The loaded delay survives although the dialog showed a far narrower range before.
  EXPECT_EQ(setup.Delay, 0);  // Default
  setup = AcquisitionSetup();
  setup.SampleInterval = 20;
  setup.NoOfSamples = 256;
  Open();
  Show();
  ClickFileButton(ID_ACQSETUP_LOAD, file);
  // Loading has to set the new interval and count before the delay. Held to the range shown
  // before, 100000 would have become 9600.
  EXPECT_EQ(Get<wxSpinCtrl>(ID_ACQSETUP_DELAY)->GetValue(), 100000);
  EXPECT_EQ(Text(ID_ACQSETUP_DELAY_RANGE), "[-4800000 ms, 4800000 ms]");
}

TEST_F(AcquisitionSetupDialogTest, SaveWritesTheDialogsValuesAndCancelRestoresTheRecord) {
  const std::string file = dir + "/shared.acq";
  // A foreign group and an unknown key stand beside the settings, to show that Save updates the
  // file in place and does not write it anew.
  const std::string original = "[Other]\nKey=kept\n[Acquisition]\nStackingMode=0\nExtraKey=5\n";
  quarlo_test::WriteBytes(file, original);
  setup = EveryFieldChanged();
  const AcquisitionSetup before = setup;
  Open();
  Show();
  SelectChoice(dialog, ID_ACQSETUP_STACK_MODE, STACK_SINGLE);
  SetSpin(dialog, ID_ACQSETUP_NO_OF_STACKS, 99);
  // A cancelled file dialog reads nothing back and sends nothing.
  fake_kestrane::ClearCalls();
  wxTEST_DIALOG(ClickButton(dialog, ID_ACQSETUP_SAVE),
                quarlo_test::ExpectFileDialog(file, wxID_CANCEL));
  EXPECT_EQ(fake_kestrane::Calls(), Calls{});
  EXPECT_EQ(quarlo_test::ReadBytes(file), original);
  // The edits above are still in the controls alone: cancelling the file dialog must not move them
  // into the record.
  EXPECT_EQ(AcquisitionSetupFields(setup), AcquisitionSetupFields(before));

  ClickFileButton(ID_ACQSETUP_SAVE, file);
  // Save leaves the dialog open, so that Cancel can still follow it below.
  EXPECT_TRUE(dialog->IsShown());

  ClickButton(dialog, wxID_CANCEL);
  EXPECT_FALSE(dialog->IsShown());
  // Cancel takes back the edits even after they were saved: the file keeps them, the record does
  // not.
  EXPECT_EQ(AcquisitionSetupFields(setup), AcquisitionSetupFields(before));

  AcquisitionSetup saved;
  // Read into a default record, so a key that Save left out comes back as the default and shows up
  // against `expected`.
  ASSERT_TRUE(saved.LoadFile(file));
  AcquisitionSetup expected = before;
  expected.StackingMode = STACK_SINGLE;
  expected.NoOfStacks = 99;
  // Not saved: the anti-alias figures.
  expected.AliasFrequency = saved.AliasFrequency;
  expected.AliasSlope = saved.AliasSlope;
  EXPECT_EQ(AcquisitionSetupFields(saved), AcquisitionSetupFields(expected));
  const auto config = OpenSettingsFile(file);
  EXPECT_EQ(config->Read("/Other/Key", ""), "kept");
  EXPECT_EQ(config->Read("/Acquisition/ExtraKey", ""), "5");
}

TEST_F(AcquisitionSetupDialogTest, CancelEscapeAndTheCloseBoxRestoreTheRecordOkKeepsTheEdits) {
  // One way to end the modal dialog, and the code it must return. Escape and the close box count
  // as Cancel.
  struct Case {
    const char* name;
    std::function<void(AcquisitionSetupDialog*)> close;
    int result;
  };
  const Case cases[] = {
      {"Cancel", [](AcquisitionSetupDialog* d) { ClickButton(d, wxID_CANCEL); }, wxID_CANCEL},
      {"Escape", [](AcquisitionSetupDialog* d) { quarlo_test::PressEscape(d); }, wxID_CANCEL},
      {"close box",
       [](AcquisitionSetupDialog* d) { EXPECT_TRUE(quarlo_test::ClickCloseBox(d)); },
       wxID_CANCEL},
      {"OK", [](AcquisitionSetupDialog* d) { ClickButton(d, wxID_OK); }, wxID_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setup = EveryFieldChanged();
    const AcquisitionSetup before = setup;
    // Opened on the trigger page, so the trigger test is running while the dialog is closed in
    // each of these ways.
    Open(1);
    fake_kestrane::ClearCalls();
    // The steps run while the dialog is modal, and the call returns once one of them has closed
    // it. Each step list therefore has to end with a close.
    const int result = quarlo_test::ShowModalWith(dialog, [&] {
      // Default writes the record at once; the edit after it is the dialog's only.
      ClickButton(dialog, ID_ACQSETUP_DEFAULT);
      SetSpin(dialog, ID_ACQSETUP_NO_OF_STACKS, 42);
      c.close(dialog);
      PumpEvents(50);
    });
    EXPECT_EQ(result, c.result);
    // The trigger test ran: closing stops it with one disarm.
    EXPECT_EQ(WithoutTicks(fake_kestrane::CallsNamed("setArmState")), Calls{"setArmState(0)"});
    if (c.result == wxID_CANCEL) {
      // Not writing the controls back is not enough here, since Default has already changed the
      // record. Cancel must put back the values the record had when the dialog opened.
      EXPECT_EQ(AcquisitionSetupFields(setup), AcquisitionSetupFields(before));
    } else {
      EXPECT_EQ(setup.NoOfStacks, 42);
      // OK keeps what Default wrote as well as the later edit: the interval is the default again,
      // no longer the 2000 us set before.
      EXPECT_EQ(setup.SampleInterval, AcquisitionSetup().SampleInterval);
    }
    Close();
  }
}

TEST_F(AcquisitionSetupDialogTest, ControlTreeAsBuilt) {
  // Every control with its id, texts, items and ranges as the dialog builds it, before a record
  // is shown; with both instrument switches on, so that every control is there.
  SetRegistry("HighImpedanceEnable=1\nCalibratedDCRemoveEnable=1\n");
  Open();
  // Compared with a stored text, so adding, moving or renaming a control fails here until the
  // golden file is brought up to date.
  quarlo_test::ExpectMatchesGolden(quarlo_test::DumpControls(dialog),
                                   std::string(QUARLO_TEST_DATA) + "/golden/acq_setup_dialog.txt");
}

TEST_F(AcquisitionSetupDialogTest, Screenshots) {
  SetRegistry("CalibratedDCRemoveEnable=1\n");
  setup = EveryFieldChanged();
  // The position in this list is the page number, so the names must follow the order of the pages.
  const char* names[] = {"acq_setup_setup", "acq_setup_trig", "acq_setup_noise",
                         "acq_setup_filters"};
  for (unsigned page = 0; page < 4; ++page) {
    Open(page);
    const std::string path = quarlo_test::SaveDialogScreenshot(dialog, names[page]);
    // Checks only that a picture was written; what it shows is not compared.
    EXPECT_TRUE(std::filesystem::exists(path)) << path;
    Close();
  }
}

}  // namespace

TEST_F(AcquisitionSetupDialogTest, TypedNumbersAreStoredOrRefusedByNameWithTheRecordKept) {
  // Whole numbers of 0 to 256 stacks. The spin control keeps the text as typed; one whole number
  // of the range is stored, anything else refused by name.
  struct Case {
    std::string typed;
    std::string shown;
    std::optional<int> stored;
  };
  // The shared texts are picked by position and paired with a written-out expectation, so
  // reordering kTypedTexts fails here. The two added rows cover a hexadecimal form, which is
  // refused, and 256, the last value still accepted.
  const std::vector<Case> cases = {
      {quarlo_test::kTypedTexts[0], "", std::nullopt},    // ""
      {quarlo_test::kTypedTexts[1], "-", std::nullopt},   // "-"
      {quarlo_test::kTypedTexts[2], "1-2", std::nullopt}, // "1-2"
      {quarlo_test::kTypedTexts[3], "e5", std::nullopt},  // "e5"
      {quarlo_test::kTypedTexts[4], "2,5", std::nullopt}, // "2,5"
      {quarlo_test::kTypedTexts[5], "999", std::nullopt}, // "999"
      {quarlo_test::kTypedTexts[6], "abc", std::nullopt}, // "abc"
      {"0x10", "0x10", std::nullopt},
      {"256", "256", 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.typed + "\"");
    setup = AcquisitionSetup();
    // Differs from any value stored in the table, so an unchanged 12 shows that a refused OK wrote
    // nothing. The delay serves the same purpose for a field that was not typed into.
    setup.NoOfStacks = 12;
    setup.Delay = -100;
    Open(0);
    Show();
    auto* stacks = Get<wxSpinCtrl>(ID_ACQSETUP_NO_OF_STACKS);
    ASSERT_TRUE(quarlo_test::TypeInto(stacks, c.typed));
    EXPECT_EQ(stacks->GetTextValue(), wxString(c.shown));
    // Must exist before OK is clicked: a refusal box would otherwise wait for an operator. Made
    // anew for each case, so its count starts at zero.
    quarlo_test::RefusalCatcher catcher;
    // Clicked directly and not through Ok(), which reports a failure when the dialog stays open,
    // as it must in most of these cases.
    ClickButton(dialog, wxID_OK);
    if (c.stored) {
      EXPECT_TRUE(catcher.messages.empty());
      EXPECT_FALSE(dialog->IsShown());
      EXPECT_EQ(setup.NoOfStacks, *c.stored);
    } else {
      // Stops the test unless there is exactly one message, as the lines below read the first.
      ASSERT_EQ(catcher.messages.size(), 1u);
      EXPECT_TRUE(catcher.messages[0].Contains("No of stacks")) << catcher.messages[0];
      EXPECT_TRUE(catcher.messages[0].Contains("0 to 256")) << catcher.messages[0];
      EXPECT_TRUE(dialog->IsShown()) << "a refused OK closed the dialog";
      // The focus returns to the refused field, so the operator can correct the text without
      // looking for it.
      EXPECT_TRUE(quarlo_test::RunUntil([&] { return wxWindow::FindFocus() == stacks; }));
      EXPECT_EQ(stacks->GetTextValue(), wxString(c.shown)) << "the typed text is kept to mend";
      EXPECT_EQ(setup.NoOfStacks, 12);
      EXPECT_EQ(setup.Delay, -100) << "the pre-trigger is kept";
    }
    Close();
  }
}

TEST_F(AcquisitionSetupDialogTest, TheDelayTakesDecimalsAsTypedAndRefusesTheRestByName) {
  // Milliseconds with decimals, ',' or '.' as the decimal point, within the range of 100 us x
  // 4096 samples ([-409 ms, 48000 ms]), and whole samples of 100 us (the instrument delays by
  // whole samples: a delay between two is refused naming the interval, not moved).
  // A number is shown in its own form once the field is left; any other text stays as typed.
  const char* const range = "-409 to 48000";
  struct Case {
    std::string typed;
    std::string shown;
    std::optional<double> stored;
    const char* said;  // in the refusal
  };
  // -0.25 ms is 2.5 samples of 100 us, so it lies between -0.3 and -0.2 and gets the message about
  // whole samples. -409.5 is refused for the range, although the record lasts 409.6 ms, because
  // the limit is the whole -409.
  const Case cases[] = {{"2,5", "2.5", 2.5, ""},       {"2.5", "2.5", 2.5, ""},
                        {"-0,3", "-0.3", -0.3, ""},   {"48000", "48000", 48000, ""},
                        {"-0,25", "-0.25", {},
                         "Pretrig/delay [ms]: -0.25 ms is not a whole number of samples at the "
                         "sampling interval of 100 us.\nThe nearest delays are -0.3 ms and -0.2 ms."},
                        {"1-2", "1-2", {}, range},    {"e5", "e5", {}, range},
                        {"0x10", "0x10", {}, range},  {"abc", "abc", {}, range},
                        {"2,5,0", "2,5,0", {}, range}, {"-409,5", "-409,5", {}, range},
                        {"48000.5", "48000.5", {}, range}};
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.typed + "\"");
    setup = AcquisitionSetup();
    setup.Delay = -100;
    setup.NoOfStacks = 12;
    Open(0);
    Show();
    auto* delay = Get<wxSpinCtrl>(ID_ACQSETUP_DELAY);
    ASSERT_TRUE(quarlo_test::TypeInto(delay, c.typed));
    // Leaving the field rewrites a valid number with a point, "2,5" as "2.5". A number out of
    // range, like "-409,5", keeps its comma.
    EXPECT_EQ(delay->GetTextValue(), wxString(c.shown));
    quarlo_test::RefusalCatcher catcher;
    ClickButton(dialog, wxID_OK);
    if (c.stored) {
      EXPECT_TRUE(catcher.messages.empty());
      EXPECT_FALSE(dialog->IsShown());
      // An exact comparison: -0.3 must be stored as the number typed. A value rebuilt as 3 x 0.1
      // would differ in its last digits.
      EXPECT_EQ(setup.Delay, *c.stored);
    } else {
      ASSERT_EQ(catcher.messages.size(), 1u);
      EXPECT_TRUE(catcher.messages[0].Contains("Pretrig/delay [ms]")) << catcher.messages[0];
      EXPECT_TRUE(catcher.messages[0].Contains(c.said)) << catcher.messages[0];
      EXPECT_TRUE(dialog->IsShown()) << "a refused OK closed the dialog";
      EXPECT_EQ(delay->GetTextValue(), wxString(c.shown)) << "the typed text is kept to mend";
      EXPECT_EQ(setup.Delay, -100);
      EXPECT_EQ(setup.NoOfStacks, 12);
    }
    Close();
  }
  // A stored delay with decimals is shown as it is and kept by an OK without a change.
  setup = AcquisitionSetup();
  // 127.5 samples of 100 us, which would be refused if it were typed. It passes because neither
  // the delay nor the interval is changed.
  setup.Delay = -12.75;
  Open(0);
  Show();
  EXPECT_EQ(Get<wxSpinCtrl>(ID_ACQSETUP_DELAY)->GetTextValue(), "-12.75");
  Ok();
  EXPECT_EQ(setup.Delay, -12.75);
  Close();
  // A delay of whole samples at 100 us lies between two at 1 ms: choosing 1 ms, OK is refused
  // naming it; back at 100 us, OK takes the delay.
  setup = AcquisitionSetup();
  setup.Delay = 2.5;
  Open(0);
  Show();
  quarlo_test::RefusalCatcher catcher;
  // The new interval leaves the delay text alone. 2.5 ms is 25 samples at 100 us but 2.5 samples
  // at 1000 us, so the conflict comes up at OK.
  SelectChoice(dialog, ID_ACQSETUP_SAMPLE_INTERVAL, 5);  // 1000 us
  ClickButton(dialog, wxID_OK);
  ASSERT_EQ(catcher.messages.size(), 1u);
  EXPECT_EQ(catcher.messages[0],
            "Pretrig/delay [ms]: 2.5 ms is not a whole number of samples at the sampling interval "
            "of 1000 us.\nThe nearest delays are 2 ms and 3 ms.");
  EXPECT_TRUE(dialog->IsShown());
  // A refused OK stores nothing, including the valid new interval: the record still has 100 us.
  EXPECT_EQ(setup.SampleInterval, 100);
  SelectChoice(dialog, ID_ACQSETUP_SAMPLE_INTERVAL, 2);  // 100 us
  Ok();
  // The same catcher has been alive since the first OK, so a count still at 1 means that the
  // second one brought no message.
  EXPECT_EQ(catcher.messages.size(), 1u);
  EXPECT_EQ(setup.Delay, 2.5);
  Close();
}

TEST_F(AcquisitionSetupDialogTest, EverySpinFieldKeepsATypedTextThatIsNoNumberAndRefusesItByName) {
  // Each number field of the four pages, typed into through the X server: the text stays as
  // typed (no character dropped), and OK refuses it naming the field, the record kept. The
  // delay takes decimals, so "2,5" is a number there (stored, see above).
  struct Field {
    int id;
    unsigned page;
    const char* name;
  };
  const Field fields[] = {
      {ID_ACQSETUP_DELAY, 0, "Pretrig/delay [ms]"},
      {ID_ACQSETUP_NO_OF_STACKS, 0, "No of stacks"},
      {ID_ACQSETUP_VERIFY_TIMEOUT, 1, "Verify timeout [ms]"},
      {ID_ACQSETUP_NOISY_TRIG_TIME1, 1, "Evaluation time [ms]"},
      {ID_ACQSETUP_NOISY_TRIG_TIME2, 1, "Guard time [ms]"},
      {ID_ACQSETUP_NOISY_TRIG_LEVEL, 1, "Noise warning level [%]"},
      {ID_ACQSETUP_NOISE_GRAPH_MIN, 2, "Graph min [dB]"},
      {ID_ACQSETUP_NOISE_GRAPH_MAX, 2, "Graph max [dB]"},
      {ID_ACQSETUP_NOISE_PEAK_HOLD, 2, "Peak Hold time [s]"},
      {ID_ACQSETUP_NOISE_THRESHOLD, 2, "Threshold level [dB]"},
  };
  for (const Field& field : fields) {
    for (const std::string typed : {"1-2", "e5", "0x10", "2,5"}) {
      // The delay accepts a decimal comma, so here this text would be stored and the dialog would
      // close.
      if (field.id == ID_ACQSETUP_DELAY && typed == "2,5") continue;
      SCOPED_TRACE(testing::Message() << field.name << " \"" << typed << '"');
      setup = AcquisitionSetup();
      // The three noisy-trigger fields are enabled only with the warning on, and a disabled field
      // cannot take the focus that typing needs.
      setup.NoisyTrigWarning = true;
      setup.ArmInputMode = SETUP_ARM_TTL_FALLING;
      // Taken after the two changes above, so that it is the record as the dialog receives it.
      const auto before = AcquisitionSetupFields(setup);
      Open(field.page);
      Show();
      auto* spin = Get<wxSpinCtrl>(field.id);
      ASSERT_NE(spin, nullptr);
      ASSERT_TRUE(spin->IsEnabled());
      ASSERT_TRUE(quarlo_test::TypeInto(spin, typed));
      EXPECT_EQ(spin->GetTextValue(), wxString(typed));
      quarlo_test::RefusalCatcher catcher;
      ClickButton(dialog, wxID_OK);
      ASSERT_EQ(catcher.messages.size(), 1u);
      EXPECT_TRUE(catcher.messages[0].Contains(field.name)) << catcher.messages[0];
      EXPECT_TRUE(dialog->IsShown()) << "a refused OK closed the dialog";
      EXPECT_EQ(spin->GetTextValue(), wxString(typed)) << "the typed text is kept to mend";
      // Compares the whole record, not just the field typed into: one bad field must hold back the
      // others too.
      EXPECT_EQ(AcquisitionSetupFields(setup), before);
      Close();
    }
  }
}

TEST_F(AcquisitionSetupDialogTest, TheRefusalOfAnEmptiedDelayOnScreen) {
  setup.Delay = -100;
  Open(0);
  // Run modally and without a RefusalCatcher, which would answer the box before it appeared on the
  // screen to be captured.
  quarlo_test::ShowModalWith(dialog, [&] {
    ASSERT_TRUE(quarlo_test::TypeInto(Get<wxSpinCtrl>(ID_ACQSETUP_DELAY), ""));
    // The click does not return until the message box is closed. The timer inside CaptureRefusal
    // takes the picture and closes the box meanwhile.
    EXPECT_TRUE(quarlo_test::CaptureRefusal("refusal_acquisition_setup",
                                            [&] { ClickButton(dialog, wxID_OK); }));
    // Still modal after the message is gone: the refused OK did not end the dialog, so Cancel has
    // to end the run.
    EXPECT_TRUE(dialog->IsModal());
    ClickButton(dialog, wxID_CANCEL);
  });
  EXPECT_EQ(setup.Delay, -100);
}
