// TraceViewGeometry: the trace view's layout, primitives, reference key and readout.
#include "display/TraceViewGeometry.h"

#include <wx/intl.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "display/DisplayMath.h"
#include "display/TimeTicks.h"
#include "display/ViewBaseRules.h"
#include "records/TextCodec.h"
#include "records/TraceArray.h"

using display::ClampToInt;

namespace {

// A deflection as a y offset: positive values are drawn upward.
inline int Up(int deflection) { return deflection == INT_MIN ? INT_MAX : -deflection; }

}  // namespace

// Everything here follows from the client size and the text metrics, so it must run again when
// either changes or when the record or decimation does; the other methods read what it leaves in
// context.
void TraceViewGeometry::Update(const TraceArray* traces, int decimation, int clientWidth,
                               int clientHeight, const TextMetrics& text) {
  // A decimation below 1 is taken as 1 before SetTimeRange and the later readouts use it.
  decimation_ = std::max(decimation, 1);
  clientWidth_ = clientWidth;
  clientHeight_ = clientHeight;
  context.SetTimeRange(traces, decimation_);
  context.timeMargin = 5 * text.charWidth;
  context.axisMargin = text.charHeight + 10;
  // axisMargin must be set before this and traceSpacing before amplitude. With a height of 400 and
  // a character height of 16 the margin is 26, the spacing 374 and the amplitude 187. In a window
  // lower than its margin the spacing stays 0.
  context.traceSpacing = std::max(clientHeight - context.axisMargin, 0);
  context.amplitude = context.traceSpacing / 2;
}

int TraceViewGeometry::VirtualWidth() const {
  return ClampToInt(static_cast<std::int64_t>(context.timeMargin) + context.sampleCount);
}

// With a height of 400, axisMargin 26 and amplitude 187, y0 is 187, which leaves one amplitude of
// room above it and one below.
int TraceViewGeometry::ZeroLineY() const {
  return clientHeight_ - context.axisMargin - context.amplitude;
}

TraceViewGeometry::ColumnRange TraceViewGeometry::PaintColumns(int boxX, int boxWidth,
                                                               int scroll) const {
  // With timeMargin 40, scroll 200 and a box at 100 of width 50, the result is 259 to 349. Window
  // x 100 shows column 260, so the range starts one column earlier and includes the segment that
  // leads into the box.
  return {ClampToInt(static_cast<std::int64_t>(scroll) + boxX - context.timeMargin - 1),
          ClampToInt(static_cast<std::int64_t>(scroll) + boxX + boxWidth - 1)};
}

int TraceViewGeometry::CursorColumn(int cursorX, int scroll) const {
  // Columns left of the strip's edge come out negative; the sum is made in 64 bits before it is
  // brought to int.
  return ClampToInt(static_cast<std::int64_t>(scroll) + cursorX - context.timeMargin);
}

DrawList TraceViewGeometry::AmplitudeAxis(int traceNumber, int scroll,
                                          const TextMetrics& text) const {
  DrawList axis;
  const int a = context.amplitude;
  // Adding scroll keeps the axis at window x timeMargin - 1 however far the content is scrolled.
  const int x = scroll + context.timeMargin - 1;
  axis.Line(x, 0, x, clientHeight_ - context.axisMargin);
  for (int y : {1, a + 1, 2 * a + 1}) axis.Line(x - 5, y, x, y);
  const wxString label = FillTranslated("Trace #%d", {TextCodec::CFormat("%d", traceNumber)});
  // The text turned by 90 degrees runs upward from its start, so starting half its width below the
  // zero tick centres it there.
  axis.Text(scroll, a + 1 + text.Width(label) / 2, label, 90);
  axis.Text(x - text.charWidth - 6, a + 1 - text.charHeight / 2, "0");
  return axis;
}

DrawList TraceViewGeometry::TimeAxis(int first, int last, double interval, int scroll,
                                     const TextMetrics& text) const {
  DrawList axis;
  const int left = context.timeMargin;
  const int y = clientHeight_ - context.axisMargin;
  axis.Text(scroll + 1, clientHeight_ - text.charHeight - 2, wxGetTranslation("[ms]"));
  for (const TimeTick& tick : TimeTicks(first, last, context.firstSample)) {
    const int x = ClampToInt(static_cast<std::int64_t>(left) + tick.index);
    // The tick's kind is also its length in pixels, so changing those values changes the drawing.
    axis.Line(x, y + tick.kind, x, y);
    if (tick.kind == TimeTick::Long) {
      const wxString label =
          TextCodec::CFormat("%.1f", TickMilliseconds(tick.sample, decimation_, interval));
      // The label starts 11 pixels below the axis line, just under the long tick of 10.
      axis.Text(x - text.Width(label) / 2, y + 11, label);
    }
  }
  return axis;
}

