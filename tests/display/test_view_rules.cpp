// The window-free rules of the record, trace and frequency views: geometry and hit test, trace
// keys with paging, cursor acceleration, drawing primitives, time and frequency ticks, picks,
// readouts, and what the three views share (splitter keys, focus colours, trace info line).
#include <gtest/gtest.h>
#include <wx/defs.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "DisplayTestKit.h"
#include "display/CursorAcceleration.h"
#include "display/FrequencyViewGeometry.h"
#include "display/MenuIds.h"
#include "display/PixelCanvas.h"
#include "display/RecordViewGeometry.h"
#include "display/TimeTicks.h"
#include "display/TraceViewGeometry.h"
#include "display/ViewBaseRules.h"
#include "records/SystemConfig.h"
#include "records/TextCodec.h"

namespace {

using display_test::MakeArray;
using display_test::Ramp;

// A font of 7 x 13 pixel characters.
TextMetrics Font(int width = 7, int height = 13) { return {width, height, nullptr}; }

std::vector<wxString> Texts(const DrawList& list) {
  std::vector<wxString> texts;
  for (const DrawText& t : list.texts) texts.push_back(t.text);
  return texts;
}

}  // namespace

TEST(RecordViewGeometry, HeaderClicksSelectATraceColumnOnly) {
  const auto record = MakeArray({{Ramp(10)}, {Ramp(10)}, {Ramp(10)}});
  RecordViewGeometry geometry;
  geometry.Update(record.get(), 1, 410, 300, Font());
  // axisMargin 8 x 7 + 5 = 61, spacing (410 - 61) / 3 = 116, a remainder column at x = 409.
  ASSERT_EQ(geometry.context.timeMargin, 14);
  ASSERT_EQ(geometry.context.axisMargin, 61);
  ASSERT_EQ(geometry.context.traceSpacing, 116);
  EXPECT_EQ(geometry.context.amplitude, 58);
  EXPECT_EQ(geometry.ZeroLineX(1), 61 + 58 + 116);
  struct Click {
    int x, y, trace;
  };
  for (const Click& c : std::vector<Click>{{60, 0, -1},
                                           {61, 0, 0},
                                           {176, 5, 0},
                                           {177, 5, 1},
                                           {408, 13, 2},
                                           {409, 0, -1},   // the remainder of the division
                                           {100, 14, -1},  // below the header band
                                           {100, -3, 0}}) {
    EXPECT_EQ(geometry.TraceAt(c.x, c.y), c.trace) << c.x << "," << c.y;
  }
  // A window narrower than the axis margin has no columns at all.
  geometry.Update(record.get(), 1, 50, 300, Font());
  EXPECT_EQ(geometry.context.traceSpacing, 0);
  EXPECT_EQ(geometry.TraceAt(55, 0), -1);
  EXPECT_EQ(geometry.TraceAt(61, 0), -1);
  geometry.Update(nullptr, 1, 410, 300, Font());
  EXPECT_EQ(geometry.TraceAt(100, 0), -1);
  EXPECT_EQ(geometry.context.sampleCount, 0);
}

TEST(RecordViewGeometry, RowsCursorAndVirtualHeightFollowTheMargins) {
  const auto record = MakeArray({{Ramp(1000)}});
  RecordViewGeometry geometry;
  geometry.Update(record.get(), 2, 400, 300, Font());
  EXPECT_EQ(geometry.VirtualHeight(), 14 + 501);  // D = 2 halves the height
  const auto rows = geometry.PaintRows(20, 120, 40);
  EXPECT_EQ(rows.first, 20 + 40 - 14 - 1);
  EXPECT_EQ(rows.last, 120 + 40 - 1);
  EXPECT_EQ(geometry.CursorLow(), 14);
  EXPECT_EQ(geometry.CursorHigh(), 299);
  EXPECT_EQ(geometry.CursorRow(20, 40), 46);
}

TEST(RecordViewKeys, HomeEndLeftRightAndPagingByStatus) {
  struct Case {
    int key, current;
    bool allowed;
    StatusCode status;  // what paging returns
    bool handled;
    int result;
    bool rescale;
    int pagedDirection;  // -1: no paging
  };
  const Case cases[] = {
      {WXK_HOME, 3, true, 0, true, 0, false, -1},
      {WXK_END, 1, true, 0, true, 4, false, -1},
      {WXK_LEFT, 2, true, 0, true, 1, false, -1},
      {WXK_RIGHT, 1, true, 0, true, 2, false, -1},
      {WXK_LEFT, 0, true, STATUS_OK, true, 0, true, 0},
      {WXK_LEFT, 0, true, ERR_TRACE_FILE_MISSING, true, 0, true, 0},
      {WXK_LEFT, 0, true, ERR_NO_MORE_TRACE_FILES, true, 0, false, 0},
      {WXK_LEFT, 0, true, ERR_FILE_NOT_EXISTING, true, 4, false, 0},  // wraps to the last
      {WXK_RIGHT, 4, true, STATUS_OK, true, 4, true, 1},
      {WXK_RIGHT, 4, true, ERR_TRACE_FILE_MISSING, true, 4, true, 1},
      {WXK_RIGHT, 4, true, ERR_NO_MORE_TRACE_FILES, true, 4, true, 1},
      {WXK_RIGHT, 4, true, ERR_FILE_NOT_EXISTING, true, 0, false, 1},  // wraps to the first
      {WXK_LEFT, 0, false, STATUS_OK, false, 0, false, -1},  // a project record while armed
      {WXK_RIGHT, 2, false, STATUS_OK, false, 2, false, -1},
      {WXK_HOME, 3, false, STATUS_OK, true, 0, false, -1},
      {'x', 3, true, STATUS_OK, false, 3, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "key " << c.key << " at " << c.current << " status " << std::hex << c.status);
    int paged = -1;
    const TraceKeyResult result =
        RecordViewTraceKey(c.key, c.current, 5, c.allowed, [&](int direction) {
          paged = direction;
          return c.status;
        });
    EXPECT_EQ(result.handled, c.handled);
    EXPECT_EQ(result.currentTrace, c.result);
    EXPECT_EQ(result.rescale, c.rescale);
    EXPECT_EQ(paged, c.pagedDirection);
  }
  EXPECT_FALSE(RecordViewTraceKey(WXK_HOME, 0, 0, true, nullptr).handled);
}

