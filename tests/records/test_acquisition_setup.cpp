// AcquisitionSetup: the "/Acquisition" group (golden file, load rules, invalid values, the
// registry switches), .acq files, the low-cut table, the delay in samples and copies.
#include <gtest/gtest.h>

#include <filesystem>

#include "records/AcquisitionSetup.h"
#include "records/SettingsValues.h"
#include "records/SystemConfig.h"
#include "support/GermanLocale.h"
#include "support/TempHome.h"
#include "SettingsTestFiles.h"

using settings_test::ReadBytes;
using settings_test::WriteBytes;

namespace {

// Sets the instrument switches of the process's SystemConfig for one test.
class InstrumentSwitches {
 public:
  // The old values are read in the initializer list, before the body overwrites them. config_ is
  // declared first, so it is set by the time the other two members read through it.
  InstrumentSwitches(int highImpedance, int calibratedDC)
      : config_(SystemConfig::GetInstance()),
        highImpedance_(config_->HighImpedanceEnable),
        calibratedDC_(config_->CalibratedDCRemoveEnable) {
    config_->HighImpedanceEnable = highImpedance;
    config_->CalibratedDCRemoveEnable = calibratedDC;
  }
  // Restoring in the destructor also covers a test that leaves early through a failed ASSERT;
  // otherwise its switches would carry over into later tests of the same process.
  ~InstrumentSwitches() {
    config_->HighImpedanceEnable = highImpedance_;
    config_->CalibratedDCRemoveEnable = calibratedDC_;
  }

 private:
  SystemConfig* config_;
  int highImpedance_, calibratedDC_;
};

// The fixture does not touch the instrument switches. A test whose result depends on them creates
// an InstrumentSwitches of its own before it loads or saves.
class AcquisitionSetupTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = quarlo_test::MakeTempDir("acquisition_setup"); }
  std::string File(const std::string& name) const { return dir_ + "/" + name; }
  // Loads the group text into a fresh setup.
  AcquisitionSetup LoadFrom(const std::string& groupText, AcquisitionSetup setup = {}) {
    // Each call uses the same load.txt, and the tests that compare notes expect exactly this path
    // in them. The setup comes in by value: its fields are what the record held before the load,
    // and the caller's object stays as it was.
    const std::string path = File("load.txt");
    WriteBytes(path, "[Acquisition]\n" + groupText);
    const auto config = OpenSettingsFile(path);
    setup.Load(config.get());
    return setup;
  }
  std::string dir_;
};

// Every persisted field set away from its start value.
AcquisitionSetup Unusual() {
  // The values also lie within the limits Load accepts, so a round trip brings them back
  // unchanged. A new value has to keep to that: the graph limits stay ordered (-90 below -5), and
  // the delay is a whole number of samples at the chosen interval.
  AcquisitionSetup s;
  s.SampleInterval = 400;
  s.NoOfSamples = 12000;
  s.OverSampling = true;
  s.Delay = -24.8;  // 62 samples of 400 us before the trigger
  s.NoOfStacks = 8;
  s.StackingMode = STACK_PREVIEW;
  s.RearmMode = REARM_AUTO;
  s.VoltageRange = RANGE_12_5V;
  s.InputGain = 3;
  // Comes back from a load only while the high-impedance switch is on; with it off, a stored 2
  // loads as IMPEDANCE_20K.
  s.InputMode = IMPEDANCE_HIGH;
  s.TrigInputMode = SETUP_TRIG_CHANNEL;
  s.TrigInputLevel = 55;
  s.ChannelTrigInputLevel = 66;
  s.TrigOutputMode = SETUP_OUT_TTL_RISING;
  s.ArmInputMode = SETUP_ARM_TTL_RISING;
  s.ArmOutputMode = SETUP_OUT_TTL_RISING;
  s.ExternalArmVerify = true;
  s.VerifyTimeout = 9000;
  s.NoisyTrigWarning = true;
  s.NoisyTrigWarningTime1 = 150;
  s.NoisyTrigWarningTime2 = 30;
  s.NoisyTrigWarningLevel = 7;
  s.EarlyTrigWarning = true;
  s.NoiseMonitorEnabled = 1;
  s.NoiseMonitorGraphMin = -90;
  s.NoiseMonitorGraphMax = -5;
  s.NoiseMonitorPeakHoldTime = 4;
  s.NoiseMonitorThreshold = -33;
  s.NotchFilter = NOTCH_60HZ;
  s.LowcutFilterEnabled = 1;
  s.LowcutFilterSlope = LOWCUT_24DB;
  s.LowcutFilterFreq = 14;
  // Save writes neither alias field. They are set here so that tests can tell a copy, which
  // carries them, from a save and load, which does not.
  s.AliasFrequency = 1234;
  s.AliasSlope = 48;
  s.MeasuredDCRemoval = true;
  s.ChannelCalibratedDCRemoval = true;
  s.ChannelCalibratedAmplitudeScaling = true;
  return s;
}

