// RecordViewGeometry: the record view's layout, primitives, key rules and readout.
#include "display/RecordViewGeometry.h"

#include <wx/defs.h>
#include <wx/intl.h>

#include <algorithm>
#include <cstdint>

#include "display/DisplayMath.h"
#include "display/TimeTicks.h"
#include "display/TranslatedFormat.h"
#include "display/ViewBaseRules.h"
#include "records/TextCodec.h"
#include "records/TraceArray.h"

using display::ClampToInt;

// The drawing, hit-test and cursor methods work from what is stored here, so this must run again
// whenever the traces, decimation, client size or font metrics change. With characters 6 wide and
// 13 high, a client width of 653 and 12 traces, timeMargin is 14, axisMargin 53, traceSpacing 600
// / 12 = 50 and amplitude 25.
void RecordViewGeometry::Update(const TraceArray* traces, int decimation, int clientWidth,
                                int clientHeight, const TextMetrics& text) {
  traceCount_ = traces ? static_cast<int>(traces->GetCount()) : 0;
  // A factor below 1 is raised to 1 before SetTimeRange and the row and sample conversions use it.
  decimation_ = std::max(decimation, 1);
  clientWidth_ = clientWidth;
  clientHeight_ = clientHeight;
  text_ = text;
  context.timeMargin = text.charHeight + 1;
  context.axisMargin = 8 * text.charWidth + 5;
  // The count is tested first, so that an empty record does not divide by zero. With more traces
  // than pixels the integer division gives 0, and all zero lines then fall on the same x.
  context.traceSpacing =
      traceCount_ > 0 ? std::max(clientWidth - context.axisMargin, 0) / traceCount_ : 0;
  context.amplitude = context.traceSpacing / 2;
  context.SetTimeRange(traces, decimation_);
}

int RecordViewGeometry::VirtualHeight() const {
  return ClampToInt(static_cast<std::int64_t>(context.timeMargin) + context.sampleCount);
}

int RecordViewGeometry::ZeroLineX(int trace) const {
  // The terms are summed in 64 bits, so a large trace index cannot overflow int before the clamp.
  // With margin 53, amplitude 25 and spacing 50, trace 2 stands at 53 + 25 + 100 = 178.
  return ClampToInt(static_cast<std::int64_t>(context.axisMargin) + context.amplitude +
                    static_cast<std::int64_t>(trace) * context.traceSpacing);
}

int RecordViewGeometry::TraceAt(int x, int y) const {
  // Points left of the margin must be turned away before the division, which truncates toward
  // zero: 10 pixels left of it, -10 / 50 would give trace 0. The spacing test keeps the division
  // from a zero divisor.
  if (y >= context.timeMargin || x < context.axisMargin || context.traceSpacing <= 0) return -1;
  const int index = (x - context.axisMargin) / context.traceSpacing;
  return index < traceCount_ ? index : -1;
}

RecordViewGeometry::RowRange RecordViewGeometry::PaintRows(int boxTop, int boxBottom,
                                                           int scroll) const {
  // Both ends reach beyond the box. With timeMargin 14, scroll 100 and a box from 50 to 80, rows
  // 136 to 166 lie in the box and the result is 135 to 179. Neither end is limited to existing
  // rows here; TraceLines does that.
  return {ClampToInt(static_cast<std::int64_t>(boxTop) + scroll - context.timeMargin - 1),
          ClampToInt(static_cast<std::int64_t>(boxBottom) + scroll - 1)};
}

int RecordViewGeometry::CursorRow(int cursorRow, int scroll) const {
  // Inverts the placement of row r at logical y = timeMargin + r. The result is negative for a
  // cursor above row 0, and is not checked against the number of rows.
  return ClampToInt(static_cast<std::int64_t>(scroll) + cursorRow - context.timeMargin);
}

