// The velocity line without a window: where its ends start and how far they move, the velocity
// and its readout in the chosen unit, the separation field, the shape kept in the settings and
// the step of a held key.
#include <gtest/gtest.h>

#include <wx/fileconf.h>

#include <memory>
#include <optional>
#include <string>

#include "DisplayTestKit.h"
#include "display/VelocityLine.h"
#include "support/GermanLocale.h"
#include "support/TempHome.h"

namespace {

// A record view of `traces` traces whose samples show from row 40 to row 399.
struct View : VelocityLineView {
  // The fields are plain and mutable so that a test can reshape the view before it makes a line;
  // the view and the trace array passed with it should agree on the number of traces.
  int traces = 60;
  int firstRow = 40;
  int lastRow = 399;
  int decimation = 1;
  int TraceCount() const override { return traces; }
  int FirstRow() const override { return firstRow; }
  int LastRow() const override { return lastRow; }
  int DecimationFactor() const override { return decimation; }
};

// Traces with receivers every `spacing` along x.
std::unique_ptr<TraceArray> Spread(int count, double spacing, double interval = 0.001) {
  std::vector<display_test::TraceSpec> specs(static_cast<size_t>(count));
  for (auto& spec : specs) {
    // 400 samples give every row up to the view's last, 399, a sample at decimation 1.
    spec.samples.assign(400, 0.0);
    spec.interval = interval;
  }
  auto traces = display_test::MakeArray(specs);
  // Equal steps along x make the mean receiver spacing equal to `spacing`, so a line on Spread(60,
  // 5.0) starts with a separation of 5.
  for (int i = 0; i < count; ++i) traces->Item(i)->ReceiverLocation = Location(i * spacing, 0, 0);
  return traces;
}

// Each test on a settings file of its own, the program's global configuration.
class VelocityLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path = quarlo_test::MakeTempDir("velocity") + "/settings.txt";
    // Set returns the configuration it replaces and the caller owns it, hence the delete. The
    // local-file style with an empty global name keeps the test on its own file.
    delete wxConfigBase::Set(new wxFileConfig("Quarlo", "", path, "", wxCONFIG_USE_LOCAL_FILE));
  }
  void TearDown() override { delete wxConfigBase::Set(nullptr); }

  // Writes to the global configuration under absolute keys, so the current group does not matter.
  // A line picks the shape up when it is made, so call this first.
  void StoreShape(long traceDiff, long sampleDiff) {
    wxConfigBase::Get()->Write("/VelocityAnalyzer/TraceDiff", traceDiff);
    wxConfigBase::Get()->Write("/VelocityAnalyzer/SampleDiff", sampleDiff);
  }

  // Choice 1 is "m/s", which for a layout in meters leaves the number unconverted.
  std::string Readout(const VelocityLine& line, int choice = 1) {
    return VelocityReadout(line.GetVelocity(), line.unit.code, choice).utf8_string();
  }

  // Kept so that a test can open the same file a second time and see what reached the disk.
  std::string path;
  View view;
};

}  // namespace