// Field-by-field comparison of the persisted fields.
void ExpectSamePersisted(const AcquisitionSetup& a, const AcquisitionSetup& b) {
// The macro turns the field's name into text, so a failure says which field differs. The alias
// fields are left out because they are not persisted. A new persisted field needs a line here and
// a value in Unusual, or the round trip will not notice its loss.
#define SAME(f) EXPECT_EQ(a.f, b.f) << #f
  SAME(SampleInterval); SAME(NoOfSamples); SAME(OverSampling); SAME(Delay); SAME(NoOfStacks);
  SAME(StackingMode); SAME(RearmMode); SAME(VoltageRange); SAME(InputGain); SAME(InputMode);
  SAME(TrigInputMode); SAME(TrigInputLevel); SAME(ChannelTrigInputLevel); SAME(TrigOutputMode);
  SAME(ArmInputMode); SAME(ArmOutputMode); SAME(ExternalArmVerify); SAME(VerifyTimeout);
  SAME(NoisyTrigWarning); SAME(NoisyTrigWarningTime1); SAME(NoisyTrigWarningTime2);
  SAME(NoisyTrigWarningLevel); SAME(EarlyTrigWarning); SAME(NoiseMonitorEnabled);
  SAME(NoiseMonitorGraphMin); SAME(NoiseMonitorGraphMax); SAME(NoiseMonitorPeakHoldTime);
  SAME(NoiseMonitorThreshold); SAME(NotchFilter); SAME(LowcutFilterEnabled);
  SAME(LowcutFilterSlope); SAME(LowcutFilterFreq); SAME(MeasuredDCRemoval);
  SAME(ChannelCalibratedDCRemoval); SAME(ChannelCalibratedAmplitudeScaling);
#undef SAME
}

}  // namespace

TEST_F(AcquisitionSetupTest, SaveIntoAnEmptyFileWritesTheGoldenKeysAlsoUnderGermanLocale) {
  struct Case {
    int calibratedDC;
    const char* golden;
  } cases[] = {{1, "acquisition_default.acq"}, {0, "acquisition_default_no_calibrated_dc.acq"}};
  for (const Case& c : cases) {
    // In force before the setup is made, so that both its construction and its save run under the
    // case's switches.
    const InstrumentSwitches switches(1, c.calibratedDC);
    AcquisitionSetup setup;
    ASSERT_TRUE(setup.SaveFile(File("c.acq")));
    const std::string bytes = ReadBytes(File("c.acq"));
    EXPECT_EQ(bytes, settings_test::Golden(c.golden)) << c.golden;
    EXPECT_EQ(setup.ChannelCalibratedDCRemoval, c.calibratedDC == 0);
    {
      // German number format writes a decimal comma. The bytes must still equal those saved
      // before, so neither numbers nor text may follow the locale. The inner block ends the locale
      // object before the next case starts.
      quarlo_test::GermanLocale german;
      ASSERT_TRUE(german.Active()) << "de_DE.UTF-8 missing: run scripts/setup";
      AcquisitionSetup again;
      ASSERT_TRUE(again.SaveFile(File("de.acq")));
      EXPECT_EQ(ReadBytes(File("de.acq")), bytes);
    }
    // Saving into an existing file keeps what else it holds, so each case has to start without one
    // to be compared with its golden file.
    std::filesystem::remove(File("c.acq"));
    std::filesystem::remove(File("de.acq"));
  }
}

TEST_F(AcquisitionSetupTest, SaveThenLoadReproducesEveryPersistedField) {
  // With either switch off, Load would override what the file says for the input mode or the
  // calibrated DC removal, and the comparison below could fail.
  const InstrumentSwitches switches(1, 1);
  const AcquisitionSetup original = Unusual();
  // Saves from a copy, so the later comparison is against values that Save had no chance to
  // change.
  AcquisitionSetup saved = original;
  const auto config = OpenSettingsFile(File("Quarlo.txt"));
  // Parks the configuration in another group: Save and Load must find "/Acquisition" by themselves
  // and put the caller's path back afterwards.
  config->SetPath("/Elsewhere");
  saved.Save(config.get());
  EXPECT_EQ(config->GetPath(), "/Elsewhere");
  AcquisitionSetup loaded;
  // 77 differs from the saved record's 1234, so finding 77 after the load proves that the
  // frequency did not travel through the file. The slope likewise stays at 12, not 48.
  loaded.AliasFrequency = 77;
  loaded.Load(config.get());
  EXPECT_EQ(config->GetPath(), "/Elsewhere");
  ExpectSamePersisted(loaded, original);
  EXPECT_EQ(loaded.AliasFrequency, 77);  // never written, keeps the loading record's value
  EXPECT_EQ(loaded.AliasSlope, 12);
  EXPECT_EQ(ReadBytes(File("Quarlo.txt")).find("Alias"), std::string::npos);
}