TEST(RecordViewKeys, ProjectRecordsPageOnlyWhileTheAcquisitionIsNotArmed) {
  struct Case {
    bool project, found, above, allowed;
  };
  for (const Case& c : {Case{false, false, false, true}, Case{false, true, true, true},
                        Case{true, false, false, false}, Case{true, true, false, true},
                        Case{true, true, true, false}}) {
    EXPECT_EQ(RecordViewPagingAllowed(c.project, c.found, c.above), c.allowed)
        << c.project << c.found << c.above;
  }
}

TEST(CursorKeys, HeldKeysAccelerateByTheDelayAndResetOnAnyOtherKey) {
  CursorAcceleration keys;
  std::vector<int> steps;
  for (int press = 1; press <= 45; ++press) steps.push_back(keys.Press(true, 20, false, 1000));
  for (int press = 1; press <= 45; ++press) {
    const int expected = press < 20 ? 1 : press < 40 ? 2 : 4;
    EXPECT_EQ(steps[press - 1], expected) << "press " << press;
  }
  EXPECT_EQ(keys.Press(true, 20, true, 1000), 40);  // Shift: ten times
  keys.Reset();
  EXPECT_EQ(keys.Press(true, 20, false, 1000), 1);
  EXPECT_EQ(keys.Press(true, 20, true, 1000), 10);

  // Without acceleration every step is 1 (10 with Shift).
  CursorAcceleration plain;
  for (int press = 1; press <= 45; ++press) ASSERT_EQ(plain.Press(false, 20, false, 1000), 1);
  EXPECT_EQ(plain.Press(false, 20, true, 1000), 10);

  // A delay of 0 from an edited file doubles on every press; the step stops at the extent.
  CursorAcceleration fast;
  std::vector<int> doubling;
  for (int press = 1; press <= 40; ++press) doubling.push_back(fast.Press(true, 0, false, 300));
  EXPECT_EQ(std::vector<int>(doubling.begin(), doubling.begin() + 10),
            (std::vector<int>{2, 4, 8, 16, 32, 64, 128, 256, 300, 300}));
  EXPECT_EQ(doubling.back(), 300);
}

TEST(CursorKeys, OnlyZeroInTheFrequencyViewKeepsTheAccelerationRunning) {
  struct Case {
    int key;
    bool frequencyView;
    CursorKeyEffect effect;
  };
  for (const Case& c :
       {Case{'+', false, CursorKeyEffect::Move}, Case{'-', true, CursorKeyEffect::Move},
        Case{'0', true, CursorKeyEffect::Keep}, Case{'0', false, CursorKeyEffect::Reset},
        Case{'.', false, CursorKeyEffect::Reset}, Case{WXK_UP, true, CursorKeyEffect::Reset}}) {
    EXPECT_EQ(CursorKeyEffectOf(c.key, c.frequencyView), c.effect)
        << c.key << " " << c.frequencyView;
  }
}

TEST(CursorKeys, PlusShowsAndStopsMinusHides) {
  struct Case {
    int position, step;
    bool plus;
    int expected;
  };
  const int low = 14, high = 299;
  for (const Case& c : {Case{-1, 1, true, 14}, Case{-1, 40, true, 14}, Case{14, 1, false, -1},
                        Case{20, 6, false, 14}, Case{20, 7, false, -1}, Case{295, 10, true, 299},
                        Case{299, 1, true, 299}, Case{-1, 3, false, -1}}) {
    EXPECT_EQ(MoveCursor(c.position, c.step, c.plus, low, high), c.expected)
        << c.position << (c.plus ? " + " : " - ") << c.step;
  }
  EXPECT_EQ(MoveCursor(-1, 1, true, 40, 30), -1);  // no room for a cursor
}