DrawList TraceViewGeometry::PickMarker(const Trace& trace, int scroll) const {
  DrawList marker;
  if (trace.Pick < 0) return marker;
  const std::int64_t column = context.RowOfSample(trace, decimation_, trace.Pick);
  const std::int64_t x = context.timeMargin + column;
  // The test is made on the 64-bit value, before clamping. With timeMargin 40 and scroll 200,
  // column 200 lies at window x 40 and gets no marker, while column 201 does.
  if (x - scroll <= context.timeMargin) return marker;
  const int cx = ClampToInt(x);
  const int a = (clientHeight_ - context.axisMargin) / 2;
  marker.circles.push_back({cx, a, 8});
  marker.Line(cx, a - 4, cx, a - 15);
  marker.Line(cx, a + 4, cx, a + 15);
  return marker;
}

int TraceViewGeometry::PickAt(const Trace& trace, int cursorX, int scroll) const {
  if (cursorX < 0) return -1;
  return context.SampleAtRow(trace, decimation_, CursorColumn(cursorX, scroll));
}

wxString TraceViewGeometry::Readout(int cursorX, int referenceX, int scroll, const Trace* current,
                                    int unit) const {
  wxString time, difference, value;
  if (cursorX >= 0 && current != nullptr) {
    const int column = CursorColumn(cursorX, scroll);
    const std::int64_t reference = referenceX >= 0 ? CursorColumn(referenceX, scroll) : 0;
    // The interval is in seconds, so 0.00025 at decimation 4 makes 1 ms per column.
    const double perColumn = 1000.0 * current->SampleInterval * decimation_;
    // firstSample counts decimated samples, so it is added to the column before the scaling: with
    // firstSample -10 and 1 ms per column, column 60 reads 50.000 ms.
    time = TextCodec::CFormat(
        "t=%.3f ms,",
        static_cast<double>(static_cast<std::int64_t>(column) + context.firstSample) * perColumn);
    if (referenceX >= 0) {
      const double dt = static_cast<double>(column - reference) * perColumn;
      // The zero test keeps 1000 / dt from dividing by zero. The frequency is made positive
      // because the reference may stand right of the cursor: dt of -20 ms gives 50.0 Hz.
      difference = dt != 0.0
                       ? TextCodec::CFormat("dT=%.3f ms (%.1f Hz),", dt, std::fabs(1000.0 / dt))
                       : TextCodec::CFormat("dT=%.3f ms (n/a),", dt);
    }
    const int sample = context.SampleAtRow(*current, decimation_, column);
    // Beyond the trace's own samples the value reads as 0, while the time is still shown.
    value = FormatSampleValue(sample >= 0 ? current->GetValue(sample, unit) : 0.0, unit);
  }
  return "Trace view: " + time + " " + difference + " " + value;
}

DrawList TraceViewLines(const PixelVector& p, int first, int last, int style) {
  DrawList lines;
  const int n = static_cast<int>(p.size());
  first = std::max(first, 0);
  if (last < 0 || last > n) last = n - 1;
  // Both tests are needed before p[first] is read: an empty vector with last 0 passes the first
  // one and is stopped by the second.
  if (first > last || first >= n) return lines;
  lines.Point(first, Up(p[first]));
  switch (style) {
    case 0:  // VAR+
      for (int c = first + 1; c < last; ++c) {
        // A column is filled only when its left neighbour is positive too; otherwise a sloping
        // line joins the two. For 0, 5, 8 the column of 5 gets the slope from 0 and the column of
        // 8 a vertical line.
        if (p[c - 1] > 0 && p[c] > 0) {
          lines.Line(c, Up(p[c]), c, 1);
        } else {
          lines.Line(c, Up(p[c]), c - 1, Up(p[c - 1]));
        }
      }
      break;
    case 1:  // VAR-
      if (first > 0) lines.Line(first, Up(p[first]), first, -1);
      for (int c = first + 1; c < last; ++c) {
        if (p[c - 1] < 0 && p[c] < 0) {
          lines.Line(c, Up(p[c]), c, -1);
        } else {
          lines.Line(c - 1, Up(p[c - 1]), c, Up(p[c]));
        }
      }
      break;
    case 2:  // Wiggle
      for (int c = first + 1; c < last; ++c) lines.Line(c - 1, Up(p[c - 1]), c, Up(p[c]));
      break;
    case 3:  // Dotted
      for (int c = first + 1; c < last; ++c) lines.Point(c, Up(p[c]));
      break;
    default:
      break;
  }
  return lines;
}

// Negative means hidden for both positions. With the reference at 120, a cursor at 120 gives -1,
// one at 200 gives 200 and a hidden one gives -1.
int ReferenceKey(int cursorX, int referenceX) {
  const int old = referenceX;
  referenceX = -1;
  if (cursorX >= 0 && cursorX != old) referenceX = cursorX;
  return referenceX;
}
