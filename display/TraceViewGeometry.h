// The trace view without a window: the current trace alone, time running left to right one
// pixel column per decimated sample, the amplitude axis in a strip at the left and the time axis
// along the bottom. Geometry, the trace's lines, both axes, the pick marker, the reference-cursor
// key and the readout of the cursors.
//
// Coordinates are the view's logical (scrolled) ones unless said: column c lies at logical
// x = timeMargin + c (window x = timeMargin + c - scroll). The trace's lines are in column
// coordinates (x = column, y = -deflection) with their origin at TraceOrigin.
#pragma once

#include <wx/string.h>

#include "display/DrawList.h"
#include "display/ScaledTraces.h"
#include "display/TextMetrics.h"
#include "display/ViewContext.h"

class Trace;
class TraceArray;

class TraceViewGeometry {
 public:
  // Recomputes everything for a view of the given client size over the record at decimation
  // D: the time range of ViewContext::SetTimeRange, timeMargin = 5 character widths,
  // axisMargin = character height + 10, traceSpacing = height - axisMargin (not below 0),
  // amplitude = traceSpacing / 2.
  void Update(const TraceArray* traces, int decimation, int clientWidth, int clientHeight,
              const TextMetrics& text);

  ViewContext context;

  int Decimation() const { return decimation_; }
  // Logical width of the scrolled content: timeMargin + sampleCount.
  int VirtualWidth() const;
  // y0 = height - axisMargin - amplitude: the zero line (deflections are drawn upward from it).
  int ZeroLineY() const;
  DrawPoint TraceOrigin() const { return {context.timeMargin, ZeroLineY()}; }

  // The columns a paint of window columns boxX .. boxX + boxWidth covers, scrolled by `scroll`:
  // first = scroll + boxX - timeMargin - 1, last = scroll + boxX + boxWidth - 1.
  struct ColumnRange {
    int first;
    int last;
  };
  ColumnRange PaintColumns(int boxX, int boxWidth, int scroll) const;

  // The cursors live between the amplitude strip and the right edge of the client area.
  int CursorLow() const { return context.timeMargin; }
  int CursorHigh() const { return clientWidth_ - 1; }
  // The column under a cursor at window x.
  int CursorColumn(int cursorX, int scroll) const;

  // The amplitude axis in the strip left of timeMargin: the axis line, ticks at the top, the
  // zero line and the bottom of the full-scale deflection, "Trace #%d" reading upward and "0".
  DrawList AmplitudeAxis(int traceNumber, int scroll, const TextMetrics& text) const;
  // The time axis over the columns first .. last: ticks every 10 (4 pixels), 50 (7) and 100
  // (10) decimated samples from time zero, the 100s labelled "%.1f" in ms (centred); `interval`
  // is the current trace's. Its unit "[ms]" stands in the corner below the amplitude axis
  // (window x 1, which does not scroll), where no tick label can cover it.
  DrawList TimeAxis(int first, int last, double interval, int scroll,
                    const TextMetrics& text) const;
  // The pick marker of the trace: a circle of 8 pixels at its pick's column on the middle of
  // the plot with a line 11 pixels up and down from it; nothing without a pick or when its
  // window x is not right of the amplitude strip.
  DrawList PickMarker(const Trace& trace, int scroll) const;

  // The trace's own sample index under the cursor, or -1 when the cursor is hidden or outside
  // the trace's samples.
  int PickAt(const Trace& trace, int cursorX, int scroll) const;

  // "Trace view: t=%.3f ms, dT=%.3f ms (%.1f Hz), A/D=...": the cursor's time, its distance
  // from the reference cursor with the matching frequency (only with a reference; "(n/a)" when
  // both stand on one column) and the sample value; the three parts empty without a cursor.
  wxString Readout(int cursorX, int referenceX, int scroll, const Trace* current, int unit) const;

 private:
  int decimation_ = 1;
  int clientWidth_ = 0;
  int clientHeight_ = 0;
};

// The lines and points of the trace view's trace in column coordinates (x = column, y =
// -deflection) over the columns first .. last: first raised to 0, a negative last or one beyond
// the columns taken as the last column. A point at the first column, then for the columns after
// it, by style: 0 VAR+ (positive lobes filled with vertical lines down to y = 1), 1 VAR- (a line
// from the first point to y = -1 when first > 0, negative lobes filled up to y = -1), 2 Wiggle,
// 3 Dotted; any other style only the first point. Nothing when no column is left.
DrawList TraceViewLines(const PixelVector& pixels, int first, int last, int style);

// The reference cursor after '0': a shown reference is removed, and one is set at the cursor
// unless the cursor is hidden or stands where the reference stood.
int ReferenceKey(int cursorX, int referenceX);