RecordViewGeometry::HeaderBand RecordViewGeometry::Header(const TraceArray& traces,
                                                          int currentTrace, int top,
                                                          bool spreadMarkers) const {
  HeaderBand band;
  // The smaller of the count seen by Update and the count now keeps Item(i) inside the array, and
  // keeps out traces the current spacing was not computed for.
  const int count = std::min(traceCount_, static_cast<int>(traces.GetCount()));
  if (spreadMarkers) {
    for (int i = 0; i < count; ++i) {
      const Trace& trace = *traces.Item(i);
      const int x = ZeroLineX(i) - 3;
      band.spread.rects.push_back({x, top + 1, 7, 7, trace.MapItem.stack});
      if (trace.MapItem.polarity < 0) band.spread.rects.push_back({x, top + 10, 7, 2, true});
    }
  }
  // Without a valid current trace the squares and bars are still returned, with an empty marker
  // and label.
  if (currentTrace < 0 || currentTrace >= count) return band;
  const int x = ZeroLineX(currentTrace);
  // Each row is one pixel shorter on both sides than the one above, from x - 6 in row 1 to x - 1
  // in row 6; the single point in row 7 is the tip.
  for (int row = 1; row <= 6; ++row)
    band.marker.Line(x - 7 + row, top + row, x + 8 - row, top + row);
  band.marker.Point(x, top + 7);
  const Trace& current = *traces.Item(currentTrace);
  const int number = static_cast<int>(current.Number);
  const wxString shortLabel = TextCodec::CFormat("%d", number);
  // The acquisition window (the one with spread markers) names the channel the trace records.
  const wxString longLabel =
      spreadMarkers && current.MapItem.channel >= 1
          ? TranslatedFormat("%d: Channel %d", {number, current.MapItem.channel})
          : shortLabel;

  // The markers the label must leave visible: those of the traces that stand out, the stack
  // state fewer traces have (the one active trace of an optimum-offset record: where the next
  // shot goes) and every negative polarity. When all traces stack alike none stands out.
  std::vector<int> standOut;
  if (spreadMarkers) {
    int stacking = 0;
    for (int i = 0; i < count; ++i) stacking += traces.Item(i)->MapItem.stack ? 1 : 0;
    for (int i = 0; i < count; ++i) {
      if (i == currentTrace) continue;
      const TraceMapItem& item = traces.Item(i)->MapItem;
      // Doubling compares with half the count without rounding. With 1 of 24 traces stacking, 2 <
      // 24 makes that one stand out and 2 > 24 is false for the rest; at 12 of 24 both tests fail
      // and neither state stands out.
      const bool fewer = item.stack ? 2 * stacking < count : 2 * stacking > count;
      if (fewer || item.polarity < 0) standOut.push_back(ZeroLineX(i));
    }
  }
  const auto hidden = [&](int left, int width) {
    int n = 0;
    for (int x0 : standOut) {
      // Overlap of two half-open spans: the 7 pixel square covers x0 - 3 up to but not including
      // x0 + 4. For x0 = 100 a label starting at 103 hides it, one starting at 104 does not.
      if (left < x0 + 4 && x0 - 3 < left + width) ++n;
    }
    return n;
  };
  // Right of the marker, else left of it clear of the time axis' unit label; the long label
  // before the bare trace number. The first place that fits and hides no marker that stands out,
  // else the one that hides the fewest.
  struct Place {
    int x;
    wxString text;
  };
  std::vector<Place> places;
  // The order of insertion is the order of preference: long label right, long label left, then the
  // bare number right and left. Places that do not fit are not entered.
  for (const wxString& text : {longLabel, shortLabel}) {
    const int width = text_.Width(text);
    if (x + 8 + width <= clientWidth_) places.push_back({x + 8, text});
    if (x - 8 - width >= context.axisMargin) places.push_back({x - 8 - width, text});
    // When there is no channel to name, both labels are equal and a second pass would only enter
    // the same places again.
    if (text == shortLabel) break;
  }
  // Stays in force when no place fits: the long label then goes to the right, even past the edge
  // of the view.
  Place chosen{x + 8, longLabel};
  int fewest = -1;
  for (const Place& place : places) {
    const int n = hidden(place.x, text_.Width(place.text));
    // The strict comparison lets the earlier place win a tie: with 2, 1 and 1 markers hidden, the
    // second place is taken.
    if (fewest < 0 || n < fewest) {
      chosen = place;
      fewest = n;
    }
    if (n == 0) break;
  }
  band.number = {chosen.x, top, chosen.text};
  return band;
}

void RenderHeaderBand(PixelCanvas& canvas, const RecordViewGeometry::HeaderBand& band, int dx,
                      int dy, const HeaderBandColours& colours) {
  for (const DrawRect& r : band.spread.rects) {
    canvas.FillRect(r.x + dx, r.y + dy, r.width, r.height, colours.foreground);
    // An unfilled square is the full square with its inside painted over, leaving a one pixel
    // frame. The size test keeps the inner width and height positive.
    if (!r.filled && r.width > 2 && r.height > 2) {
      canvas.FillRect(r.x + dx + 1, r.y + dy + 1, r.width - 2, r.height - 2, colours.emptySquare);
    }
  }
  // The marker in exclusive-or: over a trace's own square that square still shows, filled or
  // not, in the marker's colours.
  canvas.SetXor(true);
  canvas.Draw(band.marker, dx, dy, colours.marker);
  // The mode belongs to the canvas, so it is switched back for whatever is drawn on it next.
  canvas.SetXor(false);
}