TEST_F(AcquisitionSetupTest, MissingKeysKeepTheFieldsExceptTheNoiseMonitorAndDCSwitches) {
  const InstrumentSwitches switches(1, 0);
  const AcquisitionSetup loaded = LoadFrom("");
  AcquisitionSetup expected;
  expected.NoiseMonitorGraphMin = -100;
  expected.NoiseMonitorGraphMax = -10;
  expected.NoiseMonitorPeakHoldTime = 2;
  expected.NoiseMonitorThreshold = -40;
  // The switch is off here, which turns the removal on although the group holds no key for it.
  expected.ChannelCalibratedDCRemoval = true;
  ExpectSamePersisted(loaded, expected);

  // Keys missing from a group that holds others leave those fields as they were.
  AcquisitionSetup before = Unusual();
  // Starts from a record with every field changed, which separates the two rules for a missing
  // key: VerifyTimeout keeps 9000, while the graph minimum goes from -90 to -100 and the two DC
  // and scaling flags go from true to false.
  const AcquisitionSetup partly = LoadFrom("NoOfSamples=2048\n", before);
  EXPECT_EQ(partly.NoOfSamples, 2048);
  EXPECT_EQ(partly.SampleInterval, before.SampleInterval);
  EXPECT_EQ(partly.VerifyTimeout, before.VerifyTimeout);
  EXPECT_EQ(partly.NoiseMonitorGraphMin, -100);
  EXPECT_FALSE(partly.MeasuredDCRemoval);
  EXPECT_FALSE(partly.ChannelCalibratedAmplitudeScaling);
}

