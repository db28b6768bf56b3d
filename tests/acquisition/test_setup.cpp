// The hardware set-up sequences: the driver calls of a whole set-up in their order, what still
// goes out when part of it is refused, the value mappings and clamps, the calibration read-back,
// the trigger update around an armed instrument, and the external-arm callback from the driver
// library's own thread.
#include <algorithm>
#include <mutex>
#include <thread>

#include "ControllerTest.h"
#include "acquisition/AcquisitionEventSink.h"
#include "acquisition/AcquisitionEvents.h"

using acq_test::ControllerTest;
using fake_kestrane::Calls;
using fake_kestrane::CallsNamed;
using fake_kestrane::Configure;
using fake_kestrane::Script;
using Strings = std::vector<std::string>;

namespace {

// Records the codes of the events queued on it, from any thread.
class RecordingSink : public AcquisitionEventSink {
 public:
  // The three overloads all reduce to one int, and for a command event that int is its id and not
  // its type. A test can so compare codes without caring which overload the controller used.
  void PostEvent(int code) override { Add(code); }
  void PostEvent(wxEventType, int id, int) override { Add(id); }
  void PostEvent(const wxCommandEvent& event) override { Add(event.GetId()); }
  // Returns a copy made under the lock, so the caller can compare it while another thread may
  // still be adding.
  std::vector<int> Codes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return codes_;
  }

 private:
  void Add(int code) {
    std::lock_guard<std::mutex> lock(mutex_);
    codes_.push_back(code);
  }
  std::mutex mutex_;
  std::vector<int> codes_;
};

// A set-up whose fields are all in range. The two trigger levels differ, 30 and 60, so a sent
// value shows which field it came from. Tests change single fields of this copy to build their
// cases.
AcquisitionSetup FieldSetup() {
  AcquisitionSetup s;
  s.SampleInterval = 1000;
  s.NoOfSamples = 2000;
  s.Delay = 0;
  s.NoisyTrigWarningTime1 = 100;
  s.NoisyTrigWarningTime2 = 20;
  s.NoisyTrigWarningLevel = 5;
  s.VoltageRange = RANGE_5V;
  s.InputGain = 2;
  s.InputMode = IMPEDANCE_20K;
  s.TrigInputMode = SETUP_TRIG_ANALOG;
  s.TrigInputLevel = 30;
  s.ChannelTrigInputLevel = 60;
  s.TrigOutputMode = SETUP_OUT_TTL_RISING;
  s.ArmOutputMode = SETUP_OUT_TTL_RISING;
  s.ArmInputMode = SETUP_ARM_TTL_RISING;
  s.LowcutFilterEnabled = 1;
  s.LowcutFilterSlope = LOWCUT_24DB;
  s.LowcutFilterFreq = 3;
  s.NotchFilter = NOTCH_60HZ;
  s.MeasuredDCRemoval = true;
  s.ChannelCalibratedDCRemoval = false;
  return s;
}

// The calls of `calls` whose names are in `names`, in order.
Strings Only(const Strings& calls, const Strings& names) {
  Strings kept;
  for (const std::string& call : calls) {
    // The name ends before the first bracket and is then compared whole, so "setFilterNotch" does
    // not also keep "setFilterNotchFrequency(60)". A call without a bracket would be compared as
    // it is, since find then gives npos.
    const std::string name = call.substr(0, call.find('('));
    if (std::find(names.begin(), names.end(), name) != names.end()) kept.push_back(call);
  }
  return kept;
}

}  // namespace