DrawList RecordViewGeometry::TimeAxis(int first, int last, double interval, bool ticLines,
                                      int virtualWidth, const TextMetrics& text) const {
  DrawList axis;
  const int row0 = context.timeMargin;
  const int xa = context.axisMargin - 1;
  // The label's height follows first, not row 0. With a character height of 13 and timeMargin 14,
  // first = 100 puts its top at 14 + 100 - 15 = 99.
  axis.Text(1, ClampToInt(static_cast<std::int64_t>(row0) + first - (text.charHeight + 2)),
            wxGetTranslation("[ms]"));
  for (const TimeTick& tick : TimeTicks(first, last, context.firstSample)) {
    const int y = ClampToInt(static_cast<std::int64_t>(row0) + tick.index);
    // The numeric value of the tick's kind is its length in pixels, so changing those values
    // changes the drawing. Ticks end at xa, the last column before the axis margin ends.
    axis.Line(xa - tick.kind, y, xa, y);
    if (tick.kind == TimeTick::Long) {
      axis.Text(1, y - text.charHeight / 2,
                TextCodec::CFormat("%8.1f", TickMilliseconds(tick.sample, decimation_, interval)));
      if (ticLines) axis.Line(xa, y, virtualWidth, y);
    } else if (tick.kind == TimeTick::Middle && ticLines) {
      axis.Line(xa, y, virtualWidth, y, LineStyle::Dotted);
    }
  }
  return axis;
}

DrawList RecordViewGeometry::PickMarker(const Trace& trace, int traceIndex, int scroll) const {
  DrawList marker;
  if (trace.Pick < 0) return marker;
  const int row = context.RowOfSample(trace, decimation_, trace.Pick);
  const std::int64_t y = static_cast<std::int64_t>(context.timeMargin) + row;
  // y is logical, so the scroll is taken off before comparing with the header band. Unscrolled, a
  // pick on row 0 has y equal to timeMargin and gets no marker; one on row 1 does.
  if (y - scroll <= context.timeMargin) return marker;
  const int x = ZeroLineX(traceIndex);
  const int cy = ClampToInt(y);
  // The minimum of 10 keeps whiskers visible when traces are dense: a spacing of 50 gives 16, a
  // spacing of 20 gives 6, raised to 10.
  const int whisker = std::max(context.traceSpacing / 3, 10);
  marker.circles.push_back({x, cy, 8});
  marker.Line(x - 4, cy, x - whisker, cy);
  marker.Line(x + 4, cy, x + whisker, cy);
  return marker;
}

int RecordViewGeometry::PickAt(const Trace& trace, int cursorRow, int scroll) const {
  if (cursorRow < 0) return -1;
  return context.SampleAtRow(trace, decimation_, CursorRow(cursorRow, scroll));
}

wxString RecordViewGeometry::Readout(int cursorRow, int scroll, const Trace* current,
                                     int unit) const {
  wxString time, value;
  if (cursorRow >= 0 && current != nullptr) {
    const int row = CursorRow(cursorRow, scroll);
    // Time counts from the row sampleOffset, so rows above it read as negative. With decimation 2,
    // an interval of 0.0005 s, offset 20 and row 120, j is 100 and the time 100.000 ms.
    const std::int64_t j = static_cast<std::int64_t>(row) - context.sampleOffset;
    time = TextCodec::CFormat(
        "t=%.3f ms,", decimation_ * current->SampleInterval * 1000.0 * static_cast<double>(j));
    const int sample = context.SampleAtRow(*current, decimation_, row);
    // A row outside the trace's samples still shows its time, with the value formatted as 0.
    value = FormatSampleValue(sample >= 0 ? current->GetValue(sample, unit) : 0.0, unit);
  }
  return "Record view: " + time + " " + value;
}

namespace {

// The lines of one trace of n rows, p(k) its deflection at row k.
template <class Deflection>
DrawList TraceLines(int n, const Deflection& p, int first, int last, int style, bool hasData) {
  DrawList lines;
  // A negative last means up to the final row. For an empty trace this gives -1, so the test below
  // returns before p is called.
  if (last < 0 || last > n - 1) last = n - 1;
  first = std::max(first, 0);
  if (first > last) return lines;
  if (!hasData) {
    lines.Line(0, first, 0, last, LineStyle::Dotted);
    return lines;
  }
  lines.Point(p(first), first);
  switch (style) {
    case 0:  // VAR+: positive lobes filled
      if (p(first) > 0) lines.Line(0, first, p(first), first);
      // A row inside a lobe needs only its fill line, whose end forms the outline; other rows are
      // joined to the row before. Deflections 2, 4, -3 from row 0 give a line from 0 to 2, a fill
      // from -1 to 4 on row 1, then a segment from (4, 1) to (-3, 2).
      for (int k = first + 1; k < last; ++k) {
        if (p(k - 1) > 0 && p(k) > 0) {
          lines.Line(-1, k, p(k), k);
        } else {
          lines.Line(p(k - 1), k - 1, p(k), k);
        }
      }
      break;
    case 1:  // VAR-: negative lobes filled
      if (p(first) < 0) lines.Line(0, first, p(first), first);
      for (int k = first + 1; k < last; ++k) {
        if (p(k - 1) < 0 && p(k) < 0) {
          // Drawn from the deflection rightwards, so the fill ends at +1, just across the zero
          // line.
          lines.Line(p(k), k, 1, k);
        } else {
          lines.Line(p(k - 1), k - 1, p(k), k);
        }
      }
      break;
    case 2:  // Wiggle
      for (int k = first + 1; k < last; ++k) lines.Line(p(k - 1), k - 1, p(k), k);
      break;
    case 3:  // Dotted
      for (int k = first + 1; k < last; ++k) lines.Point(p(k), k);
      break;
    default:
      break;
  }
  return lines;
}

}  // namespace

