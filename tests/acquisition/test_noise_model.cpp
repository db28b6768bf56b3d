// The noise monitor's model without a window: the keys on the graph limits and the threshold,
// the level's falls and floor, the alert and the held peaks on a clock the test turns, the bars
// of a spread, the range brought into the keys' limits, and the sampling start against the fake
// driver.
#include <gtest/gtest.h>
#include <wx/defs.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <cmath>
#include <string>
#include <vector>

#include "FakeKestrane.h"
#include "acquisition/AcquisitionController.h"
#include "acquisition/AcquisitionEvents.h"
#include "acquisition/NoiseMonitorModel.h"
#include "records/CableLayout.h"
#include "records/SystemConfig.h"
#include "records/TraceArray.h"

using Strings = std::vector<std::string>;

namespace {

constexpr int kFull = 8388607;

// A model over `traces` with its own four values and a clock the test sets.
struct Monitor {
  explicit Monitor(const TraceArray* traces = nullptr, const CableLayout* layout = nullptr, bool owns = true)
      : model(traces, layout, &graphMin, &graphMax, &peakHold, &threshold, owns, [this] { return now; }) {}
  int graphMin = -120;
  int graphMax = 0;
  int peakHold = 2;
  int threshold = -40;
  int64_t now = 0;
  NoiseMonitorModel model;
};

// Every bar reads `value` at the time `ms`.
bool MeasureAt(Monitor& m, int64_t ms, int value) {
  m.now = ms;
  return m.model.Measure([value](int, int* v) {
    *v = value;
    return true;
  });
}

// A sample `db` below full scale.
int Below(double db) { return static_cast<int>(std::lround(kFull * std::pow(10.0, -db / 20.0))); }

std::unique_ptr<TraceArray> Traces(unsigned count) {
  auto traces = std::make_unique<TraceArray>();
  traces->Resize(count, 10);
  return traces;
}

}  // namespace