// Compares the complete call list, so an extra, missing or moved driver call fails the test. Three
// scripted channels give three calibration reads, which follow setInputProperties because the
// range and gain are passed to each read.
TEST_F(ControllerTest, AnAcceptedSetupSendsTheWholeSetupInItsOrder) {
  Configure([](Script& s) { s.channels = 3; });
  AcquisitionController* c = OpenController();
  const AcquisitionSetup setup = FieldSetup();
  // The cutoff is taken from the set-up's own lookup, so this test checks that the value is passed
  // on, not which frequency the lookup holds.
  const int cutoff = setup.GetLowcutFrequency(LOWCUT_24DB);

  EXPECT_TRUE(c->Setup(setup));

  // No arm call appears although the set-up names an arm input and an arm output: Setup leaves
  // both alone, and UpdateTrigSetup is the one that sends them.
  const Strings expected = {
      "setupSampleAcquisition(1000, 2000, 0)",
      "setNoisyTrigConfig(100, 20, 5)",
      "setInputProperties(1, 2, 1)",
      "getNumberOfChannels()",
      "getChannelCalibration(0, 1, 2)",
      "getChannelCalibration(1, 1, 2)",
      "getChannelCalibration(2, 1, 2)",
      "setTrigInputMode(0, 30)",
      "setTrigAuxOutputMode(1)",
      "setFilterLowCut(1, 24, " + std::to_string(cutoff) + ")",
      "setFilterNotch(1)",
      "setFilterNotchFrequency(60)",
      "setMeasuredDCRemovalState(1)",
      "setChannelDCRemovalState(0)",
  };
  EXPECT_EQ(Calls(), expected);
  // The first line carries the noisy trigger values 100, 20, 5, while setTrigInputMode(0, 30)
  // further down belongs to the trigger input. The match is exact, so the filter and calibration
  // steps must add no lines.
  EXPECT_EQ(log.Lines(), (Strings{"setTrigInputMode(100, 20, 5)", "Voltage range: 5.0V",
                                  "Input gain: 24dB", "Input mode: 20kOhms", "setInputProperties(1, 2, 1)",
                                  "Analog trig input", "setTrigInputMode(0, 30)", "SetTrigOutputMode(1);"}));
  SystemConfig* config = SystemConfig::GetInstance();
  EXPECT_EQ(config->GetChannelDCOffset(1), -11);
  EXPECT_DOUBLE_EQ(config->GetChannelCalibration(1), 0.2);
  EXPECT_DOUBLE_EQ(config->InputImpedance, 20000.0);
}

TEST_F(ControllerTest, ARefusedSampleSetupFailsButTheRestIsStillSent) {
  struct Case {
    const char* name;
    bool accepted;
    int interval;
    bool samplingSent;
  };
  // The two bad intervals run with a driver that would accept, so their failure comes from the
  // controller's own check before any sampling call. In the first case the call does go out and
  // the driver turns it down.
  const Case cases[] = {
      {"instrument refuses the sampling", false, 1000, true},
      {"interval 0", true, 0, false},
      {"negative interval", true, -20, false},
  };
  // setNoisyTrigConfig is on this list but not in the expected calls below. That is how the test
  // proves that the noisy trigger values are held back when the sampling set-up fails, while
  // inputs, trigger and filters still go out.
  const Strings rest = {"setNoisyTrigConfig", "setInputProperties", "setTrigInputMode",
                        "setTrigAuxOutputMode", "setFilterLowCut", "setFilterNotch",
                        "setMeasuredDCRemovalState", "setChannelDCRemovalState"};
  for (const Case& tc : cases) {
    Configure([&](Script& s) { s.setupAccepted = tc.accepted; });
    AcquisitionController* c = OpenController();
    AcquisitionSetup setup = FieldSetup();
    setup.SampleInterval = tc.interval;
    EXPECT_FALSE(c->Setup(setup)) << tc.name;
    // The exact count relies on the recorded calls starting empty in each pass, or the call of the
    // first case would be counted again in the next.
    EXPECT_EQ(CallsNamed("setupSampleAcquisition").size(), tc.samplingSent ? 1u : 0u) << tc.name;
    const std::string lowcut =
        "setFilterLowCut(1, 24, " + std::to_string(setup.GetLowcutFrequency(LOWCUT_24DB)) + ")";
    EXPECT_EQ(Only(Calls(), rest),
              (Strings{"setInputProperties(1, 2, 1)", "setTrigInputMode(0, 30)", "setTrigAuxOutputMode(1)",
                       lowcut, "setFilterNotch(1)", "setMeasuredDCRemovalState(1)",
                       "setChannelDCRemovalState(0)"}))
        << tc.name;
  }
}