DrawList RecordTraceLines(const PixelVector& p, int first, int last, int style, bool hasData) {
  return TraceLines(
      static_cast<int>(p.size()), [&p](int k) { return p[static_cast<std::size_t>(k)]; }, first,
      last, style, hasData);
}

DrawList RecordTraceLines(const ScaledTrace& p, int first, int last, int style, bool hasData) {
  const int n = static_cast<int>(p.size());
  const std::int16_t* narrow = p.data();
  // The choice is made once per trace, so the loops read the 16-bit values directly; otherwise
  // each row goes through the trace's own index operator. Both ways hand TraceLines plain int
  // deflections.
  if (narrow != nullptr && p.AllNarrow()) {
    return TraceLines(
        n, [narrow](int k) { return static_cast<int>(narrow[k]); }, first, last, style, hasData);
  }
  return TraceLines(
      n, [&p](int k) { return p[static_cast<std::size_t>(k)]; }, first, last, style, hasData);
}

bool RecordViewPagingAllowed(bool projectRecord, bool acquisitionWindowFound,
                             bool acquisitionAboveNotArmed) {
  return !projectRecord || (acquisitionWindowFound && !acquisitionAboveNotArmed);
}

TraceKeyResult RecordViewTraceKey(int keyCode, int currentTrace, int count, bool pagingAllowed,
                                  const std::function<StatusCode(int direction)>& stepTraceFiles) {
  TraceKeyResult result;
  result.currentTrace = currentTrace;
  // Without traces there is no valid index, so the key stays unhandled and stepTraceFiles is not
  // called.
  if (count <= 0) return result;
  const int lastTrace = count - 1;
  switch (keyCode) {
    case WXK_HOME:
      result.handled = true;
      result.currentTrace = 0;
      return result;
    case WXK_END:
      result.handled = true;
      result.currentTrace = lastTrace;
      return result;
    case WXK_LEFT:
      // This blocks steps inside the record as well as paging, since it comes before the test of
      // the current trace.
      if (!pagingAllowed) return result;
      result.handled = true;
      if (currentTrace > 0) {
        // An index beyond the record is pulled in first: 30 with a count of 24 becomes 23, the
        // last trace.
        result.currentTrace = std::min(currentTrace, count) - 1;
        return result;
      }
      // Without a callback the status falls to the default case, so Left at the first trace wraps
      // round to the last, and Right below wraps to the first.
      switch (stepTraceFiles ? stepTraceFiles(0) : ERR_FILE_NOT_EXISTING) {
        case STATUS_OK:
        case ERR_TRACE_FILE_MISSING:
          result.currentTrace = 0;
          result.rescale = true;
          break;
        case ERR_NO_MORE_TRACE_FILES:
          result.currentTrace = 0;
          break;
        default:
          result.currentTrace = lastTrace;
          break;
      }
      return result;
    case WXK_RIGHT:
      if (!pagingAllowed) return result;
      result.handled = true;
      if (currentTrace < lastTrace) {
        // Any negative index, meaning no current trace, steps to trace 0.
        result.currentTrace = std::max(currentTrace, -1) + 1;
        return result;
      }
      switch (stepTraceFiles ? stepTraceFiles(1) : ERR_FILE_NOT_EXISTING) {
        case STATUS_OK:
        case ERR_TRACE_FILE_MISSING:
        // Unlike for Left, running out of files also asks for a rescale here, so the two switches
        // cannot be merged as they stand.
        case ERR_NO_MORE_TRACE_FILES:
          result.currentTrace = lastTrace;
          result.rescale = true;
          break;
        default:
          result.currentTrace = 0;
          break;
      }
      return result;
    default:
      return result;
  }
}
