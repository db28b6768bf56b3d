// SeismicRecordManager: the setup and the layout applied to a record's traces for every survey
// type, the bounds on what sizes memory, and the roll-along step.
#include <gtest/gtest.h>

#include <climits>

#include "RecordTestSupport.h"
#include "records/AcquisitionSetup.h"
#include "records/CableLayout.h"
#include "records/SeismicRecord.h"
#include "records/SeismicRecordManager.h"

namespace {

// Gives each test a set-up of 250 us, 500 samples and a delay of -10 ms, and a layout made for 24.
// The 500 samples stay below the maximum of 1000, so a trace sized by the set-up can be told from
// one at full size.
class RecordManagerTest : public RecordModelTest {
 protected:
  void SetUp() override {
    // This override replaces the base class's SetUp, which GoogleTest would otherwise call, so the
    // base preparation has to be called by hand, and first.
    RecordModelTest::SetUp();
    setup_.SampleInterval = 250;
    setup_.NoOfSamples = 500;
    setup_.Delay = -10;
  }
  std::vector<int> Channels(const SeismicRecord& record) const {
    std::vector<int> channels;
    for (unsigned p = 0; p < record.Traces->GetCount(); ++p)
      channels.push_back(record.Traces->Item(p)->MapItem.channel);
    return channels;
  }