// Every number of the group against the range the setup dialog offers for it: the two ends are
// taken, one step beyond either end (and text that is no number) gives way to the default of a
// new setup, whatever the record held, and is logged and noted naming the file, key and value.
TEST_F(AcquisitionSetupTest, NumbersOutsideTheirRangesGiveWayToTheDefaultAndAreNoted) {
  // Both switches on, so InputMode can reach its highest value of 2 without being lowered.
  const InstrumentSwitches switches(1, 1);
  struct Case {
    const char* key;
    // A pointer to member lets one loop check a different field for each row, read as
    // loaded.*c.field.
    int AcquisitionSetup::*field;
    int lowest, highest;  // the range the dialog offers
    int fallback;
    // Without it, a lower limit of 0 would meet the default upper limit of -10, and the pair would
    // be replaced although 0 is within its own range.
    const char* partner = "";  // the graph's other limit, so that the pair stays ordered
  } cases[] = {
      {"NoOfStacks", &AcquisitionSetup::NoOfStacks, 0, 256, 0},
      {"StackingMode", &AcquisitionSetup::StackingMode, 0, 3, STACK_AUTO},
      {"RearmMode", &AcquisitionSetup::RearmMode, 0, 1, REARM_MANUAL},
      {"VoltageRange", &AcquisitionSetup::VoltageRange, 0, 2, RANGE_5V},
      {"InputGain", &AcquisitionSetup::InputGain, 0, 4, 0},
      {"InputMode", &AcquisitionSetup::InputMode, 0, 2, IMPEDANCE_3K},
      {"TrigInputMode", &AcquisitionSetup::TrigInputMode, 0, 5, SETUP_TRIG_ANALOG},
      {"TrigInputLevel", &AcquisitionSetup::TrigInputLevel, 0, 100, 40},
      {"ChannelTrigInputLevel", &AcquisitionSetup::ChannelTrigInputLevel, 0, 100, 40},
      {"TrigOutputMode", &AcquisitionSetup::TrigOutputMode, 0, 1, SETUP_OUT_TTL_FALLING},
      {"ArmInputMode", &AcquisitionSetup::ArmInputMode, 0, 2, SETUP_ARM_OFF},
      {"ArmOutputMode", &AcquisitionSetup::ArmOutputMode, 0, 1, SETUP_OUT_TTL_FALLING},
      {"VerifyTimeout", &AcquisitionSetup::VerifyTimeout, 100, 120000, 2500},
      {"NoisyTrigWarningTime1", &AcquisitionSetup::NoisyTrigWarningTime1, 0, 5000, 100},
      {"NoisyTrigWarningTime2", &AcquisitionSetup::NoisyTrigWarningTime2, 1, 5000, 20},
      {"NoisyTrigWarningLevel", &AcquisitionSetup::NoisyTrigWarningLevel, 1, 100, 1},
      {"NoiseMonitorEnabled", &AcquisitionSetup::NoiseMonitorEnabled, 0, 1, 0},
      {"NoiseMonitorGraphMin", &AcquisitionSetup::NoiseMonitorGraphMin, -140, 0, -100,
       "NoiseMonitorGraphMax=0\n"},
      {"NoiseMonitorGraphMax", &AcquisitionSetup::NoiseMonitorGraphMax, -130, 0, -10,
       "NoiseMonitorGraphMin=-140\n"},
      {"NoiseMonitorPeakHoldTime", &AcquisitionSetup::NoiseMonitorPeakHoldTime, 0, 30, 2},
      {"NoiseMonitorThreshold", &AcquisitionSetup::NoiseMonitorThreshold, -140, 0, -40},
      {"NotchFilter", &AcquisitionSetup::NotchFilter, 0, 2, NOTCH_OFF},
      {"LowcutFilterEnabled", &AcquisitionSetup::LowcutFilterEnabled, 0, 1, 0},
      {"LowcutFilterSlope", &AcquisitionSetup::LowcutFilterSlope, 0, 1, LOWCUT_12DB},
      {"LowcutFilterFreq", &AcquisitionSetup::LowcutFilterFreq, 0, 15, 0},
      // The sampling: one of the instrument's intervals, 1 to 480000 samples.
      {"NoOfSamples", &AcquisitionSetup::NoOfSamples, 1, 480000, 4096},
  };
  const std::string path = File("load.txt");
  for (const Case& c : cases) {
    const auto line = [&c](const std::string& value) { return std::string(c.key) + "=" + value; };
    for (int taken : {c.lowest, c.highest}) {
      // TakeReplaced returns the collected notes and empties the list. The list is shared across
      // loads, so it is cleared first; what is found afterwards then belongs to this load.
      SettingsValues::TakeReplaced();
      const AcquisitionSetup loaded =
          LoadFrom(line(std::to_string(taken)) + "\n" + c.partner, Unusual());
      EXPECT_EQ(loaded.*c.field, taken) << line(std::to_string(taken));
      // Also shows that a delay without a key is not judged: NoOfSamples=1 leaves the held -24.8
      // ms, which is 62 samples, without a note.
      EXPECT_TRUE(SettingsValues::TakeReplaced().empty()) << line(std::to_string(taken));
    }
    // For VerifyTimeout the four texts are 99, 120001, xVerifyTimeout and 99999999999; the last is
    // too large for a 32-bit int. Each must give 2500, not the 9000 that the record held.
    for (const std::string& bad : {std::to_string(c.lowest - 1), std::to_string(c.highest + 1),
                                   std::string("x") + c.key, std::string("99999999999")}) {
      SettingsValues::TakeReplaced();
      // A new catcher for each value, so a match cannot come from the message of an earlier one.
      settings_test::LogCatcher log;
      const AcquisitionSetup loaded = LoadFrom(line(bad) + "\n" + c.partner, Unusual());
      EXPECT_EQ(loaded.*c.field, c.fallback) << line(bad);
      const std::vector<wxString> notes = SettingsValues::TakeReplaced();
      // Exactly one note: the partner line is valid and must add none. Being an ASSERT, it also
      // stops the test before notes[0] is read from an empty list.
      ASSERT_EQ(notes.size(), 1u) << line(bad);
      // For example, the path followed by ": /Acquisition/VerifyTimeout=99, 2500 is used".
      const wxString expected = path + ": /Acquisition/" + line(bad) + ", " +
                                std::to_string(c.fallback) + " is used";
      EXPECT_EQ(notes[0], expected);
      EXPECT_TRUE(log.Contains(expected)) << line(bad);
    }
  }
}