TEST_F(ControllerTest, NoisyTriggerValuesAreClampedAfterTheyWereLogged) {
  struct Case {
    int t1, t2, level;
    const char* sent;
  };
  // Times below zero become 0. The level is kept within 1 to 100, but not evenly: 0 is raised to
  // 1, whereas -5 ends at 100, just as 150 does.
  const Case cases[] = {
      {100, 20, 5, "setNoisyTrigConfig(100, 20, 5)"},  {100, 20, 0, "setNoisyTrigConfig(100, 20, 1)"},
      {100, 20, 150, "setNoisyTrigConfig(100, 20, 100)"}, {100, 20, -5, "setNoisyTrigConfig(100, 20, 100)"},
      {-20, 20, 5, "setNoisyTrigConfig(0, 20, 5)"},     {100, -1, 100, "setNoisyTrigConfig(100, 0, 100)"},
  };
  AcquisitionController* c = OpenController();
  for (const Case& tc : cases) {
    fake_kestrane::ClearCalls();
    log.Clear();
    EXPECT_TRUE(c->SetNoisyTrigConfig(tc.t1, tc.t2, tc.level));
    EXPECT_EQ(Calls(), Strings{tc.sent});
    // The log is expected to show the caller's numbers, so for level 150 it reads 150 although the
    // driver got 100.
    EXPECT_EQ(log.Lines(), Strings{wxString::Format("setTrigInputMode(%d, %d, %d)", tc.t1, tc.t2, tc.level)
                                       .utf8_string()});
  }
}