TEST(RecordViewPrimitives, EachTraceStyleFromSixValues) {
  const PixelVector p = {3, 5, -2, -4, 0, 6};
  using L = DrawLine;
  struct Case {
    int style;
    std::vector<DrawPoint> points;
    std::vector<DrawLine> lines;
  };
  const Case cases[] = {
      {0,
       {{3, 0}},
       {L{0, 0, 3, 0}, L{-1, 1, 5, 1}, L{5, 1, -2, 2}, L{-2, 2, -4, 3}, L{-4, 3, 0, 4}}},
      {1, {{3, 0}}, {L{3, 0, 5, 1}, L{5, 1, -2, 2}, L{-4, 3, 1, 3}, L{-4, 3, 0, 4}}},
      {2, {{3, 0}}, {L{3, 0, 5, 1}, L{5, 1, -2, 2}, L{-2, 2, -4, 3}, L{-4, 3, 0, 4}}},
      {3, {{3, 0}, {5, 1}, {-2, 2}, {-4, 3}, {0, 4}}, {}},
      {7, {{3, 0}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    for (int last : {5, 99, -1}) {  // the last row limited to the vector
      const DrawList list = RecordTraceLines(p, 0, last, c.style, true);
      EXPECT_EQ(list.points, c.points);
      EXPECT_EQ(list.lines, c.lines);
    }
  }
  const DrawList empty = RecordTraceLines(p, -4, 5, 2, false);
  EXPECT_TRUE(empty.points.empty());
  EXPECT_EQ(empty.lines, (std::vector<DrawLine>{{0, 0, 0, 5, LineStyle::Dotted}}));
  EXPECT_TRUE(RecordTraceLines(p, 6, 5, 0, true).empty());
  EXPECT_TRUE(RecordTraceLines(PixelVector{}, 0, 5, 0, true).empty());
  EXPECT_EQ(RecordTraceLines(p, 1, 3, 0, true).lines,
            (std::vector<DrawLine>{{0, 1, 5, 1}, {5, 1, -2, 2}}));
}

TEST(RecordViewPrimitives, ShortDeflectionsDrawAsTheWholeOnes) {
  // Deflections beyond 16 bits (a huge clip limit) and at its edges draw exactly the lines of
  // the plain values in every style; a trace without data is the dotted line over its rows.
  const PixelVector p = {3, 40000, -50000, 32767, -32767, -32768, 32768, 5, 100000, -2, 0, 7};
  ScaledTrace scaled;
  scaled.Assign(p.data(), p.size());
  EXPECT_FALSE(scaled.AllNarrow());
  for (int style : {0, 1, 2, 3, 7}) {
    for (int first : {0, 2, 6}) {
      SCOPED_TRACE(testing::Message() << "style " << style << " first " << first);
      const DrawList plain = RecordTraceLines(p, first, 99, style, true);
      const DrawList shortOnes = RecordTraceLines(scaled, first, 99, style, true);
      EXPECT_EQ(shortOnes.points, plain.points);
      EXPECT_EQ(shortOnes.lines, plain.lines);
    }
  }
  ScaledTrace blank;
  blank.SetBlank(p.size());
  const DrawList empty = RecordTraceLines(blank, 0, -1, 0, false);
  EXPECT_EQ(empty.lines, RecordTraceLines(PixelVector(p.size()), 0, -1, 0, false).lines);
  EXPECT_EQ(empty.lines, (std::vector<DrawLine>{{0, 0, 0, 11, LineStyle::Dotted}}));
}

TEST(TraceViewPrimitives, EachTraceStyleFromSixValues) {
  const PixelVector p = {3, 5, -2, -4, 0, 6};
  using L = DrawLine;
  EXPECT_EQ(TraceViewLines(p, 0, 6, 0).lines,
            (std::vector<DrawLine>{L{1, -5, 1, 1}, L{2, 2, 1, -5}, L{3, 4, 2, 2}, L{4, 0, 3, 4},
                                   L{5, -6, 4, 0}}));
  EXPECT_EQ(TraceViewLines(p, 1, 6, 1).lines,
            (std::vector<DrawLine>{L{1, -5, 1, -1}, L{1, -5, 2, 2}, L{3, 4, 3, -1}, L{3, 4, 4, 0},
                                   L{4, 0, 5, -6}}));
  EXPECT_EQ(TraceViewLines(p, 0, 99, 2).lines.size(), 4u);  // beyond the columns: last column
  EXPECT_EQ(TraceViewLines(p, -5, 6, 3).points,
            (std::vector<DrawPoint>{{0, -3}, {1, -5}, {2, 2}, {3, 4}, {4, 0}, {5, -6}}));
  EXPECT_EQ(TraceViewLines(p, 0, 6, 9).points, (std::vector<DrawPoint>{{0, -3}}));
  EXPECT_TRUE(TraceViewLines(p, 0, 6, 9).lines.empty());
  EXPECT_TRUE(TraceViewLines(p, 6, 6, 2).empty());  // a paint right of the last column
  EXPECT_TRUE(TraceViewLines(PixelVector{}, 0, 6, 2).empty());
}

TEST(RecordViewPrimitives, HeaderBandMarksStackPolarityAndTheCurrentTrace) {
  const auto record = MakeArray({{Ramp(4)}, {Ramp(4)}, {Ramp(4)}});
  record->Item(1)->MapItem.stack = false;
  record->Item(1)->MapItem.polarity = -1;
  RecordViewGeometry geometry;
  geometry.Update(record.get(), 1, 410, 300, Font());
  const int x0 = geometry.ZeroLineX(0), x1 = geometry.ZeroLineX(1), x2 = geometry.ZeroLineX(2);
  const auto band = geometry.Header(*record, 1, 40, true);
  EXPECT_EQ(band.spread.rects, (std::vector<DrawRect>{{x0 - 3, 41, 7, 7, true},
                                                      {x1 - 3, 41, 7, 7, false},
                                                      {x1 - 3, 50, 7, 2, true},
                                                      {x2 - 3, 41, 7, 7, true}}));
  ASSERT_EQ(band.marker.lines.size(), 6u);
  EXPECT_EQ(band.marker.lines.front(), (DrawLine{x1 - 6, 41, x1 + 7, 41}));
  EXPECT_EQ(band.marker.lines.back(), (DrawLine{x1 - 1, 46, x1 + 2, 46}));
  EXPECT_EQ(band.marker.points, (std::vector<DrawPoint>{{x1, 47}}));
  // The acquisition window names the channel the current trace records; a record window not.
  record->Item(1)->MapItem.channel = 25;
  EXPECT_EQ(geometry.Header(*record, 1, 40, true).number, (DrawText{x1 + 8, 40, "2: Channel 25", 0}));
  EXPECT_EQ(geometry.Header(*record, 1, 40, false).number, (DrawText{x1 + 8, 40, "2", 0}));
  EXPECT_TRUE(geometry.Header(*record, 1, 40, false).spread.empty());  // a record window
}

// The squares of the header band that the current trace's label covers.
std::vector<int> CoveredSquares(const RecordViewGeometry& geometry, const RecordViewGeometry::HeaderBand& band,
                                int count, const TextMetrics& font) {
  std::vector<int> covered;
  const int left = band.number.x;
  const int right = left + font.Width(band.number.text);
  for (int i = 0; i < count; ++i) {
    const int x0 = geometry.ZeroLineX(i);
    if (left < x0 + 4 && x0 - 3 < right) covered.push_back(i);
  }
  return covered;
}

TEST(RecordViewPrimitives, TheCurrentTracesLabelNeverHidesTheOneActiveTraceOfAnOptimumOffsetRecord) {
  // An optimum-offset record on the 800-pixel screen: 24 traces, one active (the next shot's).
  constexpr int kTraces = 24;
  const auto record = MakeArray(std::vector<display_test::TraceShape>(kTraces, {Ramp(8)}));
  for (int i = 0; i < kTraces; ++i) record->Item(i)->MapItem.channel = i + 1;
  RecordViewGeometry geometry;
  const TextMetrics font = Font();
  geometry.Update(record.get(), 1, 800, 300, font);
  for (int active = 0; active < kTraces; ++active) {
    for (int i = 0; i < kTraces; ++i) record->Item(i)->MapItem.stack = i == active;
    for (int current = 0; current < kTraces; ++current) {
      SCOPED_TRACE(::testing::Message() << "active " << active + 1 << ", current " << current + 1);
      const auto band = geometry.Header(*record, current, 0, true);
      const std::vector<int> covered = CoveredSquares(geometry, band, kTraces, font);
      EXPECT_EQ(std::count(covered.begin(), covered.end(), active), 0) << band.number.text;
      // The label stays in the view, clear of the time axis' margin.
      EXPECT_GE(band.number.x, geometry.context.axisMargin);
      EXPECT_LE(band.number.x + font.Width(band.number.text), 800);
      EXPECT_TRUE(band.number.text.StartsWith(wxString::Format("%d", current + 1)));
    }
  }
  // The first trace shot, F3 made the second active: the first trace's label leaves its marker
  // alone by giving the bare number.
  for (int i = 0; i < kTraces; ++i) record->Item(i)->MapItem.stack = i == 1;
  EXPECT_EQ(geometry.Header(*record, 0, 0, true).number.text, "1");
  // Every trace stacking alike: the channel is named right of the marker, as always.
  for (int i = 0; i < kTraces; ++i) record->Item(i)->MapItem.stack = true;
  EXPECT_EQ(geometry.Header(*record, 0, 0, true).number,
            (DrawText{geometry.ZeroLineX(0) + 8, 0, "1: Channel 1", 0}));
  // The last trace's label ends left of its marker instead of running off the view.
  const auto last = geometry.Header(*record, kTraces - 1, 0, true);
  EXPECT_EQ(last.number.text, "24: Channel 24");
  EXPECT_EQ(last.number.x + font.Width(last.number.text), geometry.ZeroLineX(kTraces - 1) - 8);
}

TEST(RecordViewPrimitives, TheCurrentTraceMarkerLetsItsOwnSquareShowThrough) {
  // Drawn in exclusive-or as the original did: over the background it shows marker ^ background,
  // over the current trace's square the square's state still shows.
  const auto record = MakeArray({{Ramp(4)}, {Ramp(4)}});
  RecordViewGeometry geometry;
  geometry.Update(record.get(), 1, 200, 100, Font());
  const RgbColour background{190, 230, 230}, foreground{0, 0, 100}, empty{192, 192, 192},
      marker{65, 230, 230};
  const int band = geometry.context.timeMargin;
  for (const bool stacking : {true, false}) {
    SCOPED_TRACE(stacking ? "active" : "not active");
    record->Item(0)->MapItem.stack = stacking;
    std::vector<unsigned char> pixels(200 * band * 3);
    PixelCanvas canvas(pixels.data(), 200, band);
    canvas.Fill(background);
    RenderHeaderBand(canvas, geometry.Header(*record, 0, 0, true), 0, 0,
                     {foreground, empty, marker});
    const int x = geometry.ZeroLineX(0);
    // The triangle's wide top row beside the square, and its tip.
    EXPECT_EQ(canvas.PixelAt(x - 5, 1), MarkerColourOver(marker, background));
    // Inside the square, under the triangle: the square's own colour, combined with the marker.
    EXPECT_EQ(canvas.PixelAt(x, 3), MarkerColourOver(marker, stacking ? foreground : empty));
    // Its border too.
    EXPECT_EQ(canvas.PixelAt(x - 3, 3), MarkerColourOver(marker, foreground));
    // The filled and the empty square differ under the marker.
    EXPECT_NE(MarkerColourOver(marker, foreground), MarkerColourOver(marker, empty));
    // The other trace's square, untouched.
    EXPECT_EQ(canvas.PixelAt(geometry.ZeroLineX(1), 4), foreground);
  }
}

TEST(TimeAxes, TicksEveryTenFiftyAndHundredSamplesFromTimeZero) {
  // firstSample -10: index 10 is time zero.
  const std::vector<TimeTick> ticks = TimeTicks(-3, 120, -10);
  std::vector<TimeTick> expected;
  for (int index = 0; index <= 120; index += 10) {
    const int sample = index - 10;
    const auto kind = sample % 100 == 0  ? TimeTick::Long
                      : sample % 50 == 0 ? TimeTick::Middle
                                         : TimeTick::Short;
    expected.push_back({index, sample, kind});
  }
  EXPECT_EQ(ticks, expected);
  EXPECT_EQ(ticks[1].kind, TimeTick::Long);    // index 10, time zero
  EXPECT_EQ(ticks[0].kind, TimeTick::Short);   // index 0, sample -10
  EXPECT_EQ(ticks[6].kind, TimeTick::Middle);  // index 60, sample 50
  EXPECT_EQ(ticks[11].kind, TimeTick::Long);   // index 110, sample 100

  // The trace view labels them in true milliseconds at D = 2 (a 20 ms pre-trigger delay).
  const auto record = MakeArray({{Ramp(400), 0.001, -0.020}});
  TraceViewGeometry trace;
  trace.Update(record.get(), 2, 600, 200, Font());
  ASSERT_EQ(trace.context.firstSample, -10);
  const DrawList axis = trace.TimeAxis(0, 120, 0.001, 40, Font());
  EXPECT_EQ(Texts(axis), (std::vector<wxString>{"[ms]", "0.0", "200.0"}));
  EXPECT_EQ(axis.texts[0].x, 40 + 1);  // in the corner, however far the view is scrolled
  const int y = 200 - trace.context.axisMargin, left = trace.context.timeMargin;
  EXPECT_EQ(axis.texts[1], (DrawText{left + 10 - 10, y + 11, "0.0", 0}));  // centred: 3 chars
  EXPECT_NE(
      std::find(axis.lines.begin(), axis.lines.end(), DrawLine{left + 10, y + 10, left + 10, y}),
      axis.lines.end());
  EXPECT_NE(std::find(axis.lines.begin(), axis.lines.end(), DrawLine{left, y + 4, left, y}),
            axis.lines.end());

  // The record view: "%8.1f" labels and tic lines at the 100s (solid) and 50s (dotted).
  RecordViewGeometry view;
  view.Update(record.get(), 2, 400, 300, Font());
  const DrawList ticks2 = view.TimeAxis(0, 120, 0.001, true, 400, Font());
  EXPECT_EQ(Texts(ticks2), (std::vector<wxString>{"[ms]", "     0.0", "   200.0"}));
  const int xa = view.context.axisMargin - 1, row0 = view.context.timeMargin;
  EXPECT_NE(std::find(ticks2.lines.begin(), ticks2.lines.end(),
                      DrawLine{xa, row0 + 60, 400, row0 + 60, LineStyle::Dotted}),
            ticks2.lines.end());
  EXPECT_NE(std::find(ticks2.lines.begin(), ticks2.lines.end(),
                      DrawLine{xa, row0 + 110, 400, row0 + 110, LineStyle::Solid}),
            ticks2.lines.end());
  EXPECT_EQ(view.TimeAxis(0, 120, 0.001, false, 400, Font()).lines.size(), 13u);  // ticks only
}

TEST(Picks, ThePickIsTheTracesOwnSampleUnderTheCursorAndIsDrawnWhereItLies) {
  // The second trace starts 5 ms after the first: row r shows its sample r - 5.
  const auto record = MakeArray({{Ramp(100)}, {Ramp(100), 0.001, 0.005}});
  const Trace& late = *record->Item(1);
  RecordViewGeometry view;
  view.Update(record.get(), 1, 400, 300, Font());
  const int top = view.context.timeMargin;
  EXPECT_EQ(view.PickAt(late, top + 20, 0), 15);
  EXPECT_EQ(view.PickAt(late, top + 20, 10), 25);
  EXPECT_EQ(view.PickAt(late, top + 2, 0), -1);  // before the trace starts
  EXPECT_EQ(view.PickAt(late, -1, 0), -1);       // no cursor
  view.Update(record.get(), 2, 400, 300, Font());
  EXPECT_EQ(view.PickAt(late, top + 10, 0), 16);  // row 10 - delay 2 = decimated sample 8

  view.Update(record.get(), 1, 400, 300, Font());
  Trace picked = late;
  picked.Pick = 15;
  const DrawList marker = view.PickMarker(picked, 1, 0);
  const int x = view.ZeroLineX(1), w = view.context.traceSpacing / 3;
  EXPECT_EQ(marker.circles, (std::vector<DrawCircle>{{x, top + 20, 8}}));
  EXPECT_EQ(marker.lines, (std::vector<DrawLine>{{x - 4, top + 20, x - w, top + 20},
                                                 {x + 4, top + 20, x + w, top + 20}}));
  EXPECT_FALSE(view.PickMarker(picked, 1, 19).empty());
  EXPECT_TRUE(view.PickMarker(picked, 1, 20).empty());  // scrolled under the header band
  picked.Pick = -1;
  EXPECT_TRUE(view.PickMarker(picked, 1, 0).empty());

  TraceViewGeometry trace;
  trace.Update(record.get(), 1, 600, 200, Font());
  const int left = trace.context.timeMargin, a = (200 - trace.context.axisMargin) / 2;
  EXPECT_EQ(trace.PickAt(late, left + 20, 0), 15);
  picked.Pick = 15;
  const DrawList traceMarker = trace.PickMarker(picked, 0);
  EXPECT_EQ(traceMarker.circles, (std::vector<DrawCircle>{{left + 20, a, 8}}));
  EXPECT_EQ(traceMarker.lines, (std::vector<DrawLine>{{left + 20, a - 4, left + 20, a - 15},
                                                      {left + 20, a + 4, left + 20, a + 15}}));
  picked.Pick = 0;  // column 5 of a view scrolled by 5 stands on the strip's edge
  EXPECT_TRUE(trace.PickMarker(picked, 5).empty());
}

TEST(Readouts, RecordAndTraceViewCursorTexts) {
  const auto record = MakeArray({{Ramp(100)}, {Ramp(100), 0.001, 0.005}});
  RecordViewGeometry view;
  view.Update(record.get(), 1, 400, 300, Font());
  const int top = view.context.timeMargin;
  EXPECT_EQ(view.Readout(top + 10, 0, record->Item(0), 0), "Record view: t=10.000 ms, A/D=10");
  EXPECT_EQ(view.Readout(top + 10, 0, record->Item(1), 0), "Record view: t=10.000 ms, A/D=5");
  EXPECT_EQ(view.Readout(-1, 0, record->Item(0), 0), "Record view:  ");
  view.Update(record.get(), 2, 400, 300, Font());
  EXPECT_EQ(view.Readout(top + 10, 0, record->Item(0), 0), "Record view: t=20.000 ms, A/D=20");
  EXPECT_EQ(view.Readout(top + 90, 0, record->Item(0), 0), "Record view: t=180.000 ms, A/D=0");

  TraceViewGeometry trace;
  trace.Update(record.get(), 1, 600, 200, Font());
  const int left = trace.context.timeMargin;
  EXPECT_EQ(trace.Readout(left + 15, left + 10, 0, record->Item(0), 0),
            "Trace view: t=15.000 ms, dT=5.000 ms (200.0 Hz), A/D=15");
  EXPECT_EQ(trace.Readout(left + 10, left + 15, 0, record->Item(0), 0),
            "Trace view: t=10.000 ms, dT=-5.000 ms (200.0 Hz), A/D=10");
  EXPECT_EQ(trace.Readout(left + 15, left + 15, 0, record->Item(0), 0),
            "Trace view: t=15.000 ms, dT=0.000 ms (n/a), A/D=15");
  EXPECT_EQ(trace.Readout(left + 15, -1, 0, record->Item(0), 0),
            "Trace view: t=15.000 ms,  A/D=15");
  EXPECT_EQ(trace.Readout(-1, left, 0, record->Item(0), 0), "Trace view:   ");
}

TEST(Readouts, SampleValuesByDisplayUnitAndTheTraceInfoLine) {
  struct Case {
    int unit;
    const char* text;
  };
  for (const Case& c :
       {Case{0, "A/D=-1235"}, Case{1, "A/D=-1234.6 uV"}, Case{2, "A/D=-1234.568 mV"},
        Case{3, "A/D=-1234.568 mm/s"}, Case{4, "A/D=-1234.568 cm/s"}, Case{9, "A/D=-1235"}}) {
    EXPECT_EQ(FormatSampleValue(-1234.5678, c.unit), c.text) << c.unit;
  }
  const auto record = MakeArray({{std::vector<double>(4096), 0.00025, 0.0, 3}});
  Trace trace = *record->Item(0);
  trace.Number = 12;
  EXPECT_EQ(TraceInfoLine(trace), "#12 [T=250 us, D=0 ms, Len=4096 S=3]");
  // The delay as the record file says it, to the microsecond: a part of a millisecond is shown.
  for (const auto& [delay, shown] : {std::pair{-0.051, "-51"}, std::pair{0.0025, "2.5"},
                                     std::pair{-0.0122, "-12.2"}, std::pair{19.19996, "19199.96"},
                                     std::pair{-1e-9, "0"}}) {
    trace.Delay = delay;
    EXPECT_EQ(TraceInfoLine(trace), wxString::Format("#12 [T=250 us, D=%s ms, Len=4096 S=3]", shown));
  }
}

TEST(TraceViewKeys, TheReferenceCursorFollowsZeroAndTracesWrap) {
  EXPECT_EQ(ReferenceKey(50, -1), 50);
  EXPECT_EQ(ReferenceKey(50, 50), -1);  // a second '0' at the same place removes it
  EXPECT_EQ(ReferenceKey(60, 50), 60);
  EXPECT_EQ(ReferenceKey(-1, 50), -1);  // hidden cursor: only removes
  EXPECT_EQ(ReferenceKey(-1, -1), -1);
  EXPECT_EQ(WrapTrace(4, 5, true), 0);
  EXPECT_EQ(WrapTrace(0, 5, false), 4);
  EXPECT_EQ(WrapTrace(2, 5, true), 3);
  EXPECT_EQ(WrapTrace(2, 5, false), 1);
  EXPECT_EQ(WrapTrace(0, 0, true), 0);
}

TEST(FrequencyView, FrequencyTicksLabelledWhileTheyStandApart) {
  for (int charWidth : {7, 9}) {
    SCOPED_TRACE(charWidth);
    FrequencyViewGeometry view;
    const int left = 5 * charWidth;
    view.Update(left + 5 + 500, 300, Font(charWidth, 12));  // a plot 500 pixels wide
    ASSERT_EQ(view.PlotWidth(), 500);
    const int bottom = view.PlotHeight() + 5;
    const DrawList axes = view.Axes(3, 1000, 120, Font(charWidth, 12));
    std::vector<wxString> labels;
    for (const DrawText& t : axes.texts) {
      if (t.y == bottom) labels.push_back(t.text);
    }
    // Ticks every 100 Hz, 50 pixels apart: all labelled while 6 characters take less.
    const std::vector<wxString> all = {"0",   "100", "200", "300", "400", "500",
                                       "600", "700", "800", "900", "1000"};
    EXPECT_EQ(labels, (charWidth * 6 < 50 ? all : std::vector<wxString>{"0", "500", "1000"}));
    int ticks = 0;
    for (const DrawLine& l : axes.lines) {
      if (l.y1 == bottom - 1) {
        const int k = (l.x1 - left) / 50;
        EXPECT_EQ(l.x1, left + 50 * k);
        EXPECT_EQ(l.y2, bottom - (k % 5 == 0 ? 8 : 5));
        ++ticks;
      }
    }
    EXPECT_EQ(ticks, 11);
    EXPECT_EQ(axes.rects, (std::vector<DrawRect>{{left, 5, 500, view.PlotHeight(), false}}));
  }
  FrequencyViewGeometry view;
  view.Update(40, 300, Font());  // no plot width: no frequency ticks, no endless loop
  EXPECT_EQ(view.Axes(1, 1000, 120, Font()).lines.size(), 5u);  // the level ticks only
  view.Update(540, 300, Font());
  EXPECT_EQ(view.Axes(1, 0, 120, Font()).lines.size(), 5u);
}

TEST(FrequencyView, LevelTicksByDynamicRange) {
  struct Case {
    int range;
    std::vector<wxString> labels;
  };
  const Case cases[] = {
      {120, {"0", "24", "48", "72", "96"}},
      {60, {"0", "12", "24", "36", "48"}},
      {30, {"0", "6", "12", "18", "24"}},
      {24, {"0", "3", "6", "9", "12", "15", "18", "21"}},
  };
  FrequencyViewGeometry view;
  view.Update(600, 300, Font());
  const int left = view.Left(), height = view.PlotHeight();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.range);
    const DrawList axes = view.Axes(1, 1000, c.range, Font());
    std::vector<wxString> labels;
    for (const DrawText& t : axes.texts) {
      if (t.x == left - 4 * 7) labels.push_back(t.text);
    }
    EXPECT_EQ(labels, c.labels);
    const int step = LevelTickStep(c.range);
    for (std::size_t j = 0; j < c.labels.size(); ++j) {
      const int y = static_cast<int>(5 + static_cast<double>(j) * step * height / c.range);
      EXPECT_NE(std::find(axes.lines.begin(), axes.lines.end(), DrawLine{left, y, left + 4, y}),
                axes.lines.end())
          << j;
    }
  }
}

