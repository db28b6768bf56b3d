// The system monitor's tick without a window: the smoothed internal battery, the shared
// low-battery alarm, the shutdown countdown, the GPS field, the board poll and warning letters,
// the record and survey fields, and the readings asked for in their order.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/KestraneConstants.h"
#include "display/NamedColours.h"
#include "display/SystemMonitor.h"
#include "support/GermanLocale.h"

namespace {

const RgbColour kRed = NamedColours::kRed;
const RgbColour kGrey = NamedColours::kLightGrey;

// A scripted instrument that logs the readings asked for.
struct Instrument : MonitorReadings {
  bool gps = false;
  bool gpsAnswers = true;
  int fix = 0;
  int inUse = 0;
  std::vector<double> snr;  // the entries the driver fills
  struct Board {
    int flags;
    int badChannels;
  };
  std::vector<Board> boards;
  double aux = 99.9;
  bool charging = false;
  double battery = 99.9;
  bool auxPower = true;
  std::vector<std::string> calls;

  bool IsGPSAvailable() override {
    calls.push_back("gps");
    return gps;
  }
  bool GetGPSQuality(int* f, int* used) override {
    calls.push_back("quality");
    *f = fix;
    *used = inUse;
    return gpsAnswers;
  }
  bool GetGPSSNR(double* values, int count) override {
    calls.push_back("snr" + std::to_string(count));
    for (size_t i = 0; i < snr.size() && i < size_t(count); ++i) values[i] = snr[i];
    return true;
  }
  int GetBoardCount() override {
    calls.push_back("boards");
    return int(boards.size());
  }
  int GetBoardStatus(int board, int* bad) override {
    calls.push_back("board" + std::to_string(board));
    *bad = boards[size_t(board)].badChannels;
    return boards[size_t(board)].flags;
  }
  double GetAuxiliaryBatteryVoltage() override {
    calls.push_back("aux");
    return aux;
  }
  bool IsCharging() override {
    calls.push_back("charging");
    return charging;
  }
  double GetBatteryVoltage() override {
    calls.push_back("battery");
    return battery;
  }
  bool IsAuxPower() override {
    calls.push_back("auxPower");
    return auxPower;
  }
  bool AreBoardsOnline() override {
    calls.push_back("online");
    return online;
  }
  bool HoldsArm() override {
    calls.push_back("holdsArm");
    return holdsArm;
  }
  bool online = true;
  bool holdsArm = true;
};

// A main window's worth of monitor: its two voltage fields start at 0.0.
struct Monitor {
  MonitorTick Tick() { return monitor.Tick(instrument, windows, aux, battery); }

  SystemMonitor monitor;
  Instrument instrument;
  MonitorWindows windows;
  double aux = 0.0;
  double battery = 0.0;
};

std::string Text(const MonitorTick& tick, int field) {
  const auto text = tick.TextOf(field);
  return text ? text->utf8_string() : "(not written)";
}

}  // namespace