TEST_F(AcquisitionSetupTest, SampleIntervalAndDelayFollowTheInstrumentAndTheLoadedSampling) {
  const InstrumentSwitches switches(1, 1);
  // The allowed delay runs from minus the record length to plus 480000 samples. At 20 us the upper
  // end is 9600 ms, so 9601 gives 0. Within the range, the delay goes to the nearest sample:
  // 1234.56 ms at 100 us is 12345.6 samples, taken as 12346, or 1234.6 ms; -12.3 ms at 200 us is
  // -61.5 samples, taken as -62, or -12.4 ms.
  struct Case {
    const char* text;
    int interval;
    double delay;
    bool replaced;
  } cases[] = {
      {"SampleInterval=20\n", 20, -24.8, false},
      {"SampleInterval=10000\n", 10000, -24.8, false},
      {"SampleInterval=150\n", 100, -24.8, true},
      {"SampleInterval=0\n", 100, -24.8, true},
      {"SampleInterval=abc\n", 100, -24.8, true},
      // 1024 samples at 1 ms: a pre-trigger of up to 1024 ms, a delay of up to 480000 ms.
      {"SampleInterval=1000\nNoOfSamples=1024\nDelay=-1024\n", 1000, -1024, false},
      {"SampleInterval=1000\nNoOfSamples=1024\nDelay=480000\n", 1000, 480000, false},
      {"SampleInterval=1000\nNoOfSamples=1024\nDelay=-1025\n", 1000, 0, true},
      {"SampleInterval=1000\nNoOfSamples=1024\nDelay=480001\n", 1000, 0, true},
      {"SampleInterval=20\nNoOfSamples=1024\nDelay=9601\n", 20, 0, true},
      {"SampleInterval=1000\nNoOfSamples=1024\nDelay=-1024.5\n", 1000, 0, true},
      // The instrument delays by whole samples: a delay between two is rounded to the nearest
      // (halves away from the trigger), and the operator told.
      {"SampleInterval=100\nNoOfSamples=1024\nDelay=12.5\n", 100, 12.5, false},
      {"SampleInterval=1000\nNoOfSamples=1024\nDelay=12.5\n", 1000, 13, true},
      {"SampleInterval=1000\nNoOfSamples=1024\nDelay=2.4\n", 1000, 2, true},
      {"SampleInterval=100\nNoOfSamples=1024\nDelay=1234.56\n", 100, 1234.6, true},
      {"SampleInterval=200\nNoOfSamples=1024\nDelay=-12.3\n", 200, -12.4, true},
      {"SampleInterval=4000\nNoOfSamples=1024\nDelay=-1\n", 4000, 0, true},
      {"SampleInterval=40\nNoOfSamples=1024\nDelay=19199.96\n", 40, 19199.96, false},
      {"SampleInterval=40\nNoOfSamples=1024\nDelay=19199.99\n", 40, 19200, true},
  };
  // The first five rows store no delay, so the held -24.8 stays as it is, even at 10000 us where
  // it is 2.48 samples: rounding applies to a stored delay. An interval the instrument lacks gives
  // the default of 100, not the held 400.
  for (const Case& c : cases) {
    SettingsValues::TakeReplaced();
    AcquisitionSetup before = Unusual();  // 400 us, 12000 samples, -24.8 ms
    const AcquisitionSetup loaded = LoadFrom(c.text, before);
    EXPECT_EQ(loaded.SampleInterval, c.interval) << c.text;
    // An exact comparison of doubles: a rounded delay has to come out as the same value as the
    // literal, without a remainder from the arithmetic.
    EXPECT_EQ(loaded.Delay, c.delay) << c.text;
    EXPECT_EQ(SettingsValues::TakeReplaced().size(), c.replaced ? 1u : 0u) << c.text;
  }
  // The delay takes decimals of a millisecond (at 100 us, whole samples to the tenth); a text
  // that is no number gives way to 0.
  const std::pair<const char*, double> delays[] = {
      {"Delay=12.5", 12.5}, {"Delay=-3", -3}, {"Delay=-0.3", -0.3}, {"Delay=-0.25", -0.3}, {"Delay=2,5", 0}};
  // These load into a new setup at 100 us, so -0.25 ms is -2.5 samples and becomes -3, or -0.3 ms.
  // "2,5" is not read as 2 or 2.5: the comma makes the whole text no number.
  for (const auto& [line, expected] : delays) {
    EXPECT_EQ(LoadFrom(std::string(line) + "\n").Delay, expected) << line;
  }
  // Saved as typed: decimals kept, a whole delay as a whole number.
  for (const auto& [delay, text] : {std::pair{2.5, "Delay=2.5\n"}, std::pair{-100.0, "Delay=-100\n"}}) {
    AcquisitionSetup saved;
    // Set directly on the field, so the text shows how Save writes a number. The line end in the
    // expected text rules out trailing zeros such as 2.500000.
    saved.Delay = delay;
    ASSERT_TRUE(saved.SaveFile(File("delay.acq")));
    EXPECT_NE(ReadBytes(File("delay.acq")).find(text), std::string::npos) << text;
    std::filesystem::remove(File("delay.acq"));
  }
}

