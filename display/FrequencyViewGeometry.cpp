// FrequencyViewGeometry: the frequency view's layout, axes, curve and readout.
#include "display/FrequencyViewGeometry.h"

#include <wx/intl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "display/DisplayMath.h"
#include "display/ViewBaseRules.h"
#include "records/TextCodec.h"

using display::ClipToInt;

void FrequencyViewGeometry::Update(int clientWidth, int clientHeight, const TextMetrics& text) {
  clientWidth_ = clientWidth;
  clientHeight_ = clientHeight;
  context.timeMargin = 5 * text.charWidth;
  context.axisMargin = ClipToInt(2.0 * text.charHeight + 5);
  // Character cells of 8 x 16 in a window of 800 x 600 give timeMargin 40, axisMargin 37, a plot
  // height of 563 and a plot width of 755. The height stops at 0 but the width can turn negative,
  // so code that divides by plotWidth_ tests it first.
  context.traceSpacing = context.amplitude = std::max(clientHeight - context.axisMargin, 0);
  plotWidth_ = clientWidth - context.timeMargin - 5;
}

DrawLine FrequencyViewGeometry::CursorLine(int cursorX) const {
  // The end point is not drawn, so the last pixel is at PlotHeight() + 3, just above the frame's
  // bottom edge.
  return {cursorX, 6, cursorX, PlotHeight() + 4};
}

int LevelTickStep(int dynamicRange) {
  if (dynamicRange > 119) return 24;
  if (dynamicRange > 41) return 12;
  if (dynamicRange >= 30) return 6;
  return 3;
}

DrawList FrequencyViewGeometry::Axes(int traceNumber, int maxFreq, int dynamicRange,
                                     const TextMetrics& text) const {
  DrawList axes;
  const int left = Left(), width = plotWidth_, height = PlotHeight();
  const int cw = text.charWidth, ch = text.charHeight;
  axes.rects.push_back(Frame());
  axes.Text(2, clientHeight_ - ch - 2,
            FillTranslated("Trace #%d", {TextCodec::CFormat("%d", traceNumber)}));
  axes.Text(left + width / 2 - 2 * cw, clientHeight_ - ch - 2, wxGetTranslation("[Hz]"));

  if (maxFreq > 0 && width > 0) {
    const int step = maxFreq / 10;
    const int bottom = height + 5;
    // Worked out in double, because the product of frequency and width could overflow an int.
    const double tickDistance = static_cast<double>(step) * width / maxFreq;
    for (int k = 0; k <= 10; ++k) {
      const int f = k * step;
      const int x = left + ClipToInt(static_cast<double>(f) * width / maxFreq);
      const bool major = k == 0 || k == 5 || k == 10;
      // Drawn upward from just inside the frame: 7 pixels for a major tick and 4 for the others,
      // as the end point is left out.
      axes.Line(x, bottom - 1, x, bottom - (major ? 8 : 5));
      if (major || tickDistance > 6 * cw) {
        const wxString label = TextCodec::CFormat("%d", f);
        const int chars = static_cast<int>(label.length());
        // Moves the label left by about half its length: "500" has 3 characters, so it starts 3 /
        // 2 + 1 = 2 character widths before the tick.
        axes.Text(x - cw * (chars / 2 + 1), bottom, label);
      }
    }
  }

  axes.Text(0, height / 2 + 5 - ch / 2, wxGetTranslation("[dB]"));
  // At least 1, so that the division by range below cannot be by zero.
  const int range = std::max(dynamicRange, 1);
  const int step = LevelTickStep(range);
  // A range of 96 dB has step 12 and 96 / 12 = 8 ticks, from 0 to 84; the strict bound leaves the
  // bottom of the range without one.
  for (int j = 0; j < range / step; ++j) {
    const int y = ClipToInt(5.0 + static_cast<double>(j) * step * height / range);
    axes.Line(left, y, left + 4, y);
    axes.Text(left - 4 * cw, y - ch / 2, TextCodec::CFormat("%d", j * step));
  }
  return axes;
}