TEST(FrequencyView, CurveColumnsTakeTheHighestLevelOfTheirBinsAndLieFlatBeyondNyquist) {
  // 8 bins at 1 ms: 125 Hz apart, Nyquist 500 Hz.
  const PixelVector pixels = {10, 20, 5, 30, 40, 0, 0, 0};
  FrequencyViewGeometry view;
  view.Update(35 + 5 + 8, 300, Font());  // W = 8: one bin per column up to 1000 Hz
  const int bottom = view.PlotHeight() + 5;
  // Each column takes the highest level (smallest row) from the previous column's bin to its own.
  EXPECT_EQ(view.CurveColumns(pixels, 0.001, 1000),
            (std::vector<int>{15, 15, 10, 10, 35, bottom, bottom, bottom, bottom}));
  view.Update(35 + 5 + 4, 300, Font());  // W = 4: two bins per column
  EXPECT_EQ(view.CurveColumns(pixels, 0.001, 1000), (std::vector<int>{15, 10, 10, bottom, bottom}));
  const DrawList curve = view.Curve(pixels, 0.001, 1000);
  EXPECT_EQ(curve.lines.front(), (DrawLine{36, 15, 35, 15}));
  EXPECT_EQ(curve.lines[1], (DrawLine{37, 10, 36, 15}));
  for (int maxFreq : {0, -5}) EXPECT_TRUE(view.CurveColumns(pixels, 0.001, maxFreq).empty());
  EXPECT_TRUE(view.CurveColumns(pixels, 0.0, 1000).empty());
  EXPECT_TRUE(view.CurveColumns(PixelVector{}, 0.001, 1000).empty());
  view.Update(35, 300, Font());  // W < 0
  EXPECT_TRUE(view.CurveColumns(pixels, 0.001, 1000).empty());
}