// Covers the trigger input, the arm input and the filters in turn, each from a table. The driver's
// numbers do not follow the order of the set-up constants, so each mode is spelled out, together
// with values outside the known ones.
TEST_F(ControllerTest, SetupModesMapOntoTheDriversNumbering) {
  struct TrigCase {
    int mode;
    const char* line;
    const char* sent;  // empty: nothing sent, nothing logged, false
  };
  // Levels of the setup form: TrigInputLevel 30 for analog, ChannelTrigInputLevel 60 for channel.
  const TrigCase trig[] = {
      {SETUP_TRIG_ANALOG, "Analog trig input", "setTrigInputMode(0, 30)"},
      {SETUP_TRIG_MAKE_BREAK, "Make/break trig input", "setTrigInputMode(2, 0)"},
      {SETUP_TRIG_TTL_RISING, "TTL rising edge trig input", "setTrigInputMode(3, 0)"},
      {SETUP_TRIG_TTL_FALLING, "TTL falling edge trig input", "setTrigInputMode(1, 0)"},
      {SETUP_TRIG_CHANNEL, "Channel trig input", "setTrigInputMode(4, 60)"},
      {SETUP_TRIG_MANUAL, "Manual trig input", "setTrigInputMode(5, 0)"},
      {6, "", ""},
      {-1, "", ""},
  };
  AcquisitionController* c = OpenController();
  for (const TrigCase& tc : trig) {
    fake_kestrane::ClearCalls();
    log.Clear();
    // Both levels are filled in for every mode. A sent level of 0 for make/break, TTL or manual
    // therefore shows that the controller drops the level, not that none was given.
    AcquisitionSetup setup = FieldSetup();
    setup.TrigInputMode = tc.mode;
    const bool sent = *tc.sent != '\0';
    EXPECT_EQ(c->SetTrigInputMode(setup), sent) << tc.mode;
    EXPECT_EQ(Calls(), sent ? Strings{tc.sent} : Strings{}) << tc.mode;
    if (sent) {
      const std::string call = tc.sent;
      EXPECT_EQ(log.Lines(), (Strings{tc.line, call})) << tc.mode;
    } else {
      EXPECT_TRUE(log.Lines().empty()) << tc.mode;
    }
  }

  struct ArmCase {
    int mode;
    // What the scripted driver reports when asked for its arm state.
    bool armed;
    Strings calls;
    const char* line;  // after "SetArmInputMode(%d);", or null
  };
  RecordingSink sink;
  const ArmCase arm[] = {
      {SETUP_ARM_TTL_FALLING, false, {"getArmState()", "setArmAuxInputMode(2, callback)"},
       "External arm: TTL Falling Edge"},
      {SETUP_ARM_TTL_RISING, false, {"getArmState()", "setArmAuxInputMode(1, callback)"},
       "External arm: TTL Rising Edge"},
      // Off with no receiver: the arm state is not asked.
      {SETUP_ARM_OFF, false, {"setArmAuxInputMode(0, null)"}, "External arm: OFF"},
      {7, false, {"setArmAuxInputMode(0, null)"}, "External arm: OFF"},
      // Armed: the arm input stays as it is, unless its receiver goes away.
      {SETUP_ARM_TTL_FALLING, true, {"getArmState()"}, nullptr},
      {SETUP_ARM_OFF, true, {"setArmAuxInputMode(0, null)"}, "External arm: OFF"},
  };
  for (const ArmCase& tc : arm) {
    Configure([&](Script& s) { s.armed = tc.armed; });
    fake_kestrane::ClearCalls();
    log.Clear();
    // Each table case passes no receiver. Rising and falling first ask the arm state and stop
    // there if armed; off, and an unknown mode such as 7 which is treated as off, go straight to
    // the driver.
    AcquisitionController::SetArmInputMode(tc.mode, nullptr);
    EXPECT_EQ(Calls(), tc.calls) << tc.mode << " armed " << tc.armed;
    // This line is logged before the arm state matters, so it is expected even where the armed
    // instrument blocks the change.
    Strings lines{wxString::Format("SetArmInputMode(%d);", tc.mode).utf8_string()};
    if (tc.line) lines.push_back(tc.line);
    EXPECT_EQ(log.Lines(), lines) << tc.mode << " armed " << tc.armed;
  }
  // Off with a receiver while armed changes nothing either.
  fake_kestrane::ClearCalls();
  // The same mode and arm state as the last table case, and only the receiver differs: there the
  // input was switched off at once, here the controller asks the state and leaves it.
  AcquisitionController::SetArmInputMode(SETUP_ARM_OFF, &sink);
  EXPECT_EQ(Calls(), Strings{"getArmState()"});
  // Configure changes the script in force, so the armed state would otherwise carry over into the
  // filter cases.
  Configure([](Script& s) { s.armed = false; });

  struct FilterCase {
    int notch, lowcutEnabled;
    Strings sent;
  };
  // The low-cut call goes out even when disabled, still with slope 24. The notch frequency is sent
  // only after the notch is switched on, so off and the unknown value 5 both end at
  // setFilterNotch(0).
  const FilterCase filters[] = {
      {NOTCH_OFF, 0, {"setFilterLowCut(0, 24, 0)", "setFilterNotch(0)"}},
      {NOTCH_50HZ, 1, {"setFilterLowCut(1, 24, 0)", "setFilterNotch(1)", "setFilterNotchFrequency(50)"}},
      {NOTCH_60HZ, 0, {"setFilterLowCut(0, 24, 0)", "setFilterNotch(1)", "setFilterNotchFrequency(60)"}},
      {5, 1, {"setFilterLowCut(1, 24, 0)", "setFilterNotch(0)"}},
  };
  for (const FilterCase& tc : filters) {
    fake_kestrane::ClearCalls();
    AcquisitionSetup setup = FieldSetup();
    setup.NotchFilter = tc.notch;
    setup.LowcutFilterEnabled = tc.lowcutEnabled;
    setup.LowcutFilterFreq = 99;  // no such corner: cutoff 0
    c->SetFilters(setup);
    Strings expected = tc.sent;
    // Both DC removal states close every SetFilters call, whatever the notch and low-cut say; 1
    // and 0 come from FieldSetup.
    expected.push_back("setMeasuredDCRemovalState(1)");
    expected.push_back("setChannelDCRemovalState(0)");
    EXPECT_EQ(Calls(), expected) << tc.notch;
  }
}

