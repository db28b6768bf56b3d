// The frequency view's levels and rows: the fast decibel conversion against std::log10, and the
// spectrum view's curve and readout against the computation with std::log10 over every bin, on
// the spectra of traces as the instrument records them, in every window and across the ranges.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "display/DecibelLevels.h"
#include "display/FrequencyViewGeometry.h"
#include "display/TraceScaler.h"
#include "display/ViewOptions.h"
#include "records/FFT.h"
#include "records/TraceArray.h"
#include "support/RandomSamples.h"

namespace {

using Pixels = std::vector<std::int32_t>;
constexpr double kPi = std::numbers::pi;

// How many doubles lie between a and b (both finite, of one sign or zero).
std::int64_t UlpsApart(double a, double b) {
  std::int64_t ia, ib;
  std::memcpy(&ia, &a, sizeof a);
  std::memcpy(&ib, &b, sizeof b);
  if (ia < 0) ia = INT64_MIN - ia;
  if (ib < 0) ib = INT64_MIN - ib;
  return ia > ib ? ia - ib : ib - ia;
}

// The level as the readout prints it.
std::string Tenths(double level) {
  char text[64];
  std::snprintf(text, sizeof text, "%.1f", level);
  return text;
}

// 20 log10(v / peak) with std::log10 and its row, written out as the view has always made them.
struct Reference {
  std::vector<double> levels;
  Pixels rows;
};

Reference StdLevels(const std::vector<double>& amplitudes, double peak, double amplitude,
                    double range) {
  Reference r;
  for (double v : amplitudes) {
    const double level = 20.0 * std::log10(v / peak);
    double row = std::fabs(level * amplitude / range);
    if (!(row < amplitude)) row = amplitude;
    r.levels.push_back(level);
    r.rows.push_back(static_cast<std::int32_t>(row));
  }
  return r;
}

// Rows identical, levels within `ulps` of std::log10's (NaN and infinities alike), and the
// readout's text of every level identical.
void ExpectStdLevels(const std::vector<double>& levels, const Pixels& rows, const Reference& r,
                     std::int64_t ulps) {
  ASSERT_EQ(levels.size(), r.levels.size());
  ASSERT_EQ(rows.size(), r.rows.size());
  int reported = 0;
  for (std::size_t k = 0; k < levels.size() && reported < 5; ++k) {
    const double want = r.levels[k], got = levels[k];
    bool same = rows[k] == r.rows[k] && Tenths(got) == Tenths(want);
    if (std::isnan(want)) {
      same = same && std::isnan(got);
    } else if (!std::isfinite(want)) {
      same = same && got == want;
    } else {
      same = same && std::isfinite(got) && UlpsApart(got, want) <= ulps;
    }
    if (!same) {
      ++reported;
      ADD_FAILURE() << "entry " << k << ": level " << got << " row " << rows[k] << ", std::log10 "
                    << want << " row " << r.rows[k];
    }
  }
}

struct Lanes {
  display::LevelLanes lanes;
  const char* name;
};
constexpr Lanes kLanes[] = {{display::LevelLanes::Fastest, "fastest"},
                            {display::LevelLanes::Portable, "portable"}};

// Amplitudes whose std::log10 level lies on a row's boundary or on a boundary of the readout's
// rounding, and the doubles next to them, at every place of spectra of several lengths, with
// plots of several heights and ranges: the rows and the printed levels are std::log10's.
TEST(DecibelLevels, BoundariesOfRowsAndOfTheReadoutAreStdLog10s) {
  struct Plot {
    double amplitude, range;
  };
  const double peak = 3187.25;
  for (const Plot plot : {Plot{300, 120}, Plot{541, 198}, Plot{100, 6}, Plot{263, 60}}) {
    std::vector<double> amplitudes;
    auto around = [&](double level) {
      double v = peak * std::pow(10.0, level / 20.0);
      for (int step = 0; step < 4; ++step) v = std::nextafter(v, 0.0);
      for (int step = 0; step < 9; ++step) {
        amplitudes.push_back(v);
        v = std::nextafter(v, INFINITY);
      }
    };
    for (int row = 0; row <= plot.amplitude + 1; row += 7) {
      around(-row * plot.range / plot.amplitude);
    }
    for (int tenth = 0; tenth < 1500; tenth += 37) around(-(tenth + 0.5) / 10.0);
    around(0.0);
    around(3.05);  // above the peak
    for (const Lanes& lanes : kLanes) {
      SCOPED_TRACE(testing::Message() << lanes.name << " " << plot.amplitude << " px "
                                      << plot.range << " dB");
      // Every length up to 40 from the front, so that each value meets every lane and the tail.
      for (std::size_t n = 0; n <= 40; ++n) {
        for (std::size_t first = 0; first + n <= amplitudes.size(); first += 13) {
          std::vector<double> values(amplitudes.begin() + first, amplitudes.begin() + first + n);
          const Reference r = StdLevels(values, peak, plot.amplitude, plot.range);
          Pixels rows(n);
          display::DecibelLevels(values.data(), n, peak, plot.amplitude, plot.range, rows.data(),
                                 lanes.lanes);
          ExpectStdLevels(values, rows, r, 4);
        }
      }
    }
  }
}

// Zero (-inf dB), subnormal, tiny and huge ratios, NaN, negative values and a plot of height 0,
// in mirrored spectra (entry k equal to entry n - k) and in ones that are not.
TEST(DecibelLevels, OddAmplitudesAndMirrorsAsStdLog10) {
  const double peak = 2.5;
  const std::vector<double> odd = {0.0,  4.9e-324, 1e-310, 1e-300,  peak, peak * 1e-15,
                                   7.5,  1e300,    NAN,    -1.0,    1.0,  peak * 0.1};
  std::mt19937 gen(3);
  std::uniform_real_distribution<double> exponent(-30.0, 0.5);
  for (const double amplitude : {300.0, 0.0}) {
    for (const bool mirrored : {true, false}) {
      for (const std::size_t n : {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{64},
                                  std::size_t{1001}, std::size_t{4096}}) {
        std::vector<double> values(n);
        for (std::size_t k = 0; k < n; ++k) {
          values[k] = k % 5 == 3 ? odd[(k / 5) % odd.size()] : peak * std::pow(10.0, exponent(gen));
        }
        if (mirrored) {
          for (std::size_t k = 1; k < n - k; ++k) values[n - k] = values[k];
        }
        const Reference r = StdLevels(values, peak, amplitude, 120);
        std::vector<double> fastest;
        for (const Lanes& lanes : kLanes) {
          SCOPED_TRACE(testing::Message() << lanes.name << " n=" << n << " amplitude "
                                          << amplitude << (mirrored ? " mirrored" : ""));
          std::vector<double> levels = values;
          Pixels rows(n);
          display::DecibelLevels(levels.data(), n, peak, amplitude, 120, rows.data(), lanes.lanes);
          ExpectStdLevels(levels, rows, r, 4);
          // Both builds give the same bits.
          if (fastest.empty()) {
            fastest = levels;
          } else {
            EXPECT_EQ(std::memcmp(fastest.data(), levels.data(), n * sizeof(double)), 0);
          }
        }
      }
    }
  }
}

// A trace as the instrument records it, in A/D counts summed over the stacks: drift, 50 Hz hum
// and noise, and an arrival after a fifth of the record.
std::vector<double> InstrumentTrace(std::size_t n, double interval, unsigned stacks,
                                    unsigned seed) {
  const std::vector<double> noise = quarlo_test::RandomSamples(n, seed);
  std::vector<double> x(n);
  const double onset = 0.2 * static_cast<double>(n) * interval;
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) * interval;
    double v = 1500.0 + 400.0 * static_cast<double>(i) / static_cast<double>(n) +
               800.0 * std::sin(2 * kPi * 50.0 * t) + 40.0 * noise[i];
    if (t >= onset) {
      const double s = t - onset;
      v += 60000.0 * std::exp(-s / (400 * interval + 0.02)) *
           std::sin(2 * kPi * std::min(40.0, 0.1 / interval) * s);
    }
    x[i] = std::round(v * stacks);
  }
  return x;
}