TEST(FrequencyView, TheReadoutOnTheCurvesPeakReadsThePeak) {
  // A line between two bins (levels fall 3 dB a bin away from bin 37 of 1000 at 0.1 ms, 10 Hz
  // apart) on plot widths that put several bins, or less than one, into a column.
  std::vector<double> levels(1000);
  for (int k = 0; k < 1000; ++k) levels[k] = k == 37 ? 0.0 : -3.0 * std::abs(k - 37) - (k == 38 ? 0.5 : 0.0);
  const int range = 120;
  for (int width : {333, 500, 999, 2000}) {
    for (int maxFreq : {1000, 2000, 5000}) {
      SCOPED_TRACE(testing::Message() << "W " << width << ", " << maxFreq << " Hz");
      FrequencyViewGeometry view;
      view.Update(35 + 5 + width, 300, Font());
      ASSERT_EQ(view.PlotWidth(), width);
      PixelVector pixels;
      for (double level : levels) {
        pixels.push_back(static_cast<std::int32_t>(std::min(std::fabs(level * view.PlotHeight() / range),
                                                            double(view.PlotHeight()))));
      }
      const std::vector<int> columns = view.CurveColumns(pixels, 0.0001, maxFreq);
      // The column the curve draws highest: its readout is the line's own level, 0 dB.
      const int top = static_cast<int>(std::min_element(columns.begin(), columns.end()) -
                                       columns.begin());
      EXPECT_TRUE(view.Readout(view.Left() + top, maxFreq, levels, 0.0001).Contains("Level=0.0 dB"))
          << "column " << top;
      // Every column reads the level it is drawn at.
      for (int x = 0; x <= width; ++x) {
        const wxString readout = view.Readout(view.Left() + x, maxFreq, levels, 0.0001);
        double level = 0;
        ASSERT_TRUE(readout.AfterFirst('=').AfterFirst('=').BeforeFirst(' ').ToCDouble(&level))
            << readout;
        const int row = static_cast<int>(std::min(std::fabs(level) * view.PlotHeight() / range,
                                                  double(view.PlotHeight())));
        EXPECT_LE(std::abs(row + 5 - columns[x]), 1) << "column " << x;
      }
    }
  }
}