// The noise-monitor graph runs from its lower limit up to its upper: a pair stored the other way
// round gives way to both defaults (-100 and -10), each stored limit named; equal limits stand.
TEST_F(AcquisitionSetupTest, NoiseGraphLimitsTheWrongWayRoundGiveWayToTheDefaults) {
  const InstrumentSwitches switches(1, 1);
  // In the third row each limit is within its own range, and it is their order that condemns both.
  // The last row gives one note, because a limit that was not stored is not named.
  struct Case {
    const char* text;
    int min, max;
    std::vector<std::string> notes;
  } cases[] = {
      {"NoiseMonitorGraphMin=-80\nNoiseMonitorGraphMax=-20\n", -80, -20, {}},
      {"NoiseMonitorGraphMin=-50\nNoiseMonitorGraphMax=-50\n", -50, -50, {}},
      {"NoiseMonitorGraphMin=-10\nNoiseMonitorGraphMax=-100\n", -100, -10,
       {"NoiseMonitorGraphMin=-10, -100 is used", "NoiseMonitorGraphMax=-100, -10 is used"}},
      // The upper limit missing is -10: a lower limit of -5 lies above it.
      {"NoiseMonitorGraphMin=-5\n", -100, -10, {"NoiseMonitorGraphMin=-5, -100 is used"}},
  };
  for (const Case& c : cases) {
    SettingsValues::TakeReplaced();
    // The record held an upper limit of -5, which would have made the last row an equal pair and
    // let it stand. It is replaced all the same, so the missing key counts as -10 and not as the
    // held value.
    const AcquisitionSetup loaded = LoadFrom(c.text, Unusual());
    EXPECT_EQ(loaded.NoiseMonitorGraphMin, c.min) << c.text;
    EXPECT_EQ(loaded.NoiseMonitorGraphMax, c.max) << c.text;
    const std::vector<wxString> notes = SettingsValues::TakeReplaced();
    ASSERT_EQ(notes.size(), c.notes.size()) << c.text;
    // Compared by position: the lower limit's note comes before the upper limit's.
    for (size_t i = 0; i < notes.size(); ++i) {
      EXPECT_EQ(notes[i], File("load.txt") + ": /Acquisition/" + c.notes[i]) << c.text;
    }
  }
}

// The numbers a damaged group held are not written back: a save after the load holds the
// defaults, and a second load notes nothing.
TEST_F(AcquisitionSetupTest, ASaveAfterADamagedLoadWritesTheDefaults) {
  const InstrumentSwitches switches(1, 1);
  // Earlier tests in the same process can leave notes behind, such as those from the unreadable
  // delay, and they would spoil the count of four.
  SettingsValues::TakeReplaced();
  AcquisitionSetup loaded =
      LoadFrom("VoltageRange=-1\nStackingMode=42\nNoOfStacks=999\nTrigInputLevel=500\n");
  EXPECT_EQ(SettingsValues::TakeReplaced().size(), 4u);
  ASSERT_TRUE(loaded.SaveFile(File("after.acq")));
  const std::string bytes = ReadBytes(File("after.acq"));
  // Each text ends with the line end, so "NoOfStacks=0" cannot match the start of a longer number.
  // The damaged -1, 42, 999 and 500 appear as 1, 1, 0 and 40.
  for (const char* line : {"VoltageRange=1\n", "StackingMode=1\n", "NoOfStacks=0\n",
                           "TrigInputLevel=40\n"}) {
    EXPECT_NE(bytes.find(line), std::string::npos) << line;
  }
  AcquisitionSetup again;
  ASSERT_TRUE(again.LoadFile(File("after.acq")));
  // The count above already emptied the list, so a note found here could come only from the save
  // or the second load.
  EXPECT_TRUE(SettingsValues::TakeReplaced().empty());
}