TEST(NoiseModel, KeysMoveTheGraphLimitsAndTheThresholdWithinTheirRanges) {
  enum Kind { kDown, kChar };
  struct Case {
    const char* name;
    Kind kind;
    int key, mods;
    int min, max, threshold;                  // before
    int wantMin, wantMax, wantThreshold;      // after
    int event = 0;
    bool skip = false;
    bool limits = false;
  };
  const int C = wxMOD_CONTROL, S = wxMOD_SHIFT;
  const Case cases[] = {
      {"Ctrl+ graph max up", kDown, '+', C, -120, -10, -40, -120, 0, -40, 0, false, true},
      {"Ctrl+ at 0 stays", kDown, WXK_NUMPAD_ADD, C, -120, 0, -40, -120, 0, -40, 0, false, true},
      {"Ctrl- graph max down", kDown, '-', C, -140, -120, -40, -140, -130, -40, 0, false, true},
      {"Ctrl- at the lowest stays", kDown, WXK_NUMPAD_SUBTRACT, C, -140, -130, -40, -140, -130, -40, 0, false, true},
      {"Ctrl+Enter keeps 10 dB over min", kDown, WXK_RETURN, C, -100, -90, -40, -100, -90, -40, 0, false, true},
      {"key-down without Ctrl goes on", kDown, '-', 0, -100, -90, -40, -100, -90, -40, 0, true, false},
      {"other Ctrl key-down goes on", kDown, 'A', C, -100, -90, -40, -100, -90, -40, 0, true, false},
      {"Shift- graph min down", kChar, '-', S, -100, -20, -40, -110, -20, -40, 0, false, true},
      {"Shift- at -140 stays", kChar, WXK_NUMPAD_SUBTRACT, S, -140, -20, -40, -140, -20, -40, 0, false, true},
      {"Shift+ keeps 10 dB under max", kChar, '+', S, -20, -10, -40, -20, -10, -40, 0, false, true},
      {"Shift+ graph min up", kChar, WXK_NUMPAD_ADD, S, -100, -20, -40, -90, -20, -40, 0, false, true},
      {"a limit between tens is cut toward zero", kChar, '-', S, -95, -20, -40, -100, -20, -40, 0, false, true},
      {"+ raises a threshold far below", kChar, '+', 0, -100, 0, -300, -100, 0, -240, 0, false, false},
      {"+ threshold up", kChar, '+', 0, -100, 0, -40, -100, 0, -39, 0, false, false},
      {"+ at 0 stays", kChar, '+', 0, -100, 0, 0, -100, 0, 0, 0, false, false},
      {"- threshold down", kChar, '-', 0, -100, 0, -239, -100, 0, -240, 0, false, false},
      {"- at the lowest stays", kChar, '-', 0, -100, 0, -240, -100, 0, -240, 0, false, false},
      {"- lowers a threshold far below to the lowest", kChar, '-', 0, -100, 0, -300, -100, 0, -240, 0, false, false},
      {"- stops at the lowest of a raised graph", kChar, '-', 0, -60, 0, -200, -60, 0, -200, 0, false, false},
      {"Shift+F3 save as", kChar, WXK_F3, S, -120, 0, -40, -120, 0, -40, EVENT_SAVE_AS},
      {"Ctrl+F2 force trig goes on", kChar, WXK_F2, C, -120, 0, -40, -120, 0, -40, EVENT_FORCE_TRIG, true},
      {"Ctrl+F3 save without asking", kChar, WXK_F3, C, -120, 0, -40, -120, 0, -40, EVENT_FORCE_SAVE},
      {"F3 save", kChar, WXK_F3, 0, -120, 0, -40, -120, 0, -40, EVENT_SAVE},
      {"Esc cancel", kChar, WXK_ESCAPE, 0, -120, 0, -40, -120, 0, -40, EVENT_CANCEL},
      {"other key goes on", kChar, 'x', 0, -120, 0, -40, -120, 0, -40, 0, true},
      {"other Shift key goes on", kChar, 'X', S, -120, 0, -40, -120, 0, -40, 0, true},
      {"other Ctrl key goes on", kChar, '+', C, -120, 0, -40, -120, 0, -40, 0, true},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    Monitor m;
    m.graphMin = tc.min;
    m.graphMax = tc.max;
    m.threshold = tc.threshold;
    NoiseMonitorModel model(nullptr, nullptr, &m.graphMin, &m.graphMax, &m.peakHold, &m.threshold, true);
    const auto result = tc.kind == kDown ? model.KeyDown(tc.key, tc.mods) : model.Char(tc.key, tc.mods);
    EXPECT_EQ(m.graphMin, tc.wantMin);
    EXPECT_EQ(m.graphMax, tc.wantMax);
    EXPECT_EQ(m.threshold, tc.wantThreshold);
    EXPECT_EQ(result.event, tc.event);
    EXPECT_EQ(result.skip, tc.skip);
    EXPECT_EQ(result.limitsChanged, tc.limits);
    EXPECT_EQ(result.endDialog, tc.key == WXK_ESCAPE);
  }
}

TEST(NoiseModel, SpacePulsesTheRelayForTenTicksOnlyWhenTheMonitorStartedSampling) {
  for (const bool owns : {true, false}) {
    Monitor m(nullptr, nullptr, owns);
    const auto result = m.model.Char(WXK_SPACE, 0);
    EXPECT_FALSE(result.skip);
    EXPECT_EQ(result.relayOn, owns);
    std::vector<bool> released;
    for (int tick = 0; tick < 12; ++tick) released.push_back(m.model.TickRelay());
    std::vector<bool> expected(12, false);
    if (owns) expected[9] = true;
    EXPECT_EQ(released, expected) << owns;
  }
}