TEST(SystemMonitor, InternalBatteryIsSmoothedByHalfAVoltATick) {
  Monitor m;
  struct Step {
    double reading;
    double shown;  // the main window's batteryVoltage afterwards
    const char* text;
  };
  // The first reading is taken as it is; after a tick without a reading (13.0) the shown value
  // moves by at most 0.5 V a tick, down and up.
  const Step steps[] = {
      {12.0, 12.0, "Int: 12.00V"}, {12.7, 12.5, "Int: 12.50V"}, {1.49, 13.0, "Int: N/A"},
      {9.5, 12.5, "Int: 12.50V"},  {9.5, 12.0, "Int: 12.00V"},  {9.5, 11.5, "Int: 11.50V"},
      {9.5, 11.0, "Int: 11.00V"},  {9.5, 10.5, "Int: 10.50V"},  {9.5, 10.0, "Int: 10.00V"},
      {10.3, 10.3, "Int: 10.30V"},
  };
  for (const Step& s : steps) {
    m.instrument.battery = s.reading;
    const MonitorTick tick = m.Tick();
    EXPECT_DOUBLE_EQ(m.battery, s.shown) << s.reading;
    EXPECT_EQ(Text(tick, 4), s.text) << s.reading;
  }
  // Without a reading no colour is set; with one the field is grey.
  m.instrument.battery = 0.0;
  EXPECT_FALSE(m.Tick().BackgroundOf(4));
  m.instrument.battery = 12.0;
  EXPECT_EQ(m.Tick().BackgroundOf(4), kGrey);

  // Falling from 13.0 towards 9.5 V, below the alarm.
  Monitor fall;
  fall.instrument.battery = 0.0;
  fall.Tick();
  fall.instrument.battery = 9.5;
  std::vector<double> shown;
  for (int i = 0; i < 8; ++i) {
    fall.Tick();
    shown.push_back(fall.battery);
  }
  EXPECT_EQ(shown, (std::vector<double>{12.5, 12.0, 11.5, 11.0, 10.5, 10.0, 9.5, 9.5}));

  // Where a reading begins and ends: 1.5 V is one (and low), 1.49 V and 99.89 V are none.
  for (const Step& s : {Step{1.49, 13.0, "Int: N/A"}, Step{1.5, 1.5, "Int: LOW!"},
                        Step{99.88, 99.88, "Int: 99.88V"}, Step{99.89, 13.0, "Int: N/A"}}) {
    Monitor first;
    first.instrument.battery = s.reading;
    EXPECT_EQ(Text(first.Tick(), 4), s.text) << s.reading;
    EXPECT_DOUBLE_EQ(first.battery, s.shown) << s.reading;
  }
}

TEST(SystemMonitor, AlarmLatchesBelowTenVoltsAndClearsAboveTenPointTwoOnceTheBeepsAreSpent) {
  Monitor m;
  m.instrument.battery = 0.0;  // no internal reading: only the auxiliary battery counts
  struct Step {
    double aux;
    const char* text;
    RgbColour background;
    int beeps;
    bool latched;
  };
  const Step steps[] = {
      {10.0, "Aux: 10.00V", kGrey, 0, false},  // exactly 10.0 is no alarm
      {9.99, "Aux: LOW!", kRed, 1, true},
      {10.21, "", kGrey, 1, true},  // blinking; the beeps are not spent
      {10.21, "Aux: LOW!", kRed, 1, true},
      {10.2, "", kGrey, 0, true},         // spent, but 10.2 is not above 10.2
      {10.21, "Aux: LOW!", kRed, 0, false},  // clears after showing this tick's text
      {10.21, "Aux: 10.21V", kGrey, 0, false},
      {99.89, " ", kGrey, 0, false},  // no reading
  };
  for (const Step& s : steps) {
    m.instrument.aux = s.aux;
    const MonitorTick tick = m.Tick();
    EXPECT_EQ(Text(tick, 3), s.text) << s.aux;
    EXPECT_EQ(tick.BackgroundOf(3), s.background) << s.aux;
    EXPECT_EQ(tick.beeps, s.beeps) << s.aux;
    EXPECT_EQ(m.monitor.lowBatteryLatch, s.latched) << s.aux;
  }
  EXPECT_DOUBLE_EQ(m.aux, 99.91);
  // No reading leaves the alarm as it is.
  m.instrument.aux = 9.0;
  m.Tick();
  ASSERT_TRUE(m.monitor.lowBatteryLatch);
  m.instrument.aux = 99.9;
  m.Tick();
  EXPECT_TRUE(m.monitor.lowBatteryLatch);
}

TEST(SystemMonitor, LowAuxiliaryAndGoodInternalBatteryKeepLatchingAndBeeping) {
  Monitor m;
  m.instrument.aux = 9.9;
  m.instrument.battery = 12.0;
  int beeps = 0;
  for (int i = 0; i < 6; ++i) {
    const MonitorTick tick = m.Tick();
    // Both fields flip the one blink phase, so each keeps the same text.
    EXPECT_EQ(Text(tick, 3), "Aux: LOW!") << i;
    EXPECT_EQ(Text(tick, 4), "Int: 12.00V") << i;
    EXPECT_GE(tick.beeps, 1) << "the alarm re-latches with new beeps: tick " << i;
    beeps += tick.beeps;
  }
  EXPECT_EQ(beeps, 9);
}