bool FrequencyViewGeometry::ColumnBins(int x, std::size_t bins, double interval, int maxFreq,
                                       std::size_t* first, std::size_t* last) const {
  // The negated comparison also rejects a NaN interval, which a plain interval <= 0.0 would let
  // through.
  if (plotWidth_ <= 0 || maxFreq <= 0 || !(interval > 0.0) || !std::isfinite(interval) ||
      bins == 0 || x < 0 || x > plotWidth_) {
    return false;
  }
  const double nyquist = 0.5 / interval;
  // The bins span the whole sampling rate, twice the Nyquist frequency: 1000 bins at 0.001 s are 1
  // Hz apart.
  const double binWidth = 2.0 * nyquist / static_cast<double>(bins);
  auto binOf = [&](int column) {
    const double f = static_cast<double>(column) * maxFreq / plotWidth_;
    // Rounds to the nearest bin. With bins 1 Hz apart, maxFreq 500 and a width of 250, column 10
    // stands at 20 Hz and column 9 at 18 Hz, so column 10 covers bins 18 to 20. Neighbouring
    // columns share their boundary bin, so no bin between them is skipped.
    return std::min(static_cast<std::size_t>(std::floor(f / binWidth + 0.5)), bins - 1);
  };
  const double f = static_cast<double>(x) * maxFreq / plotWidth_;
  if (f > nyquist) return false;
  *last = binOf(x);
  *first = *last;
  if (x > 0) *first = std::min(binOf(x - 1), *last);
  return true;
}

std::vector<int> FrequencyViewGeometry::CurveColumns(const PixelVector& pixels, double interval,
                                                     int maxFreq) const {
  std::vector<int> columns;
  const std::size_t bins = pixels.size();
  if (plotWidth_ <= 0 || maxFreq <= 0 || !(interval > 0.0) || !std::isfinite(interval) ||
      bins == 0) {
    return columns;
  }
  const int bottom = PlotHeight() + 5;
  columns.reserve(static_cast<std::size_t>(plotWidth_) + 1);
  // Both ends count, giving plotWidth_ + 1 columns. The tests above have ruled out the other
  // causes, so ColumnBins() fails here only beyond the Nyquist frequency.
  for (int x = 0; x <= plotWidth_; ++x) {
    std::size_t first = 0, last = 0;
    if (!ColumnBins(x, bins, interval, maxFreq, &first, &last)) {
      columns.push_back(bottom);
      continue;
    }
    // Rows grow downward, so the smallest one is the highest level; a narrow peak stays visible
    // however many bins share the column.
    const std::int32_t row =
        *std::min_element(pixels.begin() + static_cast<std::ptrdiff_t>(first),
                          pixels.begin() + static_cast<std::ptrdiff_t>(last) + 1);
    columns.push_back(row + 5);
  }
  return columns;
}

DrawList FrequencyViewGeometry::Curve(const PixelVector& pixels, double interval,
                                      int maxFreq) const {
  DrawList curve;
  const std::vector<int> columns = CurveColumns(pixels, interval, maxFreq);
  for (std::size_t x = 0; x < columns.size(); ++x) {
    const int px = Left() + static_cast<int>(x);
    // Each line runs back to the previous column's height, which joins the curve without gaps.
    // Column 0 has no predecessor and uses its own height.
    curve.Line(px + 1, columns[x], px, columns[x == 0 ? 0 : x - 1]);
  }
  return curve;
}

wxString FrequencyViewGeometry::Readout(int cursorX, int maxFreq,
                                        const std::vector<double>& spectrum,
                                        double interval) const {
  wxString frequency, level;
  if (cursorX >= 0) {
    // The cursor's column reads the bins the curve draws in it: what the operator sees.
    const int x = cursorX - Left();
    // A plot without width reads 0 Hz here, and ColumnBins() then refuses it, so the level becomes
    // "n/a".
    const double f = plotWidth_ > 0 ? static_cast<double>(x) * maxFreq / plotWidth_ : 0.0;
    frequency = TextCodec::CFormat("f=%.1f Hz, ", f);
    std::size_t first = 0, last = 0;
    if (ColumnBins(x, spectrum.size(), interval, maxFreq, &first, &last)) {
      // The largest level over the same bins from which CurveColumns() takes the smallest row, so
      // readout and curve agree.
      const double highest =
          *std::max_element(spectrum.begin() + static_cast<std::ptrdiff_t>(first),
                            spectrum.begin() + static_cast<std::ptrdiff_t>(last) + 1);
      level = TextCodec::CFormat("Level=%.1f dB", highest);
    } else {
      level = "Level=n/a";
    }
  }
  return FillTranslated("Freq. view: %s %s", {frequency, level});
}

int FrequencyCursorAfterResize(int cursorX, int left, int width) {
  if (cursorX < 0) return cursorX;
  // The left margin is tested first, so it wins in a window too narrow for both limits. At width
  // 800 a cursor at 795 or beyond moves to 794.
  if (cursorX < left) return left;
  if (cursorX >= width - 5) return width - 6;
  return cursorX;
}