TEST(NoiseModel, LevelsRiseAtOnceFallSlowlyAndStopAtTheFloor) {
  EXPECT_NEAR(NoiseMonitorModel::Floor(), -138.47, 0.01);
  // A silent channel: at the floor at once from the start level, and there it stays.
  EXPECT_DOUBLE_EQ(NoiseMonitorModel::NextLevel(NoiseMonitorModel::kStartLevel, 0), NoiseMonitorModel::Floor());
  // From full scale, silence falls 2 dB a measurement.
  double level = NoiseMonitorModel::NextLevel(NoiseMonitorModel::kStartLevel, kFull);
  EXPECT_DOUBLE_EQ(level, 0.0);
  for (int i = 1; i <= 69; ++i) {
    level = NoiseMonitorModel::NextLevel(level, 0);
    ASSERT_DOUBLE_EQ(level, std::max(-2.0 * i, NoiseMonitorModel::Floor())) << i;
  }
  EXPECT_DOUBLE_EQ(NoiseMonitorModel::NextLevel(level, 0), NoiseMonitorModel::Floor());
  // Readings 20 dB below full scale after a full-scale one: 4 dB a measurement above -80 dB,
  // until the readings are caught up.
  std::vector<double> levels;
  level = 0.0;
  for (int i = 0; i < 6; ++i) levels.push_back(level = NoiseMonitorModel::NextLevel(level, Below(20)));
  for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(levels[static_cast<size_t>(i)], -4.0 * (i + 1)) << i;
  EXPECT_NEAR(levels[4], -20.0, 1e-4);
  EXPECT_NEAR(levels[5], -20.0, 1e-4);
  // Below -80 dB the fall is 1.5 dB; the sign of a reading does not matter.
  EXPECT_DOUBLE_EQ(NoiseMonitorModel::NextLevel(-90.0, -Below(120)), -91.5);
  // The most negative reading is 2^31 counts: above full scale, and no overflow.
  EXPECT_NEAR(NoiseMonitorModel::NextLevel(-150.0, INT32_MIN), 20.0 * std::log10(2147483648.0 / kFull), 1e-9);
}

TEST(NoiseModel, AMeasurementOfSilenceOrFullScaleShowsAtOnce) {
  auto traces = Traces(4);
  Monitor m(traces.get());
  MeasureAt(m, 0, 0);
  EXPECT_DOUBLE_EQ(m.model.Level(0), NoiseMonitorModel::Floor());
  MeasureAt(m, 50, -kFull);
  EXPECT_DOUBLE_EQ(m.model.Level(3), 0.0);
  MeasureAt(m, 100, Below(20));
  EXPECT_DOUBLE_EQ(m.model.Level(3), -4.0);
}

TEST(NoiseModel, TheAlertEndsOneSecondAfterTheLastExceedance) {
  auto traces = Traces(2);
  Monitor m(traces.get());
  m.threshold = -2;
  EXPECT_TRUE(MeasureAt(m, 0, kFull));   // 0 dB
  EXPECT_TRUE(m.model.Alert());
  EXPECT_FALSE(MeasureAt(m, 50, 0));     // -2 dB: not above
  EXPECT_TRUE(m.model.Alert());
  m.now = 999;
  EXPECT_TRUE(m.model.ExpireAlert());
  m.now = 1000;
  EXPECT_FALSE(m.model.ExpireAlert());
  // A new exceedance starts it again; the window's alert timer may end it too.
  EXPECT_TRUE(MeasureAt(m, 1100, kFull));
  m.model.EndAlert();
  EXPECT_FALSE(m.model.Alert());
}

TEST(NoiseModel, APeakIsHeldForThePeakHoldTimeThenTheMarkerFollowsTheLaterLevels) {
  auto traces = Traces(1);
  Monitor m(traces.get());
  m.peakHold = 2;
  int64_t t = 0;
  MeasureAt(m, t, Below(20));  // the peak: -20 dB at t = 0
  EXPECT_NEAR(m.model.HeldPeak(0).value, -20.0, 1e-3);
  // Quieter readings: the level falls to -60 dB; the marker stays until the hold time is over.
  for (t = 50; t <= 2000; t += 50) MeasureAt(m, t, Below(60));
  EXPECT_NEAR(m.model.Level(0), -60.0, 1e-3);
  EXPECT_NEAR(m.model.HeldPeak(0).value, -20.0, 1e-3);
  for (; t <= 2100; t += 50) MeasureAt(m, t, Below(60));
  EXPECT_NEAR(m.model.HeldPeak(0).value, -60.0, 1e-3);
  // A new peak is marked at once and held its own two seconds.
  MeasureAt(m, 3000, Below(30));
  EXPECT_NEAR(m.model.HeldPeak(0).value, -30.0, 1e-3);
  EXPECT_EQ(m.model.HeldPeak(0).time, 3000);
  for (t = 3050; t <= 5000; t += 50) MeasureAt(m, t, Below(60));
  EXPECT_NEAR(m.model.HeldPeak(0).value, -30.0, 1e-3);
  for (; t <= 5100; t += 50) MeasureAt(m, t, Below(60));
  EXPECT_NEAR(m.model.HeldPeak(0).value, -60.0, 1e-3);
}