TEST(SystemMonitor, ChargingShowsOnOneTickInFour) {
  Monitor m;
  m.instrument.battery = 12.0;
  m.instrument.charging = true;
  std::string shown;
  for (int i = 0; i < 9; ++i) shown += Text(m.Tick(), 4) == "Charging..." ? 'C' : 'v';
  EXPECT_EQ(shown, "CvvvCvvvC");
  // The phase stays while charging stops.
  m.instrument.charging = false;
  EXPECT_EQ(Text(m.Tick(), 4), "Int: 12.00V");
  m.instrument.charging = true;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Text(m.Tick(), 4), "Int: 12.00V") << i;
  EXPECT_EQ(Text(m.Tick(), 4), "Charging...");

  // The low text is replaced as well, on its red background.
  Monitor low;
  low.instrument.battery = 9.0;
  low.instrument.charging = true;
  MonitorTick tick = low.Tick();
  EXPECT_EQ(Text(tick, 4), "Charging...");
  EXPECT_EQ(tick.BackgroundOf(4), kRed);
  EXPECT_EQ(Text(low.Tick(), 4), "Int: 9.00V");
  EXPECT_EQ(Text(low.Tick(), 4), "Int: LOW!");
}

TEST(SystemMonitor, CountdownOnInternalPowerBelowNinePointSevenVolts) {
  Monitor m;
  m.instrument.auxPower = false;
  m.instrument.battery = 9.69;
  m.windows.acquisitionWindow = true;
  std::vector<std::string> texts;
  for (int i = 0; i < 16; ++i) {
    const MonitorTick tick = m.Tick();
    texts.push_back(Text(tick, 2));
    // Red while the internal battery's blink shows its low text.
    EXPECT_EQ(tick.BackgroundOf(2), i % 2 == 0 ? kRed : kGrey) << i;
    EXPECT_EQ(tick.stopAndSave, Text(tick, 2) == "Shutdown in 3 s") << i;
    EXPECT_EQ(tick.autoShutdown, i == 15) << i;
    EXPECT_GE(tick.beeps, 1) << i;
    // The shutdown tick ends before the record and survey fields.
    EXPECT_EQ(tick.TextOf(0).has_value(), i != 15) << i;
  }
  EXPECT_EQ(texts.front(), "Shutdown in 15 s");
  EXPECT_EQ(texts[12], "Shutdown in 3 s");
  EXPECT_EQ(texts.back(), "Shutdown in 0 s");
  // A refused close: every later running tick shows 0 and asks again.
  for (int i = 0; i < 3; ++i) {
    const MonitorTick tick = m.Tick();
    EXPECT_EQ(Text(tick, 2), "Shutdown in 0 s");
    EXPECT_TRUE(tick.autoShutdown);
    EXPECT_FALSE(tick.stopAndSave);
  }
}

