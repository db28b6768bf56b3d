// The frequency view without a window: the amplitude spectrum of the current trace in dB below
// its peak, frequency running linearly from 0 Hz at the left to MaxFreq at the right, level from
// 0 dB at the top to FFTDynamicRange dB below it at the bottom. Geometry, the frame with both
// axes, the curve (one line per pixel column, the highest level of the bins in a column), the
// cursor's size rule and the readout. The view does not scroll: window and logical coordinates
// are the same.
#pragma once

#include <wx/string.h>

#include <cstddef>
#include <vector>

#include "display/DrawList.h"
#include "display/ScaledTraces.h"
#include "display/TextMetrics.h"
#include "display/ViewContext.h"

class FrequencyViewGeometry {
 public:
  // Recomputes the layout for the client size: L = timeMargin = 5 character widths (the level
  // labels), axisMargin = 2 character heights + 5 (the frequency labels), the plot height
  // Hp = traceSpacing = amplitude = height - axisMargin (not below 0) and width W = width - L - 5.
  void Update(int clientWidth, int clientHeight, const TextMetrics& text);

  // The scaler's context (only amplitude matters to the spectrum).
  ViewContext context;

  int Left() const { return context.timeMargin; }
  int PlotWidth() const { return plotWidth_; }
  int PlotHeight() const { return context.amplitude; }
  // The plot frame: (L, 5) with width W and height Hp; pixel row r of the spectrum at y = r + 5.
  DrawRect Frame() const { return {Left(), 5, plotWidth_, PlotHeight(), false}; }

  // The cursor lives inside the frame: from L to the last column inside it, width - 6.
  int CursorLow() const { return Left(); }
  int CursorHigh() const { return clientWidth_ - 6; }
  // The cursor line at window x: from y = 6 to Hp + 4, inside the frame.
  DrawLine CursorLine(int cursorX) const;

  // The frame outline, "Trace #%d" and "[Hz]" below it, the frequency ticks (every MaxFreq / 10
  // Hz; long and labelled at 0, 5 and 10 tenths, the others labelled only while they stand more
  // than 6 character widths apart), "[dB]" at the left and the level ticks labelled in dB below
  // the peak (every 24 dB above 119 dB of range, 12 above 41, 6 from 30, else 3; none at the
  // bottom of the range).
  DrawList Axes(int traceNumber, int maxFreq, int dynamicRange, const TextMetrics& text) const;

  // The window y of the curve in plot columns x = 0 .. W, the frequency of column x being
  // x MaxFreq / W: the row of the nearest bin, the highest level (smallest row) of all bins
  // since the previous column, and the bottom of the frame beyond the Nyquist frequency.
  // Empty when W or MaxFreq is not above 0, the interval not above 0 or there are no bins.
  std::vector<int> CurveColumns(const PixelVector& pixels, double interval, int maxFreq) const;
  // The curve as lines, column x from (L + x + 1, y(x)) back to (L + x, y(x - 1)).
  DrawList Curve(const PixelVector& pixels, double interval, int maxFreq) const;

  // "Freq. view: f=%.1f Hz, Level=%.1f dB" for the cursor at plot column x = cursorX - L
  // (frequency x MaxFreq / W; the highest level of the bins the curve draws in that column,
  // "Level=n/a" outside the plot or beyond the Nyquist frequency); both parts empty without a
  // cursor.
  wxString Readout(int cursorX, int maxFreq, const std::vector<double>& spectrum,
                   double interval) const;

 private:
  // The bins the curve draws in plot column x: from the previous column's nearest bin to this
  // column's nearest bin. False outside the plot, beyond the Nyquist frequency or without bins.
  bool ColumnBins(int x, std::size_t bins, double interval, int maxFreq, std::size_t* first,
                  std::size_t* last) const;

  int clientWidth_ = 0;
  int clientHeight_ = 0;
  int plotWidth_ = 0;
};

// A shown cursor after a resize, with the margin L and width w from before it: left of L it
// moves to L, at w - 5 or further right to w - 6; a hidden cursor stays hidden.
int FrequencyCursorAfterResize(int cursorX, int left, int width);

// The level step of the frequency view's ticks for a dynamic range in dB.
int LevelTickStep(int dynamicRange);