TEST(NoiseModel, SamplingHasStoppedOnlyAfterTwoSecondsSeenOffWithoutABreak) {
  // Looks at the sampling state: (time in ms, sampling, stopped).
  struct Look {
    int64_t ms;
    bool sampling;
    bool stopped;
  };
  const Look looks[] = {
      {0, true, false},
      // 1 -> 0 -> 1 while a set-up is taken: no failure.
      {50, false, false}, {100, false, false}, {1900, false, false}, {1950, true, false},
      // Off again: the two seconds count from the first look that saw it off.
      {2000, false, false}, {3999, false, false}, {4000, false, true}, {4050, false, true},
      // Sampling back on (started again): running.
      {4100, true, false}, {6200, false, false}, {8199, false, false}, {8250, false, true},
  };
  Monitor m;
  for (const Look& look : looks) {
    m.now = look.ms;
    EXPECT_EQ(m.model.SamplingStopped(look.sampling), look.stopped) << "at " << look.ms << " ms";
  }
}

TEST(NoiseModel, TheBarsFollowTheSpread) {
  // Standard spread: one bar per trace, each on its trace's channel.
  auto standard = Traces(24);
  for (unsigned i = 0; i < 24; ++i) standard->Item(i)->MapItem.channel = 24 - static_cast<int>(i);
  CableLayout layout(24);
  Monitor spread(standard.get(), &layout);
  ASSERT_EQ(spread.model.Bars(), 24u);
  EXPECT_EQ(spread.model.BarChannels()[0], 23);
  EXPECT_EQ(spread.model.BarChannels()[23], 0);

  // Common offset: 12 active traces among 48 give 12 bars, bar b on the b-th active trace.
  auto project = Traces(48);
  CableLayout offset(48);
  offset.MeasureMode = MEASURE_COMMON_OFFSET;
  offset.NrOfActiveTraces = 12;
  std::vector<int> expected;
  for (unsigned i = 0; i < 48; ++i) {
    Trace& t = *project->Item(i);
    t.MapItem.stack = i >= 20 && i < 32;
    t.MapItem.channel = static_cast<int>(i) + 5;
    if (t.MapItem.stack) expected.push_back(static_cast<int>(i) + 4);
  }
  Monitor active(project.get(), &offset);
  EXPECT_EQ(active.model.Bars(), 12u);
  EXPECT_EQ(active.model.BarChannels(), expected);
  // Fewer active traces than bars: the bars past the last repeat its reading.
  for (unsigned i = 26; i < 32; ++i) project->Item(i)->MapItem.stack = false;
  std::vector<int> reads;
  MeasureAt(active, 0, 0);
  active.model.Measure([&reads](int channel, int* v) {
    reads.push_back(channel);
    *v = channel == 29 ? kFull : 0;  // the last active trace (index 25) is on channel 30
    return true;
  });
  EXPECT_EQ(reads.size(), 6u);
  for (unsigned b = 5; b < 12; ++b) EXPECT_DOUBLE_EQ(active.model.Level(b), 0.0) << b;

  // No acquisition yet, so no traces: a bar for each of the layout's active traces, on its
  // trace-map channel (one beyond the map on the channel of its own number), and each bar
  // measures its channel: a loud one is an alert, not "Ok" over nothing.
  CableLayout next(24);
  next.NrOfActiveTraces = 6;
  next.TraceMap.resize(5);
  for (unsigned j = 0; j < 5; ++j) next.TraceMap[j].channel = 10 + static_cast<int>(j);
  next.TraceMap[2].channel = 0;  // no channel of its own
  Monitor waiting(nullptr, &next);
  ASSERT_EQ(waiting.model.Bars(), 6u);
  EXPECT_EQ(waiting.model.BarChannels(), (std::vector<int>{9, 10, 2, 12, 13, 5}));
  const bool above = waiting.model.Measure([](int channel, int* v) {
    *v = channel == 12 ? 300000 : 0;
    return true;
  });
  EXPECT_TRUE(above);
  EXPECT_TRUE(waiting.model.Alert());
  EXPECT_NEAR(waiting.model.Level(3), 20 * std::log10(300000.0 / kFull), 1e-9);
  EXPECT_DOUBLE_EQ(waiting.model.Level(0), NoiseMonitorModel::Floor());
  // Neither traces nor a layout, or a record without traces: no bars.
  EXPECT_EQ(NoiseMonitorModel::BarCount(nullptr, nullptr), 0u);
  TraceArray none;
  EXPECT_EQ(NoiseMonitorModel::BarCount(&none, &layout), 0u);
}