  AcquisitionSetup setup_;
  CableLayout layout_{24};
};

TEST_F(RecordManagerTest, StandardRecordGetsSetupAndLayout) {
  for (unsigned j = 0; j < 24; ++j) {
    layout_.Receivers[j] = Location(2.0 * j, 1, 0);
    // Channels run backwards, 24 for trace 1 down to 1 for trace 24, to keep channel and trace
    // number apart. Stack and on are false here, yet a standard record must switch both on for
    // every trace.
    layout_.TraceMap[j] = TraceMapItem(24 - j, j % 2 ? -1 : 1, false, false);
  }
  layout_.SourceLocation = Location(-5, 0, 0);
  SystemConfig::GetInstance()->SetChannelCalibration(23, 0.75);  // channel 24, trace 1

  SeismicRecord record(&layout_, 24, false);
  // Old data in trace 4: Apply has to leave fresh traces behind, so neither this sample nor the
  // stack count may survive.
  record.Traces->Item(3)->Samples[0] = 9;
  record.Traces->Item(3)->StackCount = 4;
  SeismicRecordManager manager(&record);
  manager.Apply(setup_, layout_);

  ASSERT_EQ(record.Traces->GetCount(), 24u);
  for (unsigned j = 0; j < 24; ++j) {
    const Trace& trace = *record.Traces->Item(j);
    EXPECT_EQ(trace.Number, j + 1);
    EXPECT_EQ(trace.MapItem, TraceMapItem(24 - j, j % 2 ? -1 : 1, true, true)) << j;
    EXPECT_EQ(trace.ReceiverLocation, Location(2.0 * j, 1, 0));
    EXPECT_EQ(trace.SourceLocation, Location(-5, 0, 0));
    EXPECT_EQ(trace.StackCount, 0u);
    ASSERT_EQ(trace.GetSampleCount(), 500u);
    // Made with the set-up's count, not the instrument's maximum cut back (1000 here).
    EXPECT_LT(trace.Samples.capacity(), 1000u);
    EXPECT_EQ(trace.GetMaxAbs(), 0.0);  // fresh traces
    // What the instrument applies: 250 us, and -40 whole samples of it before the trigger.
    EXPECT_EQ(trace.SampleInterval, 0.00025);
    EXPECT_EQ(trace.Delay, -0.01);
  }
  // The descaling factor is the calibration of the channel the trace records (24 for trace 1),
  // not of the one it held before the layout was applied.
  EXPECT_EQ(record.Traces->Item(0)->DescalingFactor, 0.75);
  EXPECT_EQ(record.Traces->Item(23)->DescalingFactor, 1.0);
}

TEST_F(RecordManagerTest, FiltersFromTheSetup) {
  struct Case {
    // The low cut needs the enable value 1; slope 0 then gives 12 and slope 1 gives 24, and the
    // frequency index selects the frequency, 48 for index 3 and 224 for 14. When it is off,
    // frequency and slope are both 0 whatever the other fields say. The unknown notch value 7
    // counts as off.
    int lowcutEnabled, slope, frequencyIndex, notch;
    AcquisitionFilter expected;  // alias fields filled below
  };
  auto filter = [](int lowFrequency, int lowSlope, int notch) {
    AcquisitionFilter f;
    f.AliasFrequency = 1600;
    f.AliasSlope = 120;
    f.LowCutFrequency = lowFrequency;
    f.LowCutSlope = lowSlope;
    f.NotchFrequency = notch;
    return f;
  };
  const Case cases[] = {
      {0, 0, 3, NOTCH_OFF, filter(0, 0, 0)},
      {1, 0, 3, NOTCH_50HZ, filter(48, 12, 50)},
      {1, 1, 14, NOTCH_60HZ, filter(224, 24, 60)},
      {1, 1, 0, 7, filter(15, 24, 0)},
      {2, 1, 0, NOTCH_OFF, filter(0, 0, 0)},  // only 1 switches the low-cut on
  };
  for (const Case& c : cases) {
    AcquisitionSetup setup;
    setup.NoOfSamples = 10;
    setup.SetSampleInterval(250, 1600, 120);
    setup.LowcutFilterEnabled = c.lowcutEnabled;
    setup.LowcutFilterSlope = c.slope;
    setup.LowcutFilterFreq = c.frequencyIndex;
    setup.NotchFilter = c.notch;
    TraceArray owner;
    Trace trace(&owner, 1, 20);
    // The expected filters leave the high-cut fields at their defaults, so these leftovers must
    // not survive the set-up.
    trace.Filter.HighCutFrequency = 99;
    trace.Filter.HighCutSlope = 6;
    // ApplySetup works on the trace it is handed, so the manager needs no record here.
    SeismicRecordManager(nullptr).ApplySetup(setup, trace);
    EXPECT_EQ(trace.Filter, c.expected)
        << c.lowcutEnabled << " " << c.slope << " " << c.frequencyIndex << " " << c.notch;
  }
}

// Samples are resized in place: growing from 4 to 6 keeps the old values and adds zeros, shrinking
// to 2 cuts the tail. The stack count still goes to 0, even though data remains. The emptied
// traces of a standard record therefore come from Apply and not from this step.
TEST_F(RecordManagerTest, ApplySetupResizesWithoutClearingAndBoundsTheSampleCount) {
  TraceArray owner;
  Trace trace(&owner, 1, 4);
  trace.Samples = {1, 2, 3, 4};
  trace.StackCount = 3;
  SeismicRecordManager manager(nullptr);
  setup_.NoOfSamples = 6;
  manager.ApplySetup(setup_, trace);
  EXPECT_EQ(trace.Samples, (std::vector<double>{1, 2, 3, 4, 0, 0}));
  EXPECT_EQ(trace.StackCount, 0u);
  setup_.NoOfSamples = 2;
  manager.ApplySetup(setup_, trace);
  EXPECT_EQ(trace.Samples, (std::vector<double>{1, 2}));
  setup_.NoOfSamples = 2000000000;  // far above MaxSamplesPerTrace (1000 here)
  manager.ApplySetup(setup_, trace);
  EXPECT_EQ(trace.GetSampleCount(), 1000u);
  // A negative count must end at 0; turned into an unsigned size first, it would become a huge
  // number and be held at the maximum instead.
  setup_.NoOfSamples = -5;
  manager.ApplySetup(setup_, trace);
  EXPECT_EQ(trace.GetSampleCount(), 0u);
}

TEST_F(RecordManagerTest, DescalingFactorOfAnyChannelNumber) {
  // A trace map from the settings may hold any integer as channel: no calibration below 1 (and
  // no overflow forming the index of INT_MIN), the factor of the channel otherwise.
  SystemConfig::GetInstance()->SetChannelCalibration(0, 0.5);
  SystemConfig::GetInstance()->SetChannelCalibration(23, 0.75);
  // Channel n uses calibration index n - 1: 1 finds 0.5 at index 0 and 24 finds 0.75 at index 23.
  // Channel 25 has no calibration set here and INT_MAX lies far beyond, so both fall back to 1.
  const std::pair<int, double> cases[] = {
      {INT_MIN, 1.0}, {-1, 1.0}, {0, 1.0}, {1, 0.5}, {24, 0.75}, {25, 1.0}, {INT_MAX, 1.0}};
  SeismicRecordManager manager(nullptr);
  for (const auto& [channel, factor] : cases) {
    TraceArray owner;
    Trace trace(&owner, 1, 0);
    trace.MapItem.channel = channel;
    manager.ApplySetup(setup_, trace);
    EXPECT_EQ(trace.DescalingFactor, factor) << channel;
  }
}

// Only the sign counts: a polarity below zero becomes -1, and zero or above becomes 1, so an
// applied trace ends with exactly 1 or -1.
TEST_F(RecordManagerTest, PolarityIsNormalised) {
  const std::pair<int, int> cases[] = {{0, 1}, {5, 1}, {1, 1}, {-1, -1}, {-3, -1}};
  SeismicRecord record(&layout_, 5, false);
  for (unsigned j = 0; j < 5; ++j) layout_.TraceMap[j].polarity = cases[j].first;
  SeismicRecordManager(&record).Apply(setup_, layout_);
  for (unsigned j = 0; j < 5; ++j)
    EXPECT_EQ(record.Traces->Item(j)->MapItem.polarity, cases[j].second) << cases[j].first;
}

TEST_F(RecordManagerTest, TraceCountIsBoundedByTheChannels) {
  // A standard or common-offset record may take every channel; roll-along and optimum offset
  // only the geophone channels: 20 where the instrument answered so, else 24 - 2.
  struct Case {
    // Standard, roll-along and common offset keep a count that fits, so 12 stays 12, and cut a
    // larger one to the bound; standard and roll-along also fill up from 0. Optimum offset ignores
    // the count, so 3 becomes 22, and the unknown modes -1 and 9 give all 24 in the same way.
    int mode;
    int before;
    unsigned after;         // no instrument answered
    unsigned afterAnswer;   // the trigger board begins after channel 20
  };
  const Case cases[] = {
      {MEASURE_STANDARD, 12, 12, 12},       {MEASURE_STANDARD, 0, 24, 24},
      {MEASURE_STANDARD, 30, 24, 24},       {MEASURE_ROLL_ALONG, 6, 6, 6},
      {MEASURE_ROLL_ALONG, 40, 22, 20},     {MEASURE_ROLL_ALONG, 24, 22, 20},
      {MEASURE_ROLL_ALONG, 0, 22, 20},      {MEASURE_COMMON_OFFSET, 3, 3, 3},
      {MEASURE_COMMON_OFFSET, 30, 24, 24},  {MEASURE_OPTIMUM_OFFSET, 3, 22, 20},
      {MEASURE_OPTIMUM_OFFSET, 24, 22, 20}, {-1, 3, 24, 24},
      {9, 30, 24, 24},
  };
  // The answer 0 stands for no answer. With 20, only the roll-along and optimum-offset bounds
  // drop; the other modes may still use all 24 channels.
  for (int answer : {0, 20}) {
    SystemConfig::GetInstance()->SetGeophoneChannels(answer);
    for (const Case& c : cases) {
      layout_.MeasureMode = c.mode;
      SeismicRecord record(&layout_, c.before, false);
      SeismicRecordManager(&record).Apply(setup_, layout_);
      EXPECT_EQ(record.Traces->GetCount(), answer ? c.afterAnswer : c.after)
          << "mode " << c.mode << ", " << c.before << ", answer " << answer;
    }
  }
}

TEST_F(RecordManagerTest, OptimumOffsetWalksTheSourceAlongTheReceivers) {
  layout_.MeasureMode = MEASURE_OPTIMUM_OFFSET;
  // Receivers stand 2 apart, and the source moves on by the same distance for each trace, from -10
  // to 32 at the last. It so stays 10 before the receiver of the same index.
  for (unsigned j = 0; j < 24; ++j) layout_.Receivers[j] = Location(2.0 * j, 0, 0);
  layout_.SourceLocation = Location(-10, 0, 0);
  SeismicRecord record(&layout_, 1, false);
  SeismicRecordManager(&record).Apply(setup_, layout_);
  ASSERT_EQ(record.Traces->GetCount(), 22u);  // the geophone channels: 24 - 2 unanswered
  for (unsigned j = 0; j < 22; ++j) {
    const Trace& trace = *record.Traces->Item(j);
    EXPECT_EQ(trace.SourceLocation, Location(-10 + 2.0 * j, 0, 0)) << j;
    // Only the first trace starts out switched on and stacking; the other 21 are laid out but stay
    // off.
    EXPECT_EQ(trace.MapItem.stack, j == 0);
    EXPECT_EQ(trace.MapItem.on, j == 0);
    EXPECT_EQ(trace.Number, j + 1);
  }
}

TEST_F(RecordManagerTest, TracesBeyondTheTraceMapGetDefaults) {
  // Optimum offset after a roll-along shrank the map: 22 traces (the geophone channels, 24 - 2
  // unanswered), 5 map entries, 8 receivers.
  layout_.MeasureMode = MEASURE_OPTIMUM_OFFSET;
  layout_.TraceMap.resize(5);
  layout_.Receivers.resize(8, Location(1, 1, 1));
  SeismicRecord record(&layout_, 24, false);
  SeismicRecordManager(&record).Apply(setup_, layout_);
  ASSERT_EQ(record.Traces->GetCount(), 22u);
  EXPECT_EQ(Channels(record)[4], 5);
  for (unsigned j = 5; j < 22; ++j) {
    const Trace& trace = *record.Traces->Item(j);
    EXPECT_EQ(trace.MapItem.channel, -1) << j;
    EXPECT_EQ(trace.MapItem.polarity, 1) << j;
    EXPECT_FALSE(trace.MapItem.on) << j;
    // Map entries and receivers run out separately: traces 6 to 8 have a receiver but no entry,
    // and from trace 9 the location falls back to the origin.
    if (j >= 8) {
      EXPECT_EQ(trace.ReceiverLocation, Location(0, 0, 0)) << j;
    }
  }
  // Roll-along record with more traces than entries: default items, stack and on set.
  SetGlobal();
  // Stored before the record is built, because a new record takes its trace map from these
  // settings. Traces 1 and 12 thus start with channel 3 and both flags off, and Apply has to
  // overwrite them, the first from its map entry and the other with the defaults.
  SetGlobalValue("/TraceMap", "Trace-1", "3,1,0,0");
  SetGlobalValue("/TraceMap", "Trace-12", "3,1,0,0");
  layout_.MeasureMode = MEASURE_ROLL_ALONG;
  layout_.TraceMap[1] = TraceMapItem(2, 1, false, true);
  SeismicRecord rolled(&layout_, 12, false);
  SeismicRecordManager(&rolled).Apply(setup_, layout_);
  ASSERT_EQ(rolled.Traces->GetCount(), 12u);
  // Roll-along traces take part as their trace-map entries say, whatever an earlier record
  // left in "/TraceMap".
  EXPECT_TRUE(rolled.Traces->Item(0)->MapItem.on);
  EXPECT_TRUE(rolled.Traces->Item(0)->MapItem.stack);
  EXPECT_EQ(rolled.Traces->Item(0)->MapItem.channel, 1);
  EXPECT_FALSE(rolled.Traces->Item(1)->MapItem.stack);
  EXPECT_TRUE(rolled.Traces->Item(1)->MapItem.on);
  EXPECT_EQ(rolled.Traces->Item(11)->MapItem, TraceMapItem());
}

TEST_F(RecordManagerTest, CommonOffsetNumbersAfterTheTraceFilesAndKeepsLaterData) {
  layout_.MeasureMode = MEASURE_COMMON_OFFSET;
  // With two active traces, the first two that are not from a file are emptied and set to stack.
  // The later one keeps its data and has stack switched off.
  layout_.NrOfActiveTraces = 2;
  SeismicRecord record(&layout_, 4, true);
  // Numbering goes on after this count, so the first trace not from a file becomes 41. The value
  // is taken from this field and not found by counting: just one trace here is marked as from a
  // file.
  record.Traces->TraceFileCount = 40;
  // Trace 2 comes from a trace file: never changed, not counted.
  Trace* fromFile = record.Traces->Item(1);
  fromFile->FromFile = true;
  fromFile->Number = 17;
  fromFile->Samples.assign(1000, 3.0);
  fromFile->StackCount = 1;
  fromFile->MapItem = TraceMapItem(17, 1, false, true);
  for (unsigned p : {0u, 2u, 3u}) {
    record.Traces->Item(p)->Samples.assign(1000, 5.0);
    record.Traces->Item(p)->StackCount = 2;
  }
  SeismicRecordManager(&record).Apply(setup_, layout_);

  ASSERT_EQ(record.Traces->GetCount(), 4u);
  const Trace& first = *record.Traces->Item(0);
  const Trace& second = *record.Traces->Item(2);
  const Trace& third = *record.Traces->Item(3);
  EXPECT_EQ(first.Number, 41u);
  EXPECT_EQ(second.Number, 42u);
  EXPECT_EQ(third.Number, 43u);
  for (const Trace* trace : {&first, &second}) {
    EXPECT_EQ(trace->GetMaxAbs(), 0.0);
    EXPECT_TRUE(trace->MapItem.stack);
    EXPECT_TRUE(trace->MapItem.on);
  }
  EXPECT_EQ(third.GetMaxAbs(), 5.0);
  EXPECT_FALSE(third.MapItem.stack);
  EXPECT_TRUE(third.MapItem.on);
  for (const Trace* trace : {&first, &second, &third}) EXPECT_EQ(trace->StackCount, 0u);
  EXPECT_EQ(first.MapItem.channel, 1);   // map entry 0
  EXPECT_EQ(second.MapItem.channel, 2);  // map entry 1: the file trace does not count
  EXPECT_EQ(fromFile->Number, 17u);
  EXPECT_EQ(fromFile->GetMaxAbs(), 3.0);
  EXPECT_EQ(fromFile->StackCount, 1u);
  // Still 1000 and not the set-up's 500: a file trace is left out of the resizing as well.
  EXPECT_EQ(fromFile->GetSampleCount(), 1000u);
}

TEST_F(RecordManagerTest, RollAlongMovesTheTraceMapOrRefuses) {
  struct Case {
    const char* what;
    int firstChannel;
    int step;
    bool reverse;
    bool taken;
  };
  // With no answer from the instrument, channels 1 to 24 may be used, 26 less 2. The move is
  // refused as a whole if one entry would leave that range: 12 to 23 may become 13 to 24, but a
  // window starting at 1 may not go back to 0.
  SystemConfig::GetInstance()->NumberOfChannels = 26;
  const Case cases[] = {
      {"channels 1 to 12 step 1", 1, 1, false, true},
      {"channels 13 to 24 step 1", 13, 1, false, false},  // 25 > 26 - 2
      {"channels 12 to 23 step 1", 12, 1, false, true},
      {"reverse from channel 1", 1, 1, true, false},
      {"reverse from channel 2", 2, 1, true, true},
      {"step 0 stays in range", 5, 0, false, true},
  };
  for (const Case& c : cases) {
    CableLayout layout(26);
    layout.MeasureMode = MEASURE_ROLL_ALONG;
    layout.NrOfActiveTraces = 12;
    for (int j = 0; j < 12; ++j) layout.TraceMap[j] = TraceMapItem(c.firstChannel + j, 1, true, true);
    // An odd polarity tells the two outcomes apart: a move that is taken normalises it to -1 in
    // the layout itself, a refused one leaves -7 as it was.
    layout.TraceMap[3].polarity = -7;
    layout.RollAlongStep = c.step;
    layout.RollAlongReverse = c.reverse;
    layout.RollAlongFirst = 1;
    layout.RollAlongLast = 12;
    SeismicRecord record(&layout, 12, false);
    SeismicRecordManager manager(&record);
    EXPECT_EQ(manager.RollAlong(setup_, layout), c.taken) << c.what;
    ASSERT_EQ(layout.TraceMap.size(), 12u) << c.what;
    const int moved = c.taken ? (c.reverse ? -c.step : c.step) : 0;
    for (int j = 0; j < 12; ++j)
      EXPECT_EQ(layout.TraceMap[j].channel, c.firstChannel + j + moved) << c.what << " " << j;
    EXPECT_EQ(layout.RollAlongFirst, 1 + moved) << c.what;
    EXPECT_EQ(layout.RollAlongLast, 12 + moved) << c.what;
    EXPECT_EQ(layout.TraceMap[3].polarity, c.taken ? -1 : -7) << c.what;
    if (c.taken) {
      EXPECT_EQ(Channels(record)[0], c.firstChannel + moved) << c.what;
    }
  }
}

TEST_F(RecordManagerTest, RollAlongStaysBeforeTheTriggerBoardsChannels) {
  // The kit's 28 channels: 24 geophone channels, the trigger board's four from 25. A 24-trace
  // window can never roll; a 12-trace window rolls up to channel 24, also in reverse, and the
  // instrument's answer rules over NumberOfChannels - 2 (26).
  SystemConfig* system = SystemConfig::GetInstance();
  system->NumberOfChannels = 28;
  struct Case {
    const char* what;
    int answer;  // the trigger board's first channel counted from 0; 0 none
    int traces, first, step;
    bool taken;
  };
  // The highest channel after the step decides: 20 + 4 is 24 and fits, 21 + 4 is 25 and does not.
  // Without an answer the bound is 26, so a window ending at 25 may still move by 1, while one
  // ending at 26 may not.
  const Case cases[] = {
      {"24 traces on 24 geophones", 24, 24, 1, 1, false},
      {"12 traces ending at 24", 24, 12, 13, 1, false},
      {"12 traces ending at 23", 24, 12, 12, 1, true},
      {"12 traces ending at 20, step 4", 24, 12, 9, 4, true},
      {"12 traces ending at 21, step 4", 24, 12, 10, 4, false},
      {"no answer: up to 26", 0, 12, 14, 1, true},
      {"no answer: not beyond 26", 0, 12, 15, 1, false},
      {"an answer beyond the channels is not taken", 40, 12, 14, 1, true},
  };
  for (const Case& c : cases) {
    // Back to no answer first: the 40 is not taken, so an answer from an earlier case would
    // otherwise stay in force.
    system->SetGeophoneChannels(0);
    system->SetGeophoneChannels(c.answer);
    CableLayout layout(28);
    layout.MeasureMode = MEASURE_ROLL_ALONG;
    layout.NrOfActiveTraces = static_cast<uint16_t>(c.traces);
    for (int j = 0; j < c.traces; ++j) layout.TraceMap[j] = TraceMapItem(c.first + j, 1, true, true);
    layout.RollAlongStep = c.step;
    SeismicRecord record(&layout, c.traces, false);
    EXPECT_EQ(SeismicRecordManager(&record).RollAlong(setup_, layout), c.taken) << c.what;
    EXPECT_EQ(layout.TraceMap.front().channel, c.first + (c.taken ? c.step : 0)) << c.what;
    const int highest = c.answer == 24 ? 24 : 26;
    for (const TraceMapItem& item : layout.TraceMap) EXPECT_LE(item.channel, highest) << c.what;
    for (int channel : Channels(record)) EXPECT_LE(channel, highest) << c.what;
  }
}

TEST_F(RecordManagerTest, RollAlongBringsTheMapToTheActiveTraceCount) {
  SystemConfig::GetInstance()->NumberOfChannels = 24;
  CableLayout layout(24);
  for (int j = 0; j < 24; ++j) layout.TraceMap[j].channel = 13 + j % 12;  // 24 + 1 refuses
  layout.NrOfActiveTraces = 12;
  SeismicRecord record(&layout, 12, false);
  // Refusing does not undo the sizing: the map has been brought to the active count and stays that
  // way.
  EXPECT_FALSE(SeismicRecordManager(&record).RollAlong(setup_, layout));
  EXPECT_EQ(layout.TraceMap.size(), 12u);

  // Missing entries come with the defaults (channel -1), which no step can take.
  layout.NrOfActiveTraces = 14;
  EXPECT_FALSE(SeismicRecordManager(&record).RollAlong(setup_, layout));
  ASSERT_EQ(layout.TraceMap.size(), 14u);
  EXPECT_EQ(layout.TraceMap[13], TraceMapItem());
}

TEST_F(RecordManagerTest, RollAlongWindowIsKeptIn16Bits) {
  SystemConfig::GetInstance()->NumberOfChannels = 24;
  CableLayout layout(24);
  layout.NrOfActiveTraces = 2;
  layout.RollAlongStep = 65537;  // 1 in 16 bits
  layout.RollAlongFirst = 32767;
  layout.RollAlongLast = 5;
  SeismicRecord record(&layout, 2, false);
  // The step counts as a 16-bit value in the channel check too: 65537 taken whole would carry
  // channel 1 far out of range and be refused, but as 1 it gives channel 2. The window start wraps
  // from 32767 to -32768, and the move is still taken.
  EXPECT_TRUE(SeismicRecordManager(&record).RollAlong(setup_, layout));
  EXPECT_EQ(layout.TraceMap[0].channel, 2);
  EXPECT_EQ(layout.RollAlongFirst, -32768);
  EXPECT_EQ(layout.RollAlongLast, 6);
}

}  // namespace