TEST_F(VelocityLineTest, EndsStartWithinTheView) {
  struct Case {
    const char* name;
    int traces, trace, row;
    std::optional<std::pair<long, long>> shape;  // stored TraceDiff, SampleDiff
    int firstTrace, secondTrace, firstRow, secondRow;
  };
  // Without a stored shape the second end lies 10 traces and 100 rows from the anchor. The row
  // offset counts from the anchor as given: -1 + 100 = 99, while the first row is clamped to 40.
  // Traces clamp first, then separate if they coincide: 59 + 10 becomes 59, which is the first
  // end, so the second steps back to 58.
  const Case cases[] = {
      {"defaults", 60, 5, 200, std::nullopt, 5, 15, 200, 300},
      {"one trace: both ends on it", 1, 0, 200, std::nullopt, 0, 0, 200, 300},
      {"no time cursor: the first row showing samples", 60, 5, -1, std::nullopt, 5, 15, 40, 99},
      {"stored shape reaching left clamps at trace 0", 60, 2, 200, std::pair{-5L, -20L}, 2, 0,
       200, 180},
      {"second row past the view", 60, 5, 350, std::nullopt, 5, 15, 350, 399},
      {"anchor past the view", 60, 5, 900, std::nullopt, 5, 15, 399, 399},
      {"at the last trace the second end steps back", 60, 59, 200, std::nullopt, 59, 58, 200,
       300},
      {"a stored shape on one trace takes the next", 60, 5, 200, std::pair{0L, 100L}, 5, 6, 200,
       300},
      {"anchor beyond the record", 60, 75, 200, std::nullopt, 59, 58, 200, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A line leaves its shape in the settings, so without this a case expecting the defaults could
    // start with the shape of the case before it.
    wxConfigBase::Get()->DeleteAll();
    if (c.shape) StoreShape(c.shape->first, c.shape->second);
    view.traces = c.traces;
    auto traces = Spread(c.traces, 5.0);
    VelocityLine line(&view, traces.get(), c.trace, c.row, LinearUnit(UNIT_METERS));
    EXPECT_EQ(line.firstTrace, c.firstTrace);
    EXPECT_EQ(line.secondTrace, c.secondTrace);
    EXPECT_EQ(line.firstRow, c.firstRow);
    EXPECT_EQ(line.secondRow, c.secondRow);
    // With both ends on trace 0 the distance is 0 but the rows still differ, so the velocity is 0
    // and not infinite.
    if (c.traces == 1) {
      EXPECT_EQ(Readout(line), "0 m/s");
      line.ShiftTraces(1);
      EXPECT_EQ(line.secondTrace, 0) << "a one-trace record has no trace to step to";
    }
  }
}

TEST_F(VelocityLineTest, MovesStopAtTheEdges) {
  struct Case {
    const char* name;
    // A member pointer lets one loop drive all four moves; `delta` is applied `times` times, as a
    // held key would.
    void (VelocityLine::*move)(int);
    int delta, times;
    int firstTrace, secondTrace, firstRow, secondRow;
    const char* readout;
  };
  // The line starts on traces 48 and 58, rows 200 and 300: 10 x 5 m over 0.1 s.
  const Case cases[] = {
      {"shift traces to the last trace", &VelocityLine::ShiftTraces, 1, 5, 53, 59, 200, 300,
       "300 m/s"},
      {"shift traces on at the last trace", &VelocityLine::ShiftTraces, 1, 20, 59, 58, 200, 300,
       "50 m/s"},
      {"shift traces left", &VelocityLine::ShiftTraces, -8, 1, 40, 50, 200, 300, "500 m/s"},
      {"end trace onto the first", &VelocityLine::MoveEndTrace, -1, 10, 48, 48, 200, 300,
       "0 m/s"},
      {"end trace past the record", &VelocityLine::MoveEndTrace, 4, 1, 48, 59, 200, 300,
       "550 m/s"},
      {"shift time held at the bottom", &VelocityLine::ShiftTime, 5, 60, 48, 58, 399, 399,
       "<infinite>"},
      {"shift time up to the first row", &VelocityLine::ShiftTime, -50, 4, 48, 58, 40, 100,
       "833 m/s"},
      {"end time up twice as far", &VelocityLine::MoveEndTime, -50, 1, 48, 58, 200, 250,
       "1000 m/s"},
      {"end time past the top", &VelocityLine::MoveEndTime, -500, 1, 48, 58, 200, 40,
       "313 m/s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    wxConfigBase::Get()->DeleteAll();
    auto traces = Spread(60, 5.0);
    VelocityLine line(&view, traces.get(), 48, 200, LinearUnit(UNIT_METERS));
    for (int i = 0; i < c.times; ++i) (line.*c.move)(c.delta);
    EXPECT_EQ(line.firstTrace, c.firstTrace);
    EXPECT_EQ(line.secondTrace, c.secondTrace);
    EXPECT_EQ(line.firstRow, c.firstRow);
    EXPECT_EQ(line.secondRow, c.secondRow);
    EXPECT_EQ(Readout(line), c.readout);
  }
}

TEST_F(VelocityLineTest, VelocityIsRoundedAndNoTimeDifferenceIsItsOwnCase) {
  struct Case {
    const char* name;
    double interval;
    int decimation;
    int secondRow;
    double separation;
    const char* readout;
  };
  // 10 traces apart, first row 200.
  const Case cases[] = {
      {"exact 1 ms", 0.001, 1, 300, 5.0, "500 m/s"},
      {"the acquisition's 1 ms", 0.001 * 1.00000001, 1, 300, 5.0, "500 m/s"},
      {"decimation doubles the time", 0.001, 2, 300, 5.0, "250 m/s"},
      {"a true velocity of 1", 0.001, 1, 300, 0.01, "1 m/s"},
      {"equal rows", 0.001, 1, 200, 5.0, "<infinite>"},
      {"no sample interval", 0.0, 1, 300, 5.0, "<infinite>"},
      {"no separation typed", 0.001, 1, 300, 0.0, "0 m/s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view.decimation = c.decimation;
    auto traces = Spread(60, 5.0, c.interval);
    VelocityLine line(&view, traces.get(), 10, 200, LinearUnit(UNIT_METERS));
    // Set after construction, which fills both fields itself. The trace ends stay as made, so a
    // shape carried over from the case before still spans 10 traces.
    line.secondRow = c.secondRow;
    line.separation = c.separation;
    EXPECT_EQ(Readout(line), c.readout);
  }
}

TEST(VelocityUnits, ReadoutInTheChosenUnit) {
  struct Case {
    int layoutUnit, choice;
    double velocity;
    const char* readout;
  };
  // Choice 0 converts nothing and has an empty unit name, which leaves the space after the number.
  // A layout without a unit is not converted either, but shows the chosen name.
  const Case cases[] = {
      {UNIT_METERS, 3, 1000, "3280 ft/s"},
      {UNIT_METERS, 0, 1000, "1000 "},
      {UNIT_METERS, 2, 12, "1200 cm/s"},
      {UNIT_FEET, 1, 1000, "305 m/s"},
      {UNIT_INCHES, 3, 1200, "100 ft/s"},
      {UNIT_CENTIMETERS, 4, 1000, "39 in/s"},
      {UNIT_NONE, 1, 777, "777 m/s"},
      {7, 1, 777, "777 m/s"},  // an unknown layout unit counts as none
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VelocityReadout(c.velocity, c.layoutUnit, c.choice), c.readout)
        << c.layoutUnit << " " << c.choice;
  }
  // The order is fixed: the choice numbers used above are positions in this list, and an index
  // outside 0 to 4 falls back to 0, "none".
  EXPECT_EQ(VelocityUnitChoices(), (std::vector<wxString>{"none", "m/s", "cm/s", "ft/s", "in/s"}));
  EXPECT_EQ(VelocityUnitIndex(UNIT_FEET), 3);
  EXPECT_EQ(VelocityUnitIndex(-1), 0);
  EXPECT_EQ(VelocityUnitIndex(5), 0);
}

TEST(VelocityUnits, SeparationFieldInTheCLocale) {
  quarlo_test::GermanLocale german;
  // German writes a decimal comma. Without the locale the checks below would pass and prove
  // nothing, so its absence fails the test.
  ASSERT_TRUE(german.Active()) << "de_DE.UTF-8 missing: run scripts/setup";
  EXPECT_EQ(SeparationText(12.5), "12.50");
  EXPECT_EQ(SeparationText(5.0), "5.00");
  // Reading stops at the first character that cannot belong to the number, so "12,5" gives 12 and
  // a trailing "m" is ignored; text without a number gives 0.
  const std::pair<const char*, double> typed[] = {
      {"12.50", 12.5}, {"12,5", 12.0}, {" 7.25m", 7.25}, {"", 0.0}, {"abc", 0.0}, {"-3", -3.0}};
  for (const auto& [text, value] : typed) EXPECT_EQ(ReadSeparation(text), value) << text;
}

TEST_F(VelocityLineTest, DefaultSeparationIsTheMeanReceiverSpacing) {
  auto traces = display_test::MakeArray({{{0.0}}, {{0.0}}, {{0.0}}, {{0.0}}});
  // The gaps are 5, 0 and 10, so the mean is 15 / 3 = 5. The two receivers at one place count as a
  // gap; leaving them out would give 7.5.
  const Location receivers[] = {{0, 0, 0}, {3, 4, 0}, {3, 4, 0}, {3, 14, 0}};
  for (unsigned i = 0; i < 4; ++i) traces->Item(i)->ReceiverLocation = receivers[i];
  EXPECT_DOUBLE_EQ(VelocityLine::GetDefaultSeparation(traces.get()), 5.0);
  auto one = Spread(1, 5.0);
  EXPECT_EQ(VelocityLine::GetDefaultSeparation(one.get()), 0.0);
  EXPECT_EQ(VelocityLine::GetDefaultSeparation(nullptr), 0.0);
  view.traces = 4;
  VelocityLine line(&view, traces.get(), 0, 100, LinearUnit(UNIT_METERS));
  EXPECT_DOUBLE_EQ(line.separation, 5.0);
}

TEST_F(VelocityLineTest, ShapeIsKeptForTheNextLine) {
  auto traces = Spread(60, 5.0);
  // A group other than the root shows that the line's own reading and writing put the path back.
  wxConfigBase::Get()->SetPath("/Elsewhere");
  {
    VelocityLine line(&view, traces.get(), 20, 200, LinearUnit(UNIT_METERS));
    // The second end starts at trace 30 and row 300, so these moves leave differences of 13 - 20 =
    // -7 and 150 - 200 = -50.
    line.MoveEndTrace(-17);  // trace 13
    line.MoveEndTime(-150);  // row 150
  }
  EXPECT_EQ(wxConfigBase::Get()->GetPath(), "/Elsewhere") << "the caller's group is kept";
  // A second object reads the file itself; asking the global configuration would also succeed with
  // values still held in memory.
  wxFileConfig saved("Quarlo", "", path, "", wxCONFIG_USE_LOCAL_FILE);
  EXPECT_EQ(saved.ReadLong("/VelocityAnalyzer/TraceDiff", 0), -7) << "flushed to the file";
  EXPECT_EQ(saved.ReadLong("/VelocityAnalyzer/SampleDiff", 0), -50);

  // The stored differences apply to the new anchor: 30 - 7 = 23 and 250 - 50 = 200.
  VelocityLine next(&view, traces.get(), 30, 250, LinearUnit(UNIT_METERS));
  EXPECT_EQ(next.secondTrace, 23);
  EXPECT_EQ(next.secondRow, 200);

  // Without a configuration the shape is neither read nor written.
  VelocityLine bare(&view, traces.get(), 30, 250, LinearUnit(UNIT_METERS));
  // Loading from null has to leave the ends alone; going back to the default shape would put the
  // second end at trace 40.
  bare.Load(nullptr);
  bare.Save(nullptr);
  EXPECT_EQ(bare.secondTrace, 23);
}

TEST(VelocityRepeat, StepDoublesEveryTenMovesUpToTheLargest) {
  VelocityRepeat repeat;
  std::vector<int> steps;
  for (int i = 0; i < 30; ++i) {
    // The step is read before the move is counted, so moves 1 to 10 use 1, the next ten 2 and the
    // next ten 4.
    steps.push_back(repeat.Step());
    // The argument is the largest step allowed, here too high to matter.
    repeat.Moved(1000);
  }
  for (int i = 0; i < 30; ++i) EXPECT_EQ(steps[i], 1 << (i / 10)) << "move " << i + 1;
  EXPECT_EQ(repeat.Step(), 8);
  repeat.Reset();
  EXPECT_EQ(repeat.Step(), 1);
  for (int i = 0; i < 9; ++i) repeat.Moved(1000);
  EXPECT_EQ(repeat.Step(), 1) << "the count starts again after a pause";

  // Held for long, the step stops at the largest.
  for (int i = 0; i < 400; ++i) repeat.Moved(480);
  EXPECT_EQ(repeat.Step(), 480);
  VelocityRepeat none;
  // Even with a limit of 0 the step stays at 1, so a held key still moves the line.
  for (int i = 0; i < 20; ++i) none.Moved(0);
  EXPECT_EQ(none.Step(), 1);
}