TextMetrics Metrics() {
  TextMetrics metrics;
  metrics.charWidth = 7;
  metrics.charHeight = 14;
  return metrics;
}

// The frequency view's spectrum, curve and readout against the view as it was with std::log10
// for every bin: identical rows and curve, the readout's text at every cursor column identical,
// the levels within a few units in their last place. Every window, the instrument's sample
// intervals, DC removal on and off, stacked traces, the shortest and the longest ranges, small
// and large plots, short traces and the longest.
TEST(SpectrumView, ShowsWhatStdLog10ShowedInEveryMode) {
  struct Case {
    std::size_t n;
    double interval;
    unsigned stacks;
    bool removeDc;
    int window;
    int range;
    int width, height;  // of the view's client area
    int maxFreq;
  };
  const Case cases[] = {
      {480000, 20e-6, 1, true, 0, 120, 395, 210, 1000},
      {480000, 100e-6, 4, true, 1, 198, 1000, 600, 5000},
      {65536, 40e-6, 1, false, 2, 60, 640, 300, 25000},
      {12000, 200e-6, 3, true, 3, 6, 395, 210, 2000},
      {4096, 400e-6, 1, true, 4, 30, 500, 250, 500},
      {30000, 1000e-6, 2, false, 5, 90, 395, 480, 100},
      {2000, 2000e-6, 1, true, 6, 120, 800, 300, 200},
      {1001, 4000e-6, 5, true, 7, 24, 395, 210, 50},
      {9000, 10000e-6, 1, true, 0, 120, 300, 150, 50},
  };
  ViewOptions options(true);
  FrequencyViewGeometry view;
  TraceScaler scaler(&options, &view.context);
  unsigned seed = 11;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.n << " samples at " << c.interval * 1e6 << " us, "
                                    << c.stacks << " stacks, window " << c.window << ", "
                                    << c.range << " dB, DC " << (c.removeDc ? "removed" : "kept"));
    options.RemoveDCOffset = c.removeDc;
    options.FFTWindowFunc = c.window;
    options.FFTDynamicRange = c.range;
    options.MaxFreq = c.maxFreq;
    view.Update(c.width, c.height, Metrics());
    const double amplitude = view.context.amplitude;
    Trace trace(nullptr, 1, 0);
    const std::vector<double> made = InstrumentTrace(c.n, c.interval, c.stacks, seed++);
    trace.Samples.assign(made.begin(), made.end());
    trace.SampleInterval = c.interval;
    trace.StackCount = c.stacks;
    if (c.n == 30000) trace.Samples[777] = NAN;  // read as 0

    // The spectrum as it was made: NaN as 0, less the mean (summed exactly: the samples are
    // counts), over the stacks, windowed, transformed, in dB below the peak of 0 .. n/2.
    std::vector<double> amplitudes(trace.Samples.begin(), trace.Samples.end());
    for (double& v : amplitudes) v = std::isfinite(v) ? v : 0.0;
    if (c.removeDc) {
      long double total = 0;
      for (double v : amplitudes) total += v;
      const double mean = static_cast<double>(total / static_cast<long double>(c.n));
      for (double& v : amplitudes) v -= mean;
    }
    for (double& v : amplitudes) v /= c.stacks;
    FFT fft;
    fft.ApplyWindow(amplitudes, static_cast<unsigned>(c.window));
    ASSERT_EQ(fft.AmplitudeSpectrum(amplitudes, FFT::WINDOW_NONE), STATUS_OK);
    std::size_t peakIndex = 0;
    for (std::size_t k = 1; k <= c.n / 2; ++k) {
      if (amplitudes[k] >= amplitudes[peakIndex]) peakIndex = k;
    }
    const Reference r = StdLevels(amplitudes, amplitudes[peakIndex], amplitude, c.range);

    std::vector<double> spectrum;
    Pixels pixels;
    EXPECT_EQ(scaler.ScaleSpectrum(&trace, spectrum, pixels), peakIndex);
    ExpectStdLevels(spectrum, pixels, r, 4);
    // What the operator sees: the curve, and the readout at every cursor column.
    EXPECT_EQ(view.CurveColumns(pixels, c.interval, c.maxFreq),
              view.CurveColumns(r.rows, c.interval, c.maxFreq));
    int differing = 0;
    for (int x = view.CursorLow(); x <= view.CursorHigh(); ++x) {
      const wxString shown = view.Readout(x, c.maxFreq, spectrum, c.interval);
      const wxString before = view.Readout(x, c.maxFreq, r.levels, c.interval);
      if (shown != before && ++differing <= 3) {
        ADD_FAILURE() << "cursor " << x << ": " << shown << " where it was " << before;
      }
    }
  }
}

}  // namespace