TEST_F(AcquisitionSetupTest, BooleansAreIntegersAndNoiseMonitorDefaultsApplyToBadText) {
  const InstrumentSwitches switches(1, 1);
  // A flag is read as an integer, and 2, -1 and 7 all count as true, not just 1. Words such as
  // "true" and "yes" are not integers and do not switch a flag on.
  const AcquisitionSetup loaded = LoadFrom(
      "OverSampling=2\nExternalArmVerify=0\nNoisyTrigWarning=true\nEarlyTrigWarning=-1\n"
      "NoiseMonitorGraphMin=x\nNoiseMonitorThreshold=-55\nMeasuredDCRemoval=1\n"
      "ChannelCalibratedDCRemoval=7\nChannelCalibratedAmplitudeScaling=yes\n");
  EXPECT_TRUE(loaded.OverSampling);
  EXPECT_FALSE(loaded.ExternalArmVerify);
  EXPECT_FALSE(loaded.NoisyTrigWarning);  // not an integer: unchanged
  EXPECT_TRUE(loaded.EarlyTrigWarning);
  // One unreadable value does not spoil its neighbours: the minimum falls back to -100 while the
  // threshold next to it is read as -55.
  EXPECT_EQ(loaded.NoiseMonitorGraphMin, -100);
  EXPECT_EQ(loaded.NoiseMonitorThreshold, -55);
  EXPECT_TRUE(loaded.MeasuredDCRemoval);
  EXPECT_TRUE(loaded.ChannelCalibratedDCRemoval);
  EXPECT_FALSE(loaded.ChannelCalibratedAmplitudeScaling);
}

TEST_F(AcquisitionSetupTest, InputModeAndCalibratedDCFollowTheInstrumentSwitches) {
  // With high impedance off, a stored 2 is lowered to 1 while a stored 0 stays. With calibrated DC
  // off, the removal is on whatever the file says, as the last row shows with its stored 0.
  struct Case {
    int highImpedance, calibratedDC;
    const char* text;
    int inputMode;
    bool calibratedRemoval;
  } cases[] = {
      {1, 1, "InputMode=2\nChannelCalibratedDCRemoval=0\n", IMPEDANCE_HIGH, false},
      {0, 1, "InputMode=2\nChannelCalibratedDCRemoval=0\n", IMPEDANCE_20K, false},
      {0, 1, "InputMode=0\nChannelCalibratedDCRemoval=1\n", IMPEDANCE_3K, true},
      {1, 0, "InputMode=1\nChannelCalibratedDCRemoval=0\n", IMPEDANCE_20K, true},
  };
  for (const Case& c : cases) {
    const InstrumentSwitches switches(c.highImpedance, c.calibratedDC);
    AcquisitionSetup loaded = LoadFrom(c.text);
    EXPECT_EQ(loaded.InputMode, c.inputMode) << c.text;
    EXPECT_EQ(loaded.ChannelCalibratedDCRemoval, c.calibratedRemoval) << c.text;
    // A later save writes what was loaded.
    ASSERT_TRUE(loaded.SaveFile(File("after.acq")));
    const std::string bytes = ReadBytes(File("after.acq"));
    EXPECT_NE(bytes.find("InputMode=" + std::to_string(c.inputMode) + "\n"), std::string::npos);
    // The key is written only when the calibrated DC switch is on. Both sides are turned into
    // bools, so the check covers its presence and its absence.
    EXPECT_EQ(bytes.find("ChannelCalibratedDCRemoval") != std::string::npos, c.calibratedDC != 0);
    // The third case writes the calibrated DC key and the fourth expects it to be absent. A file
    // left over from the third would still hold it, as a save does not clear the file.
    std::filesystem::remove(File("after.acq"));
  }
}

TEST_F(AcquisitionSetupTest, AcqFileKeepsOtherGroupsAndLoadsBack) {
  const InstrumentSwitches switches(1, 1);
  // The file begins with a group the setup does not own and with an old interval of 20, which the
  // save has to replace with 400 in place of adding a second group.
  WriteBytes(File("setup.acq"), "[Layout]\nReceivers=24\n[Acquisition]\nSampleInterval=20\n");
  const AcquisitionSetup original = Unusual();
  AcquisitionSetup copy = original;
  ASSERT_TRUE(copy.SaveFile(File("setup.acq")));
  const std::string bytes = ReadBytes(File("setup.acq"));
  // rfind with position 0 tries only the start of the text, so a result of 0 means that the file
  // still begins with the other group, unchanged.
  EXPECT_EQ(bytes.rfind("[Layout]\nReceivers=24\n", 0), 0u);
  EXPECT_NE(bytes.find("SampleInterval=400\n"), std::string::npos);
  AcquisitionSetup loaded;
  ASSERT_TRUE(loaded.LoadFile(File("setup.acq")));
  ExpectSamePersisted(loaded, original);

  AcquisitionSetup untouched;
  // A failed load must not leave an empty file behind, which the next check confirms.
  EXPECT_FALSE(untouched.LoadFile(File("missing.acq")));
  EXPECT_FALSE(std::filesystem::exists(File("missing.acq")));
  EXPECT_EQ(untouched.NoiseMonitorGraphMin, -100);
  settings_test::LogCatcher log;  // the failed write is logged as an error
  EXPECT_FALSE(untouched.SaveFile(File("no/such/folder/x.acq")));
  EXPECT_TRUE(log.Contains("could not be written"));
}