TEST(SystemMonitor, CountdownNeedsInternalPowerAndIsResetWhenInterrupted) {
  struct Case {
    const char* name;
    double battery;
    bool auxPower;
    bool counts;
  };
  const Case cases[] = {
      {"exactly 9.7 V", 9.7, false, false},
      {"9.69 V", 9.69, false, true},
      {"external power, 5 V", 5.0, true, false},
      {"no internal reading", 0.0, false, false},
  };
  for (const Case& c : cases) {
    Monitor m;
    m.instrument.battery = c.battery;
    m.instrument.auxPower = c.auxPower;
    const MonitorTick tick = m.Tick();
    EXPECT_EQ(tick.TextOf(2).has_value(), c.counts) << c.name;
  }

  // No acquisition window at 3: no stop-and-save request, the count goes on.
  Monitor alone;
  alone.instrument.auxPower = false;
  alone.instrument.battery = 9.0;
  for (int i = 0; i < 16; ++i) EXPECT_FALSE(alone.Tick().stopAndSave) << i;
  EXPECT_EQ(alone.monitor.shutdownCountdown, 0);

  // Power returns while the field counts 5: the countdown ends once, writing nothing over the
  // field (the acquisition's state shows there again); the count starts again at 15 on the
  // next drop.
  Monitor m;
  m.instrument.auxPower = false;
  m.instrument.battery = 9.0;
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(m.Tick().countdownEnded) << i;
  m.instrument.auxPower = true;
  MonitorTick tick = m.Tick();
  EXPECT_TRUE(tick.countdownEnded);
  EXPECT_FALSE(tick.TextOf(2));
  EXPECT_FALSE(tick.BackgroundOf(2));
  tick = m.Tick();
  EXPECT_FALSE(tick.countdownEnded);
  EXPECT_FALSE(tick.TextOf(2)) << "an idle countdown leaves the field to the acquisition window";
  m.instrument.auxPower = false;
  EXPECT_EQ(Text(m.Tick(), 2), "Shutdown in 15 s");
}

TEST(SystemMonitor, GpsFieldFromTheReceiversQuality) {
  struct Case {
    const char* name;
    bool available, answers;
    int fix, inUse;
    std::vector<double> snr;
    const char* text;
    RgbColour background;
  };
  const Case cases[] = {
      {"no receiver", false, true, 1, 5, {}, "No GPS device", NamedColours::kRed},
      {"no answer", true, false, 1, 5, {}, "No GPS signal", NamedColours::kOrange},
      {"no fix", true, true, 0, 5, {}, "No GPS signal", NamedColours::kOrange},
      {"unknown fix kind", true, true, 4, 5, {}, "No GPS signal", NamedColours::kOrange},
      {"no satellite", true, true, 1, 0, {}, "No GPS signal", NamedColours::kOrange},
      {"mean of the values above 0", true, true, 2, 5, {40, 0, 30, 0, 50}, "GPS 40.0dB",
       NamedColours::kGreen},
      {"all zero", true, true, 3, 3, {0, 0, 0}, "GPS 0.0dB", NamedColours::kGreen},
      {"unfilled entries count as 0", true, true, 1, 5, {30, 20}, "GPS 25.0dB",
       NamedColours::kGreen},
      {"at most 32 satellites", true, true, 1, 40, std::vector<double>(40, 10.0), "GPS 10.0dB",
       NamedColours::kGreen},
  };
  for (const Case& c : cases) {
    Monitor m;
    m.instrument.gps = c.available;
    m.instrument.gpsAnswers = c.answers;
    m.instrument.fix = c.fix;
    m.instrument.inUse = c.inUse;
    m.instrument.snr = c.snr;
    // Values of an earlier tick do not count either.
    if (c.snr.size() == 2) {
      m.instrument.snr = {50, 50, 50, 50, 50};
      m.Tick();
      m.instrument.snr = c.snr;
    }
    const MonitorTick tick = m.Tick();
    EXPECT_EQ(Text(tick, 7), c.text) << c.name;
    EXPECT_EQ(tick.BackgroundOf(7), c.background) << c.name;
  }
}

TEST(SystemMonitor, ReadingsAskedInTheirOrderAndBoardsOnEveryTwentiethTick) {
  Monitor m;
  m.instrument.boards = {{BOARD_LINK_UP, 0}, {BOARD_LINK_UP, 0}};
  m.Tick();
  // Without a receiver the quality is still asked, the SNR is not.
  EXPECT_EQ(m.instrument.calls,
            (std::vector<std::string>{"gps", "quality", "boards", "board0", "board1", "online",
                                      "aux", "charging", "battery", "auxPower"}));
  m.instrument.gps = true;
  m.instrument.fix = 1;
  m.instrument.inUse = 4;
  std::vector<int> polls;
  for (int tick = 2; tick <= 45; ++tick) {
    m.instrument.calls.clear();
    m.Tick();
    if (m.instrument.calls.size() > 3 && m.instrument.calls[3] == "boards") polls.push_back(tick);
    if (tick == 2) {
      EXPECT_EQ(m.instrument.calls,
                (std::vector<std::string>{"gps", "quality", "snr32", "online", "aux", "charging",
                                          "battery", "auxPower"}));
    }
  }
  EXPECT_EQ(polls, (std::vector<int>{21, 41}));
}