TEST(FrequencyView, CursorReadoutAndResize) {
  FrequencyViewGeometry view;
  const int left = 35;
  view.Update(left + 4 + 1000, 300, Font());  // the readout's width: 1000 pixels
  std::vector<double> spectrum(100);
  for (int k = 0; k < 100; ++k) spectrum[k] = -0.5 * k;
  // 100 bins at 1 ms: 10 Hz apart, Nyquist 500 Hz; the plot is 999 pixels wide for 1000 Hz.
  const double perPixel = 1000.0 / view.PlotWidth();
  EXPECT_EQ(view.Readout(left + 250, 1000, spectrum, 0.001),
            TextCodec::CFormat("Freq. view: f=%.1f Hz,  Level=-12.5 dB", 250 * perPixel));
  EXPECT_EQ(view.Readout(left + 600, 1000, spectrum, 0.001),
            TextCodec::CFormat("Freq. view: f=%.1f Hz,  Level=n/a", 600 * perPixel));
  EXPECT_EQ(view.Readout(-1, 1000, spectrum, 0.001), "Freq. view:  ");
  EXPECT_EQ(view.CursorLow(), left);
  EXPECT_EQ(view.CursorHigh(), left + 4 + 1000 - 6);
  EXPECT_EQ(view.CursorLine(100), (DrawLine{100, 6, 100, view.PlotHeight() + 4}));

  struct Case {
    int cursor, expected;
  };
  for (const Case& c : {Case{-1, -1}, Case{20, 35}, Case{35, 35}, Case{400, 400}, Case{594, 594},
                        Case{595, 594}, Case{700, 594}}) {
    EXPECT_EQ(FrequencyCursorAfterResize(c.cursor, 35, 600), c.expected) << c.cursor;
  }
}