TEST(AcquisitionSetup, LowcutFrequencyTable) {
  // The slope is passed in while the index comes from LowcutFilterFreq. A slope other than 0 or 1,
  // or an index outside 0 to 15, gives 0 instead of reading beyond the table.
  struct Case {
    int slope, index, hz;
  } cases[] = {{0, 0, 12},  {0, 1, 24},   {0, 15, 192}, {1, 0, 15},   {1, 13, 210},
               {1, 14, 224}, {1, 15, 240}, {2, 3, 0},    {-1, 3, 0},   {0, 16, 0},
               {1, -1, 0}};
  for (const Case& c : cases) {
    AcquisitionSetup setup;
    setup.LowcutFilterFreq = c.index;
    EXPECT_EQ(setup.GetLowcutFrequency(c.slope), c.hz) << c.slope << "/" << c.index;
  }
  AcquisitionSetup setup;
  for (int i = 0; i < 16; ++i) {
    setup.LowcutFilterFreq = i;
    EXPECT_EQ(setup.GetLowcutFrequency(0), 12 * (i + 1));
    // Slope 1 rises in steps of 15 up to index 13, which is 210. Index 14 is 224, not 225, so the
    // formula stops before it and the rows above cover the last two entries.
    if (i < 14) {
      EXPECT_EQ(setup.GetLowcutFrequency(1), 15 * (i + 1));
    }
  }
}

TEST(AcquisitionSetup, DelayInSamples) {
  // 2.5 ms is 2500 us, and at 250 us that makes 10 samples. Unlike Load, which rounds, the
  // division cuts: -2.5 ms at 1000 us gives -2. The result is held between minus NoOfSamples and
  // 480000: 10000 ms at 20 us would be 500000, and -10 ms at 100 us would be -100 but stops at -50
  // for 50 samples. Two billion ms does not fit a 32-bit int once in microseconds, yet must still
  // reach the limit. An interval of 0 or less gives 0.
  struct Case {
    double delay;
    int interval, samples, expected;
  } cases[] = {
      // Decimals of a millisecond: whole microseconds, the division truncating toward zero.
      {2.5, 250, 4096, 10},        {0.29, 10, 4096, 29},          {-2.5, 1000, 4096, -2},
      {0.7, 100, 4096, 7},         {-0.05, 20, 4096, -2},
      {-10, 250, 4096, -40},       {-10, 100, 50, -50},           {1, 3000, 4096, 0},
      {0, 100, 4096, 0},           {10, 100, 4096, 100},          {5000, 20, 4096, 250000},
      {10000, 20, 4096, 480000},   {2000000000, 20, 4096, 480000}, {-2000000000, 20, 4096, -4096},
      {-1, 3000, 4096, 0},         {5, 0, 4096, 0},               {5, -100, 4096, 0},
  };
  for (const Case& c : cases) {
    AcquisitionSetup setup;
    setup.Delay = c.delay;
    setup.SampleInterval = c.interval;
    setup.NoOfSamples = c.samples;
    EXPECT_EQ(setup.GetDelayInSamples(), c.expected)
        << c.delay << " ms at " << c.interval << " us, " << c.samples << " samples";
  }
}

TEST(AcquisitionSetup, CopiesAreDeepAndIndependent) {
  AcquisitionSetup original = Unusual();
  AcquisitionSetup copy(original);
  ExpectSamePersisted(copy, original);
  // Checked separately, because ExpectSamePersisted leaves out the alias fields, which a copy must
  // carry along.
  EXPECT_EQ(copy.AliasFrequency, 1234);
  copy.SampleInterval = 20;
  // The third argument ends up in the copy's AliasSlope; the original must not follow any of these
  // changes.
  copy.SetSampleInterval(1000, 400, 24);
  EXPECT_EQ(original.SampleInterval, 400);
  EXPECT_EQ(original.AliasFrequency, 1234);
  EXPECT_EQ(copy.AliasSlope, 24);

  AcquisitionSetup backup;
  backup.Assign(original);
  // Changed after the Assign, so the backup's 8 shows that it holds its own values and does not
  // share the source's.
  original.NoOfStacks = 99;
  EXPECT_EQ(backup.NoOfStacks, 8);
  original.Assign(AcquisitionSetup());  // Default
  EXPECT_EQ(original.SampleInterval, 100);
  EXPECT_EQ(original.NoiseMonitorGraphMin, -100);
  AcquisitionSetup& self = backup;
  // Assigning an object to itself must leave its values as they were, so the 8 is still there.
  backup = self;
  EXPECT_EQ(backup.NoOfStacks, 8);
}