TEST(SystemMonitor, WarningLettersFromTheActiveRecordAndTheBoardPoll) {
  struct Case {
    const char* name;
    bool activeRecord;
    uint32_t flags;
    bool noisyOn, earlyOn;
    std::vector<Instrument::Board> boards;
    const char* text;
  };
  const Case cases[] = {
      {"all three", true, 3, true, true, {{BOARD_LINK_UP, 0}, {BOARD_LINK_UP, 4}}, "N-E-B"},
      {"none", true, 0, true, true, {{BOARD_LINK_UP, 0}}, "-----"},
      {"noisy and board", true, 2, true, true, {{BOARD_LINK_UP | BOARD_IS_TRIG_BOARD, 1}}, "N---B"},
      {"warnings switched off", true, 3, false, false, {}, "-----"},
      {"only the early warning on", true, 3, false, true, {}, "--E--"},
      {"no active record window", false, 3, true, true, {}, "-----"},
      {"a silent board's mask does not count", true, 0, true, true, {{0, 8}}, "-----"},
  };
  for (const Case& c : cases) {
    Monitor m;
    m.windows.activeRecordWindow = c.activeRecord;
    m.windows.activeRecordFlags = c.flags;
    m.windows.noisyTrigWarning = c.noisyOn;
    m.windows.earlyTrigWarning = c.earlyOn;
    m.instrument.boards = c.boards;
    EXPECT_EQ(Text(m.Tick(), 6), c.text) << c.name;
  }

  // A bad channel appearing after the first poll shows from the next 20th tick on; the poll
  // stops at the first faulty board.
  Monitor m;
  m.instrument.boards = {{BOARD_LINK_UP, 0}, {BOARD_LINK_UP, 0}, {BOARD_LINK_UP, 0}};
  m.Tick();
  m.instrument.boards[1].badChannels = 0x10;
  for (int tick = 2; tick <= 20; ++tick) EXPECT_EQ(Text(m.Tick(), 6), "-----") << tick;
  m.instrument.calls.clear();
  EXPECT_EQ(Text(m.Tick(), 6), "----B");
  EXPECT_EQ(std::count(m.instrument.calls.begin(), m.instrument.calls.end(), "board2"), 0);
}

TEST(SystemMonitor, BoardsOfflineShowAtOnceAndAreReportedLostOnce) {
  Monitor m;
  m.instrument.boards = {{BOARD_LINK_UP, 0}};
  m.Tick();
  struct Step {
    bool online;
    const char* text;
    bool lost;
  };
  // Between the board polls: the letter on every offline tick, the loss on the first only.
  const Step steps[] = {{true, "-----", false}, {false, "----B", true}, {false, "----B", false},
                        {true, "-----", false}, {false, "----B", true}};
  for (const Step& step : steps) {
    m.instrument.online = step.online;
    const MonitorTick tick = m.Tick();
    EXPECT_EQ(Text(tick, 6), step.text);
    EXPECT_EQ(tick.boardsLost, step.lost);
  }
}

