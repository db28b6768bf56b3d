// The record view without a window: all traces side by side from left to right, time running
// down one pixel row per decimated sample. Geometry (margins, spacing, zero lines, rows), the
// header hit test, the drawing primitives of the traces, the header band, the time axis and the
// pick markers, the key rules (time cursor, trace keys with paging) and the cursor readout.
//
// Coordinates: "logical" means the view's scrolled coordinates (what the window's prepared
// device context takes); "window" means client coordinates. A trace's lines are in trace-local
// coordinates (x = deflection, y = row) with their origin at TraceOrigin.
#pragma once

#include <wx/string.h>

#include <functional>

#include "display/DrawList.h"
#include "display/PixelCanvas.h"
#include "display/ScaledTraces.h"
#include "display/TextMetrics.h"
#include "display/ViewContext.h"
#include "records/StatusCodes.h"

class Trace;
class TraceArray;

class RecordViewGeometry {
 public:
  // Recomputes everything for a view of the given client size over the record's traces at
  // decimation D: timeMargin = character height + 1, axisMargin = 8 average character widths
  // + 5, traceSpacing = (width - axisMargin) / traces (0 when that is negative), amplitude =
  // traceSpacing / 2, and the time range of ViewContext::SetTimeRange. Without traces the
  // spacing is 0 and the geometry empty.
  void Update(const TraceArray* traces, int decimation, int clientWidth, int clientHeight,
              const TextMetrics& text);

  // The scaler's context; it lives as long as this object.
  ViewContext context;

  int TraceCount() const { return traceCount_; }
  int Decimation() const { return decimation_; }
  int ClientHeight() const { return clientHeight_; }
  // Logical height of the scrolled content: timeMargin + sampleCount.
  int VirtualHeight() const;
  // x0(i) = axisMargin + amplitude + i x traceSpacing, the zero line of trace i.
  int ZeroLineX(int trace) const;
  // The logical point of trace i's deflection 0 at row 0: (x0(i), timeMargin).
  DrawPoint TraceOrigin(int trace) const { return {ZeroLineX(trace), context.timeMargin}; }

  // The trace under a click at window (x, y): only in the header band (y < timeMargin), right
  // of the axis margin, and inside a trace's column (the remainder of the spacing division at
  // the right selects nothing). -1 for none.
  int TraceAt(int x, int y) const;

  // The pixel-vector rows a paint of the window rows boxTop .. boxBottom covers, scrolled by
  // `scroll` pixels: first = boxTop + scroll - timeMargin - 1, last = boxBottom + scroll - 1.
  struct RowRange {
    int first;
    int last;
  };
  RowRange PaintRows(int boxTop, int boxBottom, int scroll) const;

  // The cursor lives between the header band and the bottom of the client area.
  int CursorLow() const { return context.timeMargin; }
  int CursorHigh() const { return clientHeight_ - 1; }
  // The pixel-vector row under the cursor at window row cursorRow.
  int CursorRow(int cursorRow, int scroll) const;

  // The header band, at logical top `top` (the scroll offset): per trace (only when
  // spreadMarkers) a 7 x 7 square at (x0 - 3, top + 1), filled when the trace stacks, and a
  // filled 7 x 2 bar at (x0 - 3, top + 10) for negative polarity; the current-trace marker (a
  // triangle pointing down at x0 of the current trace, drawn in exclusive-or); and the current
  // trace's number, with spread markers (the acquisition window) followed by the channel it
  // records: "3: Channel 25". The label stands at (x0 + 8, top), or, where it would hide the
  // marker of a trace that stands out (the stack state fewer traces have, such as the one active
  // trace of an optimum-offset record, or a negative polarity) or run off the view, ending 8
  // pixels left of x0 (clear of the axis margin); where both would, the bare number is tried the
  // same way, and else the place that hides the fewest such markers is taken.
  struct HeaderBand {
    DrawList spread;
    DrawList marker;
    DrawText number;
  };
  HeaderBand Header(const TraceArray& traces, int currentTrace, int top, bool spreadMarkers) const;