// Range, gain and mode are checked in that order, each logging its line once accepted. The lines
// therefore show how far the check came: a 12.5V range and gain 4 pass and are logged, then mode 3
// ends it.
TEST_F(ControllerTest, AnInputFieldOutsideItsValuesEndsTheInputSetupUnsent) {
  struct Case {
    int range, gain, mode;
    Strings lines;
  };
  const Case cases[] = {
      {3, 0, 0, {}},
      {-1, 0, 0, {}},
      {RANGE_500MV, 7, 0, {"Voltage range: 500mV"}},
      {RANGE_12_5V, 4, 3, {"Voltage range: 12.5V", "Input gain: 48dB"}},
  };
  AcquisitionController* c = OpenController();
  for (const Case& tc : cases) {
    fake_kestrane::ClearCalls();
    log.Clear();
    AcquisitionSetup setup;
    setup.VoltageRange = tc.range;
    setup.InputGain = tc.gain;
    setup.InputMode = tc.mode;
    EXPECT_FALSE(c->ApplyInputSetup(setup));
    EXPECT_EQ(log.Lines(), tc.lines);
    // Nothing at all may reach the driver, not even the channel count, so a half-valid input
    // set-up leaves the instrument as it was.
    EXPECT_TRUE(Calls().empty());
  }
}

TEST_F(ControllerTest, CalibrationIsReadBackPerChannelOnlyWhenTheInstrumentTookTheInputs) {
  Configure([](Script& s) {
    s.channels = 4;
    s.failingCalibration = {2};
  });
  AcquisitionController* c = OpenController();
  SystemConfig* config = SystemConfig::GetInstance();
  for (int i = 0; i < 4; ++i) {
    // Marker values that the scripted calibration does not produce, so a later 77 or 7.0 can only
    // mean that the entry was not written.
    config->SetChannelDCOffset(i, 77);
    config->SetChannelCalibration(i, 7.0);
  }
  config->InputImpedance = 1.0;

  // Refused: true, and the calibration and impedance of the inputs in force stay.
  Configure([](Script& s) { s.inputAccepted = false; });
  EXPECT_TRUE(c->SetInputProperties(2, 1, 0, 3000.0));
  EXPECT_EQ(config->GetChannelDCOffset(0), 77);
  EXPECT_DOUBLE_EQ(config->GetChannelCalibration(0), 7.0);
  EXPECT_DOUBLE_EQ(config->InputImpedance, 1.0);
  EXPECT_TRUE(CallsNamed("getChannelCalibration").empty());

  // Only the acceptance changes; the four channels and the failing channel 2 from the start of the
  // test still apply.
  Configure([](Script& s) { s.inputAccepted = true; });
  EXPECT_TRUE(c->SetInputProperties(2, 1, 0, 3000.0));
  // Channel 2 fails its read and gets the neutral offset 0 and factor 1.0 instead of keeping 77
  // and 7.0. Channel 3 is still read afterwards, so one failure does not end the loop.
  const int offsets[] = {-10, -11, 0, -13};
  const double factors[] = {0.1, 0.2, 1.0, 0.4};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(config->GetChannelDCOffset(i), offsets[i]) << i;
    EXPECT_NEAR(config->GetChannelCalibration(i), factors[i], 1e-12) << i;
  }
  EXPECT_DOUBLE_EQ(config->InputImpedance, 3000.0);
}