TEST(ViewBase, TranslatedTextsAreFilledInNotFormatted) {
  EXPECT_EQ(FillTranslated("Trace #%d", {"12"}), "Trace #12");
  EXPECT_EQ(FillTranslated("Freq. view: %s %s", {"f=1.0 Hz, ", "Level=n/a"}),
            "Freq. view: f=1.0 Hz,  Level=n/a");
  // A value is never read as a format, and fields without a value stay as they are.
  EXPECT_EQ(FillTranslated("Freq. view: %s %s", {"%s%d%n"}), "Freq. view: %s%d%n %s");
  EXPECT_EQ(FillTranslated("100% %x", {"a"}), "100% %x");
}

TEST(ViewBase, SplitterKeysNeedControlAndMoveTheirSash) {
  struct Case {
    int key;
    bool control, lowerShown;
    SplitterMove move;
  };
  const Case cases[] = {
      {WXK_LEFT, true, true, {true, ID_VERTICAL_SPLITTER, -20}},
      {WXK_RIGHT, true, true, {true, ID_VERTICAL_SPLITTER, 20}},
      {WXK_LEFT, true, false, {true, 0, 0}},  // nothing moves, the layout is still saved
      {WXK_RIGHT, true, false, {true, 0, 0}},
      {WXK_UP, true, false, {true, ID_HORIZONTAL_SPLITTER, -20}},
      {WXK_DOWN, true, true, {true, ID_HORIZONTAL_SPLITTER, 20}},
      {WXK_UP, false, true, {false, 0, 0}},
      {'A', true, true, {false, 0, 0}},
      {WXK_HOME, true, true, {false, 0, 0}},
  };
  for (const Case& c : cases) {
    const SplitterMove move = SplitterKey(c.key, c.control, c.lowerShown);
    EXPECT_EQ(move.consumed, c.move.consumed) << c.key;
    EXPECT_EQ(move.splitterId, c.move.splitterId) << c.key;
    EXPECT_EQ(move.delta, c.move.delta) << c.key;
  }
}

TEST(ViewBase, OnlyTheOtherViewIsRecolouredWhenTheFocusMoves) {
  const SystemConfig& config = *SystemConfig::GetInstance();
  EXPECT_EQ(FocusColours(ID_TRACE_VIEW, true, config), ActiveViewColours(config));
  EXPECT_EQ(FocusColours(ID_RECORD_VIEW, false, config), InactiveViewColours(config));
  EXPECT_EQ(FocusColours(ID_FREQUENCY_VIEW, true, config)->background,
            config.ActivePlotBackgroundColour);
  EXPECT_EQ(FocusColours(ID_FREQUENCY_VIEW, false, config)->background,
            config.PlotBackgroundColour);
  for (int other : {6001, 6007, 0, -1}) EXPECT_FALSE(FocusColours(other, true, config)) << other;
}