TEST(SystemMonitor, ArmedBoardsThatNoLongerHoldTheArmAreReportedLost) {
  Monitor m;
  m.instrument.boards = {{BOARD_LINK_UP, 0}};
  m.Tick();
  struct Step {
    const char* name;
    bool armed, online, holds;
    bool lost, asked;
  };
  // Boards reset between two ticks are online again but unarmed: lost on every tick the window
  // still says armed. Offline boards are lost once, without asking for the arm.
  const Step steps[] = {
      {"armed and holding", true, true, true, false, true},
      {"reset between ticks", true, true, false, true, true},
      {"still said armed", true, true, false, true, true},
      {"not armed: nothing to hold", false, true, false, false, false},
      {"armed again", true, true, true, false, true},
      {"gone", true, false, false, true, false},
      {"still gone", true, false, false, false, false},
      {"back unarmed", true, true, false, true, true},
  };
  for (const Step& step : steps) {
    m.windows.acquisitionArmed = step.armed;
    m.instrument.online = step.online;
    m.instrument.holdsArm = step.holds;
    m.instrument.calls.clear();
    const MonitorTick tick = m.Tick();
    EXPECT_EQ(tick.boardsLost, step.lost) << step.name;
    const auto& calls = m.instrument.calls;
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "holdsArm"), step.asked ? 1 : 0) << step.name;
  }
}

TEST(SystemMonitor, RecordSurveyAndReferenceFields) {
  using Record = MonitorWindows::Record;
  struct Case {
    const char* name;
    Record record;
    const char* projectName;
    int32_t traceFiles;
    int recordNumber;
    const char* field0;
  };
  const Case cases[] = {
      {"project 12, four trace files", Record::Project, "/data/survey/co0012.prj", 4, 0,
       "PRJ #[12], SHOT 5"},
      {"project without trace files", Record::Project, "co0007.prj", 0, 0, "PRJ #[7], SHOT 1"},
      {"name shorter than eight", Record::Project, "a.prj", 0, 0, "PRJ #[0], SHOT 1"},
      {"no number in the name", Record::Project, "/data/line.prj", 2, 0, "PRJ #[0], SHOT 3"},
      {"acquisition record", Record::Record, "", 0, 7, "Rec: #0007"},
      {"no acquisition record", Record::None, "", 0, 0, "Next: #0042"},
  };
  for (const Case& c : cases) {
    Monitor m;
    m.windows.acquisitionRecord = c.record;
    m.windows.projectName = c.projectName;
    m.windows.traceFileCount = c.traceFiles;
    m.windows.recordNumber = c.recordNumber;
    m.windows.nextRecordNumber = 42;
    EXPECT_EQ(Text(m.Tick(), 0), c.field0) << c.name;
  }

  const std::pair<int, const char*> references[] = {{1, "Ref: Ch.A"}, {2, "Ref: Ch.B"}, {0, ""}, {3, ""}};
  for (const auto& [channel, text] : references) {
    Monitor m;
    m.windows.acquisitionWindow = true;
    m.windows.measureModeName = "Roll-along";
    m.windows.referenceChannel = channel;
    const MonitorTick tick = m.Tick();
    EXPECT_EQ(Text(tick, 1), "Roll-along");
    EXPECT_EQ(Text(tick, 5), text) << channel;
  }
  // Without an acquisition window the survey field is emptied and the reference left alone.
  Monitor m;
  m.windows.referenceChannel = 1;
  const MonitorTick tick = m.Tick();
  EXPECT_EQ(Text(tick, 1), "");
  EXPECT_FALSE(tick.TextOf(5));
}

TEST(SystemMonitor, NumbersKeepTheirDecimalPointUnderAGermanLocale) {
  quarlo_test::GermanLocale german;
  ASSERT_TRUE(german.Active()) << "de_DE.UTF-8 missing: run scripts/setup";
  Monitor m;
  m.instrument.aux = 13.2;
  m.instrument.battery = 12.45;
  m.instrument.gps = true;
  m.instrument.fix = 1;
  m.instrument.inUse = 2;
  m.instrument.snr = {40.5, 41.5};
  const MonitorTick tick = m.Tick();
  EXPECT_EQ(Text(tick, 3), "Aux: 13.20V");
  EXPECT_EQ(Text(tick, 4), "Int: 12.45V");
  EXPECT_EQ(Text(tick, 7), "GPS 41.0dB");
}