TEST_F(ControllerTest, TriggerUpdateDisarmsAroundItselfAndReArmsOnlyTheRealInstrument) {
  AcquisitionSetup setup = FieldSetup();
  RecordingSink sink;
  for (const bool simulated : {false, true}) {
    // Set again in each pass, because the simulated run must also begin armed for its disarming to
    // show.
    Configure([](Script& s) { s.armed = true; });
    AcquisitionController* c = OpenController();
    c->Simulated = simulated;
    EXPECT_TRUE(c->UpdateTrigSetup(setup, &sink)) << simulated;
    const Strings lines = log.Lines();
    // An assert and not an expect, because the indexing below would read past the end of a shorter
    // log.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Update arm/trig parameter setup");
    EXPECT_EQ(lines[1], "setArmState(false);");
    EXPECT_EQ(lines[2], "AcquisitionController::UpdateTrigSetup()");
    // Compares two truths, so it checks both ways: the real instrument must end with the arming
    // line and the simulated one must not.
    EXPECT_EQ(lines.back() == "setArmState(true);", !simulated) << lines.back();
    // Disarming comes first because SetArmInputMode leaves the arm input untouched while armed,
    // and re-arming comes last so that it takes effect with the new settings in place. The two
    // lists differ only in the final setArmState(1).
    EXPECT_EQ(Only(Calls(), {"setArmState", "setSamplingState", "setNoisyTrigConfig", "setTrigAuxOutputMode",
                             "setArmAuxOutputMode", "setArmAuxInputMode", "setTrigInputMode"}),
              simulated ? (Strings{"setArmState(0)", "setSamplingState(0)", "setNoisyTrigConfig(100, 20, 5)",
                                   "setTrigAuxOutputMode(1)", "setArmAuxOutputMode(1)",
                                   "setArmAuxInputMode(1, callback)", "setTrigInputMode(0, 30)"})
                        : (Strings{"setArmState(0)", "setSamplingState(0)", "setNoisyTrigConfig(100, 20, 5)",
                                   "setTrigAuxOutputMode(1)", "setArmAuxOutputMode(1)",
                                   "setArmAuxInputMode(1, callback)", "setTrigInputMode(0, 30)",
                                   "setArmState(1)"}));
    // The fake's state follows the setArmState calls: armed at the start, cleared by the first
    // call, and set again only in the run that is not simulated.
    EXPECT_EQ(fake_kestrane::Current().armed, !simulated);
    // Drops the controller so that the next pass does not go on with this one's state.
    AcquisitionController::DestroyInstanceForTests();
  }
}

TEST_F(ControllerTest, ExternalArmInputFromTheDriversThreadQueuesOnTheSinkOnly) {
  OpenController();
  RecordingSink sink;
  AcquisitionController::SetArmInputMode(SETUP_ARM_TTL_FALLING, &sink);
  // Kept in a local so that the test can still call it after the arm input was switched off, as a
  // driver thread might do late.
  const ExtArmCallback callback = fake_kestrane::Current().armCallback;
  ASSERT_NE(callback, nullptr);
  log.Clear();

  // The join makes sure that all three calls have finished before the sink and log are read, and
  // one thread making them in turn fixes their order. The value 0x101 has the low byte 1 and so
  // counts as an arm, not a cancel.
  std::thread([callback] {
    callback(1);
    callback(0);
    callback(0x101);  // only the low byte counts
  }).join();
  EXPECT_EQ(sink.Codes(), (std::vector<int>{EVENT_EXTERNAL_ARM, EVENT_CANCEL, EVENT_EXTERNAL_ARM}));
  EXPECT_EQ(log.Lines(), (Strings{"External ARM received...", "External CANCEL received...",
                                  "External ARM received..."}));

  // Switched off: a late callback finds no sink and neither queues nor logs.
  AcquisitionController::SetArmInputMode(SETUP_ARM_OFF, nullptr);
  log.Clear();
  std::thread([callback] { callback(1); }).join();
  // Still the three codes from before; a fourth would mean that the late callback had reached the
  // old sink.
  EXPECT_EQ(sink.Codes().size(), 3u);
  EXPECT_TRUE(log.Lines().empty());
}