TEST(NoiseModel, TheGraphRangeIsBroughtIntoTheKeysLimitsAndWrittenBack) {
  struct Case {
    int min, max, wantMin, wantMax;
  };
  const Case cases[] = {{-120, 0, -120, 0},  {-200, 50, -140, 0},   {-5, -5, -10, 0},
                        {-60, -60, -60, -50}, {-60, -90, -60, -50}, {-100, -95, -100, -90},
                        {-100, -85, -100, -85}};
  for (const Case& tc : cases) {
    Monitor m;
    m.graphMin = tc.min;
    m.graphMax = tc.max;
    NoiseMonitorModel model(nullptr, nullptr, &m.graphMin, &m.graphMax, &m.peakHold, &m.threshold, false);
    EXPECT_EQ(m.graphMin, tc.wantMin) << tc.min << " " << tc.max;
    EXPECT_EQ(m.graphMax, tc.wantMax) << tc.min << " " << tc.max;
    const NoiseGraphGeometry g = NoiseGraphGeometry::ForWindow(240, 1, m.graphMin, m.graphMax);
    EXPECT_GT(g.Scale(), 0.0);
  }
  // The scale: labels at both ends and every 30 dB more than 10 dB above the minimum.
  const NoiseGraphGeometry g = NoiseGraphGeometry::ForWindow(240, 24, -120, 0);
  EXPECT_EQ(g.width, 190);
  std::vector<int> labelled;
  for (const NoiseScaleTick& tick : NoiseMonitorModel::ScaleTicks(g)) {
    if (tick.labelled) labelled.push_back(tick.db);
  }
  EXPECT_EQ(labelled, (std::vector<int>{-120, -90, -60, -30, 0}));
  EXPECT_EQ(g.XOf(-40), static_cast<int>(80 * 190.0 / 120) + 18);
}

TEST(NoiseModel, TheSamplingStartStopsAtTheFirstFailingStep) {
  struct Case {
    const char* name;
    std::function<void(fake_kestrane::Script&)> script;
    StatusCode code;
    std::string text;
    Strings calls;
  };
  const Strings sampling = {"setInputProperties(1, 0, 0)", "setupSampleAcquisition(20, 512, 0)"};
  const Case cases[] = {
      {"no driver", [](auto& s) { s.openSucceeds = false; }, ERR_NO_DRIVER, "No Kestrane driver detected!", {}},
      {"sampling set-up refused", [](auto& s) { s.setupAccepted = false; }, ERR_SAMPLING_SETUP,
       "Sampling initialization failed!", sampling},
      {"sampling runs", [](auto&) {}, STATUS_OK, "", {}},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    fake_kestrane::Reset();
    fake_kestrane::Configure(tc.script);
    AcquisitionController::DestroyInstanceForTests();
    AcquisitionController* controller = AcquisitionController::GetInstance();
    fake_kestrane::ClearCalls();
    const NoiseSamplingFailure failure = StartNoiseSampling(*controller);
    EXPECT_EQ(failure.code, tc.code);
    EXPECT_EQ(failure.text ? std::string(failure.text) : std::string(), tc.text);
    const bool runs = tc.code == STATUS_OK;
    EXPECT_EQ(fake_kestrane::CallsNamed("setSamplingState"), runs ? Strings{"setSamplingState(1)"} : Strings{});
    EXPECT_EQ(controller->GetSamplingState(), runs);
    if (!tc.calls.empty()) {
      std::vector<std::string> made = fake_kestrane::CallsNamed("setInputProperties");
      const auto setup = fake_kestrane::CallsNamed("setupSampleAcquisition");
      made.insert(made.end(), setup.begin(), setup.end());
      EXPECT_EQ(made, tc.calls);
    }
  }
  AcquisitionController::DestroyInstanceForTests();
}