  // The time axis over the rows first .. last, in logical coordinates: the unit label "[ms]",
  // a tick every 10 rows (4 pixels long), 50 (7) and 100 (10) decimated samples counted from
  // time zero, the 100s labelled "%8.1f" in ms, and with tic lines a solid line at the 100s and
  // a dotted one at the 50s from the axis to virtualWidth. `interval` is the first trace's.
  DrawList TimeAxis(int first, int last, double interval, bool ticLines, int virtualWidth,
                    const TextMetrics& text) const;

  // The pick marker of trace i, in logical coordinates: a circle of 8 pixels centred on the
  // trace's zero line at the row its pick is drawn on, with whiskers from 4 pixels out to
  // max(traceSpacing / 3, 10) on both sides; nothing without a pick, or when the centre lies at
  // or above the header band in the window (scrolled by `scroll`).
  DrawList PickMarker(const Trace& trace, int traceIndex, int scroll) const;

  // The trace's own sample index under the cursor (placement inverted), or -1 when the cursor
  // is hidden or the row lies outside the trace's samples.
  int PickAt(const Trace& trace, int cursorRow, int scroll) const;

  // "Record view: t=%.3f ms, A/D=..." for the cursor over the current trace; both parts empty
  // without a cursor ("Record view:" and two blanks).
  wxString Readout(int cursorRow, int scroll, const Trace* current, int unit) const;

 private:
  int traceCount_ = 0;
  int decimation_ = 1;
  int clientWidth_ = 0;
  int clientHeight_ = 0;
  TextMetrics text_;
};

// The colours of the header band: the pen of the squares and bars, the inside of a square whose
// trace does not stack, and the marker colour the current-trace marker is drawn with in
// exclusive-or (over the view's background it shows as marker ^ background).
struct HeaderBandColours {
  RgbColour foreground;
  RgbColour emptySquare;
  RgbColour marker;
};

// Draws the squares, bars and the current-trace marker of `band` (not its label) onto a canvas
// that holds the band's background, moved by (dx, dy).
void RenderHeaderBand(PixelCanvas& canvas, const RecordViewGeometry::HeaderBand& band, int dx,
                      int dy, const HeaderBandColours& colours);

// The lines and points of one trace in the record view, in trace-local coordinates (x = the
// deflection, y = the row), over the rows first .. last limited to the pixel vector: a trace
// without data is one dotted line on its zero line; otherwise a point at the first row and, for
// the rows after it, by style: 0 VAR+ (positive lobes filled with horizontal lines from x = -1),
// 1 VAR- (negative lobes filled to x = +1), 2 Wiggle (segments), 3 Dotted (points); any other
// style only the first point. Nothing when no row is left.
DrawList RecordTraceLines(const PixelVector& pixels, int first, int last, int style, bool hasData);
DrawList RecordTraceLines(const ScaledTrace& pixels, int first, int last, int style, bool hasData);

// What Home, End, Left and Right did to the current trace.
struct TraceKeyResult {
  bool handled = false;  // one of the four keys: repaint the header band, send the trace change
  int currentTrace = 0;
  bool rescale = false;  // the traces were paged: rescale and repaint the whole view
};

// Left and Right of a project record page only while the acquisition window exists and is not
// armed or acquiring; any other record always takes them.
bool RecordViewPagingAllowed(bool projectRecord, bool acquisitionWindowFound,
                             bool acquisitionAboveNotArmed);

// Home, End, Left, Right over `count` traces. Left at the first trace and Right at the last call
// `stepTraceFiles` (0 backward, 1 forward) and act on its status: backward 0 or
// ERR_TRACE_FILE_MISSING -> first trace, rescaled; ERR_NO_MORE_TRACE_FILES -> first trace; any
// other -> the last trace; forward 0, ERR_TRACE_FILE_MISSING or ERR_NO_MORE_TRACE_FILES -> the
// last trace, rescaled; any other -> the first trace. Left and Right do nothing when
// `pagingAllowed` is false; any other key is not handled.
TraceKeyResult RecordViewTraceKey(int keyCode, int currentTrace, int count, bool pagingAllowed,
                                  const std::function<StatusCode(int direction)>& stepTraceFiles);
