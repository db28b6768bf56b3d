// The acquisition setup dialog without a window: its choice tables both ways, the low-cut lists
// against the instrument's frequencies, the enabling and read-back rules, the delay range and the
// record-time texts.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "display/AcquisitionSetupTables.h"
#include "display/NumberText.h"
#include "display/QuarloIds.h"
#include "records/AcquisitionSetup.h"
#include "records/CableLayout.h"
#include "support/GermanLocale.h"

using namespace AcquisitionSetupTables;

namespace {

// Checks the dialog's rules as plain function calls, for the most part by running a table of cases
// through one function. Choice texts and stored values are looked up in both directions, and setup
// records are filled, read back and compared field by field. The record-time and delay cases stand
// outside the tests because two of them run the same expectations, once under the locale in force
// and once under a German one.
TEST(AcquisitionSetupTables, ChoiceTextsAndStoredValuesBothWays) {
  struct Case {
    int id;
    int value;
    const char* text;
  };
  const Case cases[] = {
      // The same text stands for different values in the trigger input, the outputs and the
      // arm input.
      {ID_ACQSETUP_TRIG_INPUT_MODE, SETUP_TRIG_TTL_FALLING, "TTL Falling edge"},
      {ID_ACQSETUP_TRIG_INPUT_MODE, SETUP_TRIG_TTL_RISING, "TTL Rising edge"},
      {ID_ACQSETUP_TRIG_OUTPUT_MODE, SETUP_OUT_TTL_FALLING, "TTL Falling edge"},
      {ID_ACQSETUP_TRIG_OUTPUT_MODE, SETUP_OUT_TTL_RISING, "TTL Rising edge"},
      {ID_ACQSETUP_ARM_OUTPUT_MODE, SETUP_OUT_TTL_FALLING, "TTL Falling edge"},
      {ID_ACQSETUP_ARM_INPUT_MODE, SETUP_ARM_TTL_FALLING, "TTL Falling edge"},
      {ID_ACQSETUP_ARM_INPUT_MODE, SETUP_ARM_OFF, "Off"},
      {ID_ACQSETUP_TRIG_INPUT_MODE, SETUP_TRIG_CHANNEL, "Channel"},
      {ID_ACQSETUP_TRIG_INPUT_MODE, SETUP_TRIG_MANUAL, "Manual only"},
      {ID_ACQSETUP_STACK_MODE, STACK_SINGLE, "Single"},
      {ID_ACQSETUP_STACK_MODE, STACK_AUTO, "Auto"},
      {ID_ACQSETUP_REARM_MODE, REARM_MANUAL, "Manual"},
      {ID_ACQSETUP_VOLTAGE_RANGE, RANGE_12_5V, "12.5V"},
      {ID_ACQSETUP_VOLTAGE_RANGE, RANGE_500MV, "500mV"},
      {ID_ACQSETUP_INPUT_GAIN, 4, "48"},
      {ID_ACQSETUP_INPUT_IMPEDANCE, IMPEDANCE_HIGH, "High"},
      {ID_ACQSETUP_INPUT_IMPEDANCE, IMPEDANCE_20K, "20 kOhms"},
      {ID_ACQSETUP_NOTCH, NOTCH_60HZ, "60Hz"},
      {ID_ACQSETUP_LOWCUT, 1, "On"},
      {ID_ACQSETUP_NOISE_MONITOR_STATUS, 0, "Off"},
      {ID_ACQSETUP_LOWCUT_SLOPE, LOWCUT_24DB, "24 dB/octave"},
      {ID_ACQSETUP_SAMPLE_INTERVAL, 8, "10000"},
      {ID_ACQSETUP_NO_OF_SAMPLES, 11, "480000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextOf(c.id, c.value).ToStdString(), c.text) << c.id << " value " << c.value;
    // The way back needs the control's id as well as the text: "TTL Falling edge" must give the
    // trigger input's value for one id and the output's value for another. Within one control a
    // text can therefore stand for one value only.
    EXPECT_EQ(IndexOf(c.id, c.text), c.value) << c.id << " text " << c.text;
  }
  // A value without an entry reads as an empty text, on either side of the list.
  EXPECT_EQ(TextOf(ID_ACQSETUP_TRIG_INPUT_MODE, 6), "");
  EXPECT_EQ(TextOf(ID_ACQSETUP_TRIG_INPUT_MODE, -1), "");
  // "Off" is a choice of the arm input, but not of this control, so the search must stay within
  // the control's own list and give -1.
  EXPECT_EQ(IndexOf(ID_ACQSETUP_TRIG_OUTPUT_MODE, "Off"), -1);
  EXPECT_TRUE(ItemsOf(ID_ACQSETUP_DELAY).empty());
  // The flag decides whether a third impedance is offered.
  EXPECT_EQ(ItemsOf(ID_ACQSETUP_INPUT_IMPEDANCE, true).size(), 3u);
  EXPECT_EQ(ItemsOf(ID_ACQSETUP_INPUT_IMPEDANCE, false).size(), 2u);
}

TEST(AcquisitionSetupTables, SamplingListsHoldTheInstrumentsValuesOnly) {
  const auto intervals = ItemsOf(ID_ACQSETUP_SAMPLE_INTERVAL);
  EXPECT_EQ(intervals.size(), 9u);
  // The items are texts, so each is read back as a number before it is compared. This loop alone
  // would pass a list with an interval missing, which is why the size is checked first.
  for (const char* item : intervals) {
    EXPECT_TRUE(AcquisitionSetup::IsInstrumentInterval(ReadLeadingInt(item))) << item;
  }
  const auto counts = ItemsOf(ID_ACQSETUP_NO_OF_SAMPLES);
  // Stops the test here on a wrong size, since front() and back() must not be called on an empty
  // list.
  ASSERT_EQ(counts.size(), 12u);
  EXPECT_STREQ(counts.front(), "256");
  EXPECT_STREQ(counts.back(), "480000");
}

TEST(AcquisitionSetupTables, LowcutListsShowTheirOwnFrequencies) {
  const auto twelve = LowcutFrequencyTexts(LOWCUT_12DB);
  const auto twentyFour = LowcutFrequencyTexts(LOWCUT_24DB);
  // Both sizes must hold before the fixed indexes below and the loop over 16 entries may be used.
  ASSERT_EQ(twelve.size(), 16u);
  ASSERT_EQ(twentyFour.size(), 16u);
  // Numbers are padded to three places, so two-digit ones start with a blank that ReadLeadingInt
  // has to skip further down.
  EXPECT_EQ(twelve[0], " 12 Hz");
  EXPECT_EQ(twelve[8], "108 Hz");
  EXPECT_EQ(twelve[15], "192 Hz");
  EXPECT_EQ(twentyFour[2], " 45 Hz");
  // The 24 dB list climbs in steps of 15 except here: index 14 would give 15 * 15 = 225, but the
  // entry is 224. The list can't be replaced by a multiplication.
  EXPECT_EQ(twentyFour[14], "224 Hz");
  EXPECT_EQ(twentyFour[15], "240 Hz");
  EXPECT_EQ(LowcutChoiceId(LOWCUT_12DB), ID_ACQSETUP_LOWCUT_FREQ_12DB);
  EXPECT_EQ(LowcutChoiceId(LOWCUT_24DB), ID_ACQSETUP_LOWCUT_FREQ_24DB);

  // Every text is the frequency the instrument is given for its index.
  const int expected[2][16] = {
      {12, 24, 36, 48, 60, 72, 84, 96, 108, 120, 132, 144, 156, 168, 180, 192},
      {15, 30, 45, 60, 75, 90, 105, 120, 135, 150, 165, 180, 195, 210, 224, 240}};
  AcquisitionSetup setup;
  for (int slope : {LOWCUT_12DB, LOWCUT_24DB}) {
    const auto texts = LowcutFrequencyTexts(slope);
    for (int i = 0; i < 16; ++i) {
      setup.LowcutFilterFreq = i;
      const int want = expected[slope == LOWCUT_24DB ? 1 : 0][i];
      EXPECT_EQ(ReadLeadingInt(texts[i]), want) << "slope " << slope << " index " << i;
      // GetLowcutFrequency takes 0 for 12 dB and 1 for 24 dB, so the slope constant is translated
      // and not passed on.
      EXPECT_EQ(setup.GetLowcutFrequency(slope == LOWCUT_24DB ? 1 : 0), want);
    }
  }
}

TEST(AcquisitionSetupTables, EnablingRules) {
  for (int mode : {MEASURE_STANDARD, MEASURE_ROLL_ALONG, MEASURE_OPTIMUM_OFFSET}) {
    EXPECT_FALSE(RearmModeRule(mode).forceManual) << mode;
    EXPECT_TRUE(RearmModeRule(mode).enabled) << mode;
  }
  EXPECT_TRUE(RearmModeRule(MEASURE_COMMON_OFFSET).forceManual);
  EXPECT_FALSE(RearmModeRule(MEASURE_COMMON_OFFSET).enabled);

  struct Case {
    int mode;
    bool haveList;
    int highestTraceFile;
    bool enabled;
  };
  // The rows are disabled only when all three conditions meet: common offset, a list, and a
  // highest trace file other than 0. The last row shows that -1 counts as other than 0, so a test
  // for "greater than 0" would break it.
  const Case cases[] = {
      {MEASURE_COMMON_OFFSET, true, 5, false}, {MEASURE_COMMON_OFFSET, true, 0, true},
      {MEASURE_COMMON_OFFSET, false, 5, true}, {MEASURE_STANDARD, true, 5, true},
      {MEASURE_ROLL_ALONG, true, 5, true},     {MEASURE_COMMON_OFFSET, true, -1, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SamplingRowsEnabled(c.mode, c.haveList, c.highestTraceFile), c.enabled)
        << c.mode << " " << c.haveList << " " << c.highestTraceFile;
  }
}

TEST(AcquisitionSetupTables, TriggerLevelOfEachMode) {
  AcquisitionSetup setup;
  // Naming the element type lets the mode constants share the list with the plain numbers 9 and
  // -1, which stand for modes that don't exist.
  for (int mode : std::initializer_list<int>{SETUP_TRIG_ANALOG, SETUP_TRIG_MAKE_BREAK, SETUP_TRIG_TTL_RISING,
                                             SETUP_TRIG_TTL_FALLING, SETUP_TRIG_CHANNEL,
                                             SETUP_TRIG_MANUAL, 9, -1}) {
    // Addresses are compared, not values: the result must point into this very record, so that a
    // caller can change the level through it. Modes without a level, and unknown ones, give null.
    const int* expected = mode == SETUP_TRIG_ANALOG    ? &setup.TrigInputLevel
                          : mode == SETUP_TRIG_CHANNEL ? &setup.ChannelTrigInputLevel
                                                       : nullptr;
    EXPECT_EQ(TrigLevelOf(setup, mode), expected) << mode;
  }
}

TEST(AcquisitionSetupTables, DCRemovalReadBack) {
  struct Case {
    std::optional<bool> calibratedBox;
    bool measuredBox;
    bool calibratedBefore;
    bool calibratedAfter;
    bool sentCalibrated;
  };
  const Case cases[] = {
      {true, false, false, true, true},
      {false, true, true, false, false},
      // Without the check box the record keeps its field and the correction is switched on.
      {std::nullopt, false, false, false, true},
      {std::nullopt, true, true, true, true},
  };
  for (const Case& c : cases) {
    AcquisitionSetup setup;
    setup.ChannelCalibratedDCRemoval = c.calibratedBefore;
    // Starts as the opposite of the check box, so the test fails if the read-back leaves the field
    // unwritten.
    setup.MeasuredDCRemoval = !c.measuredBox;
    // Changes the record and also returns the states to send. The two can differ: in the third
    // case the record stays false while true is sent.
    const DCRemovalStates sent = ReadBackDCRemoval(setup, c.calibratedBox, c.measuredBox);
    EXPECT_EQ(setup.ChannelCalibratedDCRemoval, c.calibratedAfter);
    EXPECT_EQ(sent.calibrated, c.sentCalibrated);
    EXPECT_EQ(setup.MeasuredDCRemoval, c.measuredBox);
    EXPECT_EQ(sent.measured, c.measuredBox);
  }
}

TEST(AcquisitionSetupTables, SpinValuesComeBackWithinTheirRanges) {
  struct Case {
    int id;
    int value;
    int shown;
  };
  // Values inside a range come back unchanged, and others move to the nearest end, as 31 to 30 or
  // 50 to 100. The last id has no spin range, so its value passes through untouched.
  const Case cases[] = {
      {ID_ACQSETUP_NOISE_GRAPH_MIN, 30, 0},      {ID_ACQSETUP_NOISE_GRAPH_MAX, -140, -130},
      {ID_ACQSETUP_NOISE_GRAPH_MIN, -60, -60},   {ID_ACQSETUP_NOISE_GRAPH_MAX, -80, -80},
      {ID_ACQSETUP_NOISE_PEAK_HOLD, 31, 30},     {ID_ACQSETUP_NOISE_THRESHOLD, -141, -140},
      {ID_ACQSETUP_NO_OF_STACKS, 300, 256},      {ID_ACQSETUP_NOISY_TRIG_TIME2, 0, 1},
      {ID_ACQSETUP_NOISY_TRIG_LEVEL, 101, 100},  {ID_ACQSETUP_VERIFY_TIMEOUT, 50, 100},
      {ID_ACQSETUP_TRIG_INPUT_MODE, 12345, 12345},
  };
  for (const Case& c : cases) EXPECT_EQ(ClampToSpin(c.id, c.value), c.shown) << c.id;
}

struct TimeCase {
  int interval;
  int samples;
  // Minus the record time in whole milliseconds, cut towards zero: 100 us * 4096 samples = 409.6
  // ms gives -409.
  std::int64_t lower;
  // The longest trace at this interval: 480000 samples * 100 us = 48000 ms. It doesn't depend on
  // the record's own sample count.
  std::int64_t upper;
  // Milliseconds up to and including 10000, then seconds up to and including 120, then minutes and
  // seconds: 262.144 s reads "4 m, 22.1 s".
  const char* recordTime;
};

const TimeCase kTimeCases[] = {
    {100, 4096, -409, 48000, "Rec. time = 409.6 ms"},
    {20, 256, -5, 9600, "Rec. time = 5.1 ms"},
    {1000, 16384, -16384, 480000, "Rec. time = 16.4 s"},
    {2000, 131072, -262144, 960000, "Rec. time = 4 m, 22.1 s"},
    // 4.8 million milliseconds: beyond 32 bits while multiplied.
    {10000, 480000, -4800000, 4800000, "Rec. time = 80 m, 0.0 s"},
    // The two boundaries of the formats.
    {1000, 10000, -10000, 480000, "Rec. time = 10000.0 ms"},
    {1000, 120000, -120000, 480000, "Rec. time = 120.0 s"},
};

void ExpectTimeCases() {
  for (const TimeCase& c : kTimeCases) {
    const DelayRange range = AllowedDelayRange(c.interval, c.samples, 480000);
    EXPECT_EQ(range.lower, c.lower) << c.interval << " x " << c.samples;
    EXPECT_EQ(range.upper, c.upper) << c.interval << " x " << c.samples;
    EXPECT_EQ(RecordTimeText(c.interval, c.samples).ToStdString(), c.recordTime);
  }
  // A record's nonsense interval or count allows no delay but 0.
  EXPECT_EQ(AllowedDelayRange(-100, 4096, 480000).lower, 0);
  EXPECT_EQ(AllowedDelayRange(-100, 4096, 480000).upper, 0);
  EXPECT_EQ(AllowedDelayRange(100, -4096, 480000).lower, 0);
  EXPECT_EQ(DelayRangeText(-4800000, 4800000).ToStdString(), "[-4800000 ms, 4800000 ms]");
  EXPECT_EQ(DelayRangeText(-409, 48000).ToStdString(), "[-409 ms, 48000 ms]");
}

TEST(AcquisitionSetupTables, DelayRangeAndRecordTime) { ExpectTimeCases(); }

TEST(AcquisitionSetupTables, RecordTimeKeepsItsDecimalPointUnderAGermanLocale) {
  quarlo_test::GermanLocale german;
  // Without the locale the cases would run with a decimal point anyway and prove nothing, so its
  // absence is a failure.
  ASSERT_TRUE(german.Active()) << "de_DE.UTF-8 is not installed: run scripts/setup";
  ExpectTimeCases();
}

TEST(AcquisitionSetupTables, DelayIsClampedIntoTheRange) {
  const DelayRange range{-409, 48000};
  // Both ends belong to the range. The last delay lies close to the lowest 32-bit value and must
  // still land on the lower end.
  const std::pair<std::int64_t, std::int64_t> cases[] = {
      {-5000, -409}, {-409, -409}, {0, 0}, {48000, 48000}, {60000, 48000}, {-2000000000, -409}};
  for (const auto& [delay, clamped] : cases) EXPECT_EQ(ClampDelay(delay, range), clamped) << delay;
}

}  // namespace
