// TraceScaler: decimation, placement, the four scaling modes, the decibel spectrum, and what
// bad input (zeros, NaN, impossible options, huge values) gives; ViewContext's time range.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <algorithm>
#include <utility>
#include <vector>

#include "DisplayTestKit.h"
#include "display/ScaledTraces.h"
#include "display/TraceScaler.h"
#include "display/ViewContext.h"
#include "display/ViewOptions.h"
#include "records/TraceArray.h"

namespace {

using Pixels = std::vector<std::int32_t>;

// Options at their defaults with DC removal off, a context of amplitude 10 whose pixel vectors
// are as long as the trace, and one trace at 1 ms with one stack.
class Scaling : public testing::Test {
 protected:
  Scaling() : options(true), scaler(&options, &context) {
    options.RemoveDCOffset = false;
    context.amplitude = 10;
    context.sampleOffset = 0;
  }

  Trace MakeTrace(std::vector<double> samples, double interval = 0.001, double delay = 0.0,
                  unsigned stacks = 1) {
    Trace trace(nullptr, 1, 0);
    trace.Samples.assign(samples.begin(), samples.end());
    trace.SampleInterval = interval;
    trace.Delay = delay;
    trace.StackCount = stacks;
    return trace;
  }

  // The pixels of one trace, the vector as long as the trace unless said.
  Pixels Scale(std::vector<double> samples, int count = -1) {
    Trace trace = MakeTrace(samples);
    context.sampleCount = count >= 0 ? count : static_cast<int>(samples.size());
    Pixels pixels;
    scaler.ScaleTrace(&trace, pixels, 0.0);
    return pixels;
  }

  ViewOptions options;
  ViewContext context;
  TraceScaler scaler;
};

std::unique_ptr<TraceArray> MakeArray(const std::vector<std::vector<double>>& traces,
                                      double interval = 0.001) {
  std::vector<display_test::TraceShape> shapes;
  for (const auto& samples : traces) shapes.push_back({samples, interval});
  return display_test::MakeArray(shapes);
}

using display_test::Ramp;

}  // namespace

TEST_F(Scaling, DecimationKeepsEveryDthSampleAndDropsTheRemainder) {
  options.DecimationFactor = 4;
  for (int n : {1000, 1001, 1003}) {
    std::vector<double> out;
    ASSERT_EQ(scaler.Decimate(Ramp(n), out), 250u) << n;
    ASSERT_EQ(out.size(), 250u);
    EXPECT_EQ(out.front(), 0.0);
    EXPECT_EQ(out[1], 4.0);
    EXPECT_EQ(out.back(), 996.0);
  }
  options.DecimationFactor = 0;  // only from an edited file: taken as 1
  std::vector<double> out;
  EXPECT_EQ(scaler.Decimate(Ramp(5), out), 5u);
  options.RemoveDCOffset = true;
  scaler.Decimate(std::vector<double>{1, 2, 3, 6}, out);
  EXPECT_EQ(out, (std::vector<double>{-2, -1, 0, 3}));
}

TEST_F(Scaling, ATraceIsPlacedByItsRoundedDelay) {
  struct Case {
    double delay;
    int decimation;
    int sampleOffset;
    int firstRow;  // the first row holding the trace
  };
  const Case cases[] = {
      {0.0105, 1, 0, 11},   // round(10.5) = 11
      {0.0105, 2, 0, 5},    // 11 / 2
      {0.0105, 1, -11, 0},  // the record starts with this trace
      {0.0, 1, 3, 3},
      {-0.005, 1, 0, -5},  // the first five samples fall before row 0 and are dropped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.delay << " D=" << c.decimation);
    options.DecimationFactor = c.decimation;
    context.sampleOffset = c.sampleOffset;
    context.sampleCount = 40;
    Trace trace = MakeTrace(std::vector<double>(20, 5.0), 0.001, c.delay);
    Pixels pixels;
    scaler.ScaleTrace(&trace, pixels, 0.0);
    ASSERT_EQ(pixels.size(), 40u);
    const int rows = 20 / c.decimation;
    for (int i = 0; i < 40; ++i) {
      const bool inside = i >= c.firstRow && i < c.firstRow + rows;
      EXPECT_EQ(pixels[i], inside ? 20 : 0) << "row " << i;
    }
  }
}

TEST_F(Scaling, NormalizeScalesThePeakToTheClipLimit) {
  EXPECT_EQ(Scale({-3, 1, 2, 0}), (Pixels{-20, 6, 13, 0}));
  // With the DC offset removed the peak is that of the values drawn: a trace on an offset
  // reaches the clip limit like any other (ScaleFactor 2 x amplitude 10 = 20 pixels).
  options.RemoveDCOffset = true;
  const std::vector<std::vector<double>> traces = {
      {1, 2, 3, 6}, {5000, 5100, 4900, 5050, 4950}, {-20000, -20003, -19990, -20001}};
  for (const std::vector<double>& x : traces) {
    double mean = 0;
    for (double v : x) mean += v;
    mean /= static_cast<double>(x.size());
    double peak = 0;
    for (double v : x) peak = std::max(peak, std::fabs(v - mean));
    Pixels expected;
    for (double v : x) expected.push_back(static_cast<std::int32_t>((v - mean) / peak * 20.0));
    const Pixels pixels = Scale(x);
    EXPECT_EQ(pixels, expected) << x[0];
    int largest = 0;
    for (std::int32_t p : pixels) largest = std::max(largest, std::abs(p));
    EXPECT_EQ(largest, 20) << x[0];
  }
}

TEST_F(Scaling, GlobalNormalizeWithDcRemovalTakesThePeakOfTheValuesDrawn) {
  // A quiet trace on a large offset beside a loud one without: the loud one fills the clip
  // limit, the quiet one is drawn small, never the other way round.
  const auto array = MakeArray({{1001, 999, 1001}, {100, -100, 50}});
  context.sampleCount = 3;
  options.GlobalScaling = true;
  options.RemoveDCOffset = true;
  ScaledTraces scaled;
  scaler.ScaleAll(array.get(), &scaled);
  ASSERT_EQ(scaled.size(), 2u);
  const double peak = 100 + 50.0 / 3;  // |-100 - mean| of the loud trace, the largest
  EXPECT_EQ(scaled[1].ToPixels(), (Pixels{static_cast<int>((100 - 50.0 / 3) / peak * 20), -20,
                               static_cast<int>((50 - 50.0 / 3) / peak * 20)}));
  EXPECT_EQ(scaled[0].ToPixels(), (Pixels{0, 0, 0}));
  EXPECT_DOUBLE_EQ(TraceScaler::GlobalPeak(array.get(), true), peak);
  EXPECT_DOUBLE_EQ(TraceScaler::GlobalPeak(array.get()), 1001);
}

TEST_F(Scaling, GlobalNormalizeShowsAQuietTraceSmallBesideALoudOne) {
  const auto array = MakeArray({{1, -1, 1}, {100, -100, 50}});
  context.sampleCount = 3;
  ScaledTraces scaled;
  scaler.ScaleAll(array.get(), &scaled);
  ASSERT_EQ(scaled.size(), 2u);
  EXPECT_EQ(scaled[0].ToPixels(), (Pixels{20, -20, 20}));
  EXPECT_EQ(scaled[1].ToPixels(), (Pixels{20, -20, 10}));

  options.GlobalScaling = true;
  const std::int16_t* before = scaled[1].data();
  scaler.ScaleAll(array.get(), &scaled);
  EXPECT_EQ(scaled[0].ToPixels(), (Pixels{0, 0, 0}));  // 1/100 of 20 pixels
  EXPECT_EQ(scaled[1].ToPixels(), (Pixels{20, -20, 10}));
  EXPECT_EQ(scaled[1].data(), before);  // the vectors are reused between rescales
}

TEST_F(Scaling, EnhancedDividesByTheStacksOnlyWhenAveraging) {
  options.Mode = 0;
  context.amplitude = 50;
  context.sampleCount = 1;
  Trace trace = MakeTrace({100000}, 0.001, 0.0, 2);
  Pixels pixels;
  scaler.ScaleTrace(&trace, pixels, 0.0);
  EXPECT_EQ(pixels, (Pixels{12}));
  options.AverageMode = false;
  scaler.ScaleTrace(&trace, pixels, 0.0);
  EXPECT_EQ(pixels, (Pixels{25}));
}

TEST_F(Scaling, AgcBringsEveryWindowToTheSameLevel) {
  options.Mode = 2;
  options.AGC_Window = 3;
  EXPECT_EQ(Scale({1, -2, 3, -4, 5, -6, 7, -8}), (Pixels{8, -17, 17, -17, 17, -17, 17, -20}));
  // A window longer than half the trace is cut to half the trace.
  options.AGC_Window = 4;
  const Pixels half = Scale({1, -2, 3, -4, 5, -6, 7, -8});
  options.AGC_Window = 1000;
  EXPECT_EQ(Scale({1, -2, 3, -4, 5, -6, 7, -8}), half);
  // A silent stretch stays flat, and a silent trace gives zeros.
  options.AGC_Window = 3;
  EXPECT_EQ(Scale({0, 0, 0, 0, 4, -4, 0, 0, 0})[1], 0);
  EXPECT_EQ(Scale({0, 0, 0, 0, 0, 0}), (Pixels{0, 0, 0, 0, 0, 0}));
}

TEST_F(Scaling, HyperbolicMapsThePeakToTheAmplitude) {
  options.Mode = 3;
  EXPECT_EQ(Scale({0, 10, -100, 1000}), (Pixels{0, 0, -3, 10}));
  for (int range : {1, 10, 55, 140}) {
    for (bool logarithmic : {true, false}) {
      options.LinearRangeMode = range;
      options.LogarithmicMode = logarithmic;
      const Pixels pixels = Scale({3, -7.5, 0.25, 7.5});
      EXPECT_EQ(pixels[1], -10) << range << " " << logarithmic;
      EXPECT_EQ(pixels[3], 10) << range << " " << logarithmic;
    }
  }
}

TEST_F(Scaling, TracesWithoutDataOrWithAnUnknownModeShowFlatOrNothing) {
  context.sampleCount = 7;
  Trace empty = MakeTrace({5, 6, 7}, 0.001, 0.0, 0);
  for (int mode : {0, 1, 2, 3, 9, -1}) {
    options.Mode = mode;
    Pixels pixels{1, 2};
    scaler.ScaleTrace(&empty, pixels, 0.0);
    EXPECT_EQ(pixels, Pixels(7, 0)) << mode;
  }
  Trace full = MakeTrace({5, 6, 7});
  for (int mode : {4, -1}) {
    options.Mode = mode;
    Pixels pixels{1, 2};
    scaler.ScaleTrace(&full, pixels, 0.0);
    EXPECT_TRUE(pixels.empty()) << mode;
  }
  options.Mode = 1;
  Trace none = MakeTrace({});
  Pixels pixels;
  scaler.ScaleTrace(&none, pixels, 0.0);
  EXPECT_EQ(pixels, Pixels(7, 0));
}

TEST_F(Scaling, BadInputGivesZerosOrClippedValuesNeverGarbage) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (int mode : {0, 1, 2, 3}) {
    SCOPED_TRACE(mode);
    options.Mode = mode;
    options.RemoveDCOffset = true;
    options.LevelAttenuation = 0;
    EXPECT_EQ(Scale({0, 0, 0, 0}), Pixels(4, 0));
    EXPECT_EQ(Scale({nan, inf, -inf, nan}), Pixels(4, 0));
    // NaN and infinities count as 0 beside real samples.
    const Pixels pixels = Scale({nan, 4, inf, -4, -inf});
    EXPECT_EQ(pixels[0], 0);
    EXPECT_EQ(pixels[2], 0);
    EXPECT_EQ(pixels[4], 0);
    EXPECT_GT(pixels[1], 0);
    EXPECT_LT(pixels[3], 0);
  }
  options.RemoveDCOffset = false;
  options.LevelAttenuation = 72;

  // Options that only an edited settings file holds.
  options.Mode = 1;
  options.DecimationFactor = 0;
  options.Clipping = -3;
  EXPECT_EQ(Scale({-3, 1, 2, 0}), (Pixels{-10, 6, 10, 0}));  // clip 1 x amplitude
  options.DecimationFactor = 1;
  options.Clipping = 2;
  options.Mode = 3;
  options.LinearRangeMode = 0;
  const Pixels zeroRange = Scale({0, 10, -100, 1000});
  options.LinearRangeMode = 1;
  EXPECT_EQ(zeroRange, Scale({0, 10, -100, 1000}));
  options.Mode = 2;
  options.AGC_Window = -5;
  EXPECT_EQ(Scale({1, -1, 2, -2}), (Pixels{20, -20, 20, -20}));

  // Values beyond 2^31 clip at the limit of their own sign.
  options.Mode = 0;
  options.LevelAttenuation = 0;
  options.Clipping = INT_MAX;
  context.amplitude = 1000;
  EXPECT_EQ(Scale({1e12, -1e12, 3e9, 1e300}), (Pixels{INT_MAX, -INT_MAX, INT_MAX, INT_MAX}));
  options.LevelAttenuation = INT_MIN;  // a gain beyond the doubles
  EXPECT_EQ(Scale({1, -1, 0}), (Pixels{INT_MAX, -INT_MAX, 0}));
  // A peak so small that the gain overflows: zeros stay zeros (no 0 x infinity).
  options.Mode = 1;
  options.ScaleFactor = INT_MAX;
  const Pixels tiny = Scale({1e-300, -1e-300, 0});
  EXPECT_GT(tiny[0], 0);
  EXPECT_LT(tiny[1], 0);
  EXPECT_EQ(tiny[2], 0);
}

// The scaling of a trace written out plainly, one value at a time, as the modes define it.
Pixels PlainScaling(const ViewOptions& o, const std::vector<double>& x, double amplitude,
                    double interval) {
  const int d = std::max(o.DecimationFactor, 1);
  std::vector<double> finite(x.size());
  long double sum = 0;
  double peak = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    finite[i] = std::isfinite(x[i]) ? x[i] : 0.0;
    sum += finite[i];
    peak = std::max(peak, std::fabs(finite[i]));
  }
  const double mean = o.RemoveDCOffset ? static_cast<double>(sum / x.size()) : 0.0;
  std::vector<double> y;
  for (std::size_t k = 0; k < x.size() / d; ++k) y.push_back(finite[k * d] - mean);
  const double limit = o.Clipping * amplitude;
  auto clip = [&](double v) { return static_cast<std::int32_t>(std::clamp(v, -limit, limit)); };
  Pixels p;
  if (o.Mode == 0) {
    const double gain = std::pow(10.0, -o.LevelAttenuation / 20.0);
    for (double v : y) p.push_back(clip(v * gain));
  } else if (o.Mode == 1) {
    // The peak of the values drawn: after DC removal when it is on.
    if (o.RemoveDCOffset) {
      peak = 0;
      for (double v : finite) peak = std::max(peak, std::fabs(v - mean));
    }
    const double f = amplitude / peak * o.ScaleFactor;
    for (double v : y) p.push_back(clip(f * v));
  } else {
    const long m = static_cast<long>(y.size()), n = static_cast<long>(x.size());
    long window = static_cast<long>(o.AGC_Window / (d * 1000.0 * interval));
    if (d * window > n / 2) window = n / (2 * d);
    const long h = window / 2, w = 2 * h + 1;
    std::vector<double> q(m);
    double s = 0;
    for (long k = 0; k < w; ++k) s += std::fabs(y[k]);
    double a = s / w;
    for (long k = 0; k <= h; ++k) q[k] = (1048576.0 / a) * y[k];
    for (long k = h + 1; k <= m - h - 1; ++k) {
      s = s - std::fabs(y[k - h - 1]) + std::fabs(y[k + h]);
      a = s / w;
      q[k] = (1048576.0 / a) * y[k];
    }
    for (long k = m - h; k < m; ++k) q[k] = (1048576.0 / a) * y[k];
    double largest = 0;
    for (double v : q) largest = std::max(largest, std::fabs(v));
    const double f = o.ScaleFactor * amplitude / largest;
    for (double v : q) p.push_back(clip(f * v));
  }
  return p;
}

TEST_F(Scaling, LongTracesScaleAsThePlainComputation) {
  // A/D counts with a DC offset and a few NaN and infinite samples, over lengths that leave
  // remainders to every two-at-a-time and sixteen-at-a-time loop.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> counts(-30000, 30000);
  context.amplitude = 1000;
  options.RemoveDCOffset = true;
  options.AGC_Window = 20;
  for (int n : {37, 1000, 1001, 4099}) {
    std::vector<double> x(n);
    for (double& v : x) v = counts(random) + 1234.0;
    x[3] = NAN;
    x[n / 2] = INFINITY;
    x[n - 2] = -INFINITY;
    for (int mode : {0, 1, 2}) {
      for (int d : {1, 3}) {
        SCOPED_TRACE(testing::Message() << "n " << n << " mode " << mode << " D " << d);
        options.Mode = mode;
        options.DecimationFactor = d;
        options.LevelAttenuation = 20;
        const Pixels expected = PlainScaling(options, x, 1000, 0.001);
        Trace trace = MakeTrace(x);
        context.sampleCount = static_cast<int>(expected.size());
        Pixels pixels;
        scaler.ScaleTrace(&trace, pixels, 0.0);
        ASSERT_EQ(pixels.size(), expected.size());
        // AGC sums its windows in another order: a level may land one pixel apart.
        const int tolerance = mode == 2 ? 1 : 0;
        int differing = 0;
        for (std::size_t k = 0; k < pixels.size(); ++k) {
          ASSERT_LE(std::abs(pixels[k] - expected[k]), tolerance) << "row " << k;
          differing += pixels[k] != expected[k];
        }
        EXPECT_LE(differing, static_cast<int>(pixels.size()) / 100);
      }
    }
  }
}

TEST_F(Scaling, ScaleAllKeepsEveryDeflectionAndNothingForATraceWithoutData) {
  // A clip limit of 100000 pixels: deflections beyond 16 bits read back whole, at the limit
  // truncated and clipped as the plain computation does; a trace without data holds no values.
  options.Mode = 0;
  options.LevelAttenuation = 0;
  options.AverageMode = false;
  options.Clipping = 1000;
  context.amplitude = 100;
  const std::vector<double> x = {0,      40000.7, -50000.2, 32767, -32767, -32768, 32768,
                                 250000, -1e9,    5.9,      -5.9,  65535,  -65536};
  const auto array = display_test::MakeArray({{x}, {{1, 2, 3}, 0.001, 0.0, 0}});
  context.sampleCount = static_cast<int>(x.size());
  ScaledTraces scaled;
  scaler.ScaleAll(array.get(), &scaled);
  ASSERT_EQ(scaled.size(), 2u);
  Pixels expected;
  for (double v : x) expected.push_back(static_cast<int>(std::clamp(v, -100000.0, 100000.0)));
  EXPECT_EQ(scaled[0].ToPixels(), expected);
  EXPECT_FALSE(scaled[0].AllNarrow());
  EXPECT_EQ(scaled[1].size(), x.size());
  EXPECT_EQ(scaled[1].data(), nullptr);
  EXPECT_EQ(scaled[1].ToPixels(), Pixels(x.size(), 0));
}

TEST_F(Scaling, ALargeRecordScalesOnSeveralThreadsAsTraceByTrace) {
  // 4.2 million samples in traces of unequal length, one without data: every trace as the
  // scaler makes it alone, in Enhanced (one gain) and AGC (work space of its own).
  std::mt19937 random(11);
  std::uniform_int_distribution<int> counts(-30000, 30000);
  std::vector<display_test::TraceShape> shapes;
  for (int i = 0; i < 12; ++i) {
    std::vector<double> x(300000 + 10000 * i);
    for (double& v : x) v = counts(random);
    shapes.push_back({std::move(x), 0.001, 0.0, i == 5 ? 0u : 1u});
  }
  const auto array = display_test::MakeArray(shapes);
  context.amplitude = 40;
  context.sampleCount = 410000;
  options.AGC_Window = 50;
  for (int mode : {0, 2}) {
    SCOPED_TRACE(mode);
    options.Mode = mode;
    ScaledTraces scaled;
    scaler.ScaleAll(array.get(), &scaled);
    ASSERT_EQ(scaled.size(), shapes.size());
    for (unsigned i = 0; i < shapes.size(); ++i) {
      Pixels alone;
      scaler.ScaleTrace(array->Item(i), alone, 0.0);
      ASSERT_EQ(scaled[i].ToPixels(), alone) << "trace " << i;
    }
    EXPECT_EQ(scaled[5].data(), nullptr);
  }
}

TEST_F(Scaling, SpectrumLevelsInDecibelsBelowThePeakOfTheLowerHalf) {
  // 10 cos at bin 4 and 1 cos at bin 8 of 64 samples: the second is 20 dB below the first.
  std::vector<double> samples(64);
  for (int k = 0; k < 64; ++k) {
    samples[k] = 10 * std::cos(2 * M_PI * 4 * k / 64) + std::cos(2 * M_PI * 8 * k / 64);
  }
  Trace trace = MakeTrace(samples, 0.001, 0.0, 3);
  context.amplitude = 100;
  options.FFTDynamicRange = 120;
  std::vector<double> spectrum;
  Pixels pixels;
  // The entries above n/2 mirror those below: the peak index is 4, not its mirror 60.
  EXPECT_EQ(scaler.ScaleSpectrum(&trace, spectrum, pixels), 4u);
  ASSERT_EQ(spectrum.size(), 64u);
  ASSERT_EQ(pixels.size(), 64u);
  EXPECT_EQ(spectrum[4], 0.0);
  EXPECT_NEAR(spectrum[8], -20.0, 1e-9);
  EXPECT_EQ(pixels[4], 0);
  EXPECT_EQ(pixels[8], 16);  // |-20 x 100 / 120|
  EXPECT_EQ(pixels[60], 0);
  EXPECT_EQ(pixels[20], 100);   // far below the range: the bottom row
  options.FFTDynamicRange = 0;  // taken as 6 dB
  scaler.ScaleSpectrum(&trace, spectrum, pixels);
  EXPECT_EQ(pixels[8], 100);

  for (const std::vector<double>& silent :
       {std::vector<double>(16, 0.0), std::vector<double>{}, std::vector<double>(16, NAN)}) {
    Trace quiet = MakeTrace(silent);
    EXPECT_EQ(scaler.ScaleSpectrum(&quiet, spectrum, pixels), 0u);
    EXPECT_EQ(pixels, Pixels(silent.size(), 100));
    EXPECT_EQ(spectrum, std::vector<double>(silent.size(), 0.0));
  }
  Trace unstacked = MakeTrace(samples, 0.001, 0.0, 0);
  EXPECT_EQ(scaler.ScaleSpectrum(&unstacked, spectrum, pixels), 0u);
  EXPECT_EQ(pixels, Pixels(64, 100));
}

// The levels of a plain DFT of the samples (less their mean when asked) in dB below the
// largest of entries 0 .. n/2.
std::vector<double> DftLevels(const std::vector<double>& x, bool lessMean) {
  const std::size_t n = x.size();
  double mean = 0;
  if (lessMean) {
    for (double v : x) mean += v;
    mean /= static_cast<double>(n);
  }
  std::vector<double> magnitude(n / 2 + 1);
  for (std::size_t k = 0; k <= n / 2; ++k) {
    double re = 0, im = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const double angle = 2 * M_PI * static_cast<double>((k * i) % n) / static_cast<double>(n);
      re += (x[i] - mean) * std::cos(angle);
      im -= (x[i] - mean) * std::sin(angle);
    }
    magnitude[k] = std::hypot(re, im);
  }
  const double peak = *std::max_element(magnitude.begin(), magnitude.end());
  std::vector<double> levels;
  for (double m : magnitude) levels.push_back(20 * std::log10(m / peak));
  return levels;
}

TEST_F(Scaling, SpectrumOfTwoLinesAgreesWithAPlainDft) {
  // A 10 Hz line and a 14 dB weaker 100 Hz line (bins 10 and 100 of 1024 samples at 1 ms,
  // near 10 and 100 Hz) on an offset of 5000 counts, with a little of everything between.
  const int n = 1024;
  std::vector<double> x(n);
  for (int i = 0; i < n; ++i) {
    x[i] = 5000 + 1000 * std::cos(2 * M_PI * 10 * i / n) +
           1000 * std::pow(10.0, -14.0 / 20) * std::sin(2 * M_PI * 100 * i / n) +
           3 * std::sin(2 * M_PI * 37.3 * i / n);
  }
  Trace trace = MakeTrace(x, 0.001, 0.0, 1);
  options.FFTWindowFunc = 0;
  options.FFTDynamicRange = 120;
  context.amplitude = 120;
  std::vector<double> spectrum;
  Pixels pixels;
  for (bool removeDc : {true, false}) {
    SCOPED_TRACE(removeDc ? "DC removed" : "DC kept");
    options.RemoveDCOffset = removeDc;
    const unsigned peak = scaler.ScaleSpectrum(&trace, spectrum, pixels);
    const std::vector<double> reference = DftLevels(x, removeDc);
    ASSERT_EQ(spectrum.size(), static_cast<std::size_t>(n));
    EXPECT_EQ(peak, removeDc ? 10u : 0u);
    EXPECT_NEAR(spectrum[100], reference[100], 0.01);
    if (removeDc) {
      EXPECT_NEAR(spectrum[100], -14.0, 0.01);
    }
    for (int k = removeDc ? 1 : 0; k <= n / 2; ++k) {
      if (reference[k] < -100) continue;  // below the view's range
      EXPECT_NEAR(spectrum[k], reference[k], 0.01) << "bin " << k;
    }
  }
}

TEST(ViewContextTimeRange, FirstLastCountAndOffsetOfARecord) {
  struct Case {
    int n;
    double interval;
    double delay;
    int decimation;
    int first, last, count;
  };
  const Case cases[] = {
      {1000, 0.001, 0.0, 1, 0, 999, 1001},
      {1000, 0.001, 0.0, 4, 0, 249, 251},
      {1001, 0.001, 0.0, 4, 0, 249, 251},
      {1000, 0.001, 0.0105, 1, 11, 1009, 1000},
      {1000, 0.001, 0.0105, 2, 5, 504, 501},
      {1000, 0.001, -0.0105, 2, -5, 493, 500},
      // -0.051 / 0.0001 is -509.99999999999994: sample 0 must still get row 0.
      {1000, 0.0001, -0.051, 1, -510, 489, 1001},
      {1000, 0.001, 0.0, 0, 0, 999, 1001},  // D 0 taken as 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.n << " " << c.interval << " " << c.delay << " D=" << c.decimation);
    const auto array = MakeArray({std::vector<double>(c.n, 1.0)}, c.interval);
    array->Item(0)->Delay = c.delay;
    ViewContext context;
    context.SetTimeRange(array.get(), c.decimation);
    EXPECT_EQ(context.firstSample, c.first);
    EXPECT_EQ(context.lastSample, c.last);
    EXPECT_EQ(context.sampleCount, c.count);
    EXPECT_EQ(context.sampleOffset, -c.first);
    EXPECT_EQ(context.RowOffset(*array->Item(0), c.decimation), 0);
  }
}

TEST(ViewContextTimeRange, BadRecordsGiveAnEmptyOrBoundedGeometry) {
  ViewContext context;
  context.SetTimeRange(nullptr, 1);
  EXPECT_EQ(context.sampleCount, 0);
  const auto none = MakeArray({});
  context.SetTimeRange(none.get(), 1);
  EXPECT_EQ(context.sampleCount, 0);
  for (double interval : {0.0, -0.001, double(NAN), double(INFINITY)}) {
    const auto array = MakeArray({{1, 2, 3}}, interval);
    context.SetTimeRange(array.get(), 1);
    EXPECT_EQ(context.sampleCount, 0) << interval;
    EXPECT_EQ(context.firstSample, 0);
    EXPECT_EQ(context.sampleOffset, 0);
  }
  // A DELAY far away in a file cannot size the pixel vectors: at most twice the longest trace.
  for (double delay : {1e300, -1e300, 3e6, double(NAN)}) {
    const auto array = MakeArray({std::vector<double>(100, 1.0), std::vector<double>(50, 1.0)});
    array->Item(1)->Delay = delay;
    context.SetTimeRange(array.get(), 1);
    EXPECT_GE(context.sampleCount, 0) << delay;
    EXPECT_LE(context.sampleCount, 200) << delay;
  }
}

namespace {

// FNV-1a over the deflections: one number that changes with any one of them.
std::uint64_t Fingerprint(const Pixels& pixels) {
  std::uint64_t h = 1469598103934665603ull;
  for (std::int32_t p : pixels) {
    std::uint32_t u = static_cast<std::uint32_t>(p);
    for (int b = 0; b < 4; ++b) {
      h = (h ^ (u & 0xFFu)) * 1099511628211ull;
      u >>= 8;
    }
  }
  return h;
}

// A shot-like trace of A/D counts from a fixed generator (the same on every machine): noise
// with a DC offset, a loud arrival, a silent stretch, and NaN or infinite samples when asked.
std::vector<double> ShotLike(int n, std::uint32_t seed, bool nonFinite) {
  std::vector<double> x(static_cast<std::size_t>(n));
  std::uint32_t state = seed;
  for (int k = 0; k < n; ++k) {
    state = state * 1664525u + 1013904223u;
    double v = static_cast<double>(static_cast<int>(state >> 16) - 32768) * 0.25 + 1500.0;
    if (k > n / 3 && k < n / 3 + n / 10) v += 60000.0 * std::sin(k * 0.07);
    if (k > n / 2 && k < n / 2 + n / 20) v = 0.0;
    x[static_cast<std::size_t>(k)] = v;
  }
  if (nonFinite && n > 8) {
    x[2] = NAN;
    x[static_cast<std::size_t>(n / 2 - 1)] = INFINITY;
    x[static_cast<std::size_t>(n - 3)] = -INFINITY;
  }
  return x;
}

}  // namespace

TEST_F(Scaling, AgcDeflectionsStayAsPinned) {
  // The AGC deflections of a table of records, pinned as the scaler first made them: a faster
  // scaler must give every one of them unchanged, through ScaleTrace (32-bit pixels) and
  // through ScaleAll (16-bit pixels when the clip limit allows).
  struct Case {
    int n;
    int window;        // ms at 1 ms per sample
    int d;
    bool dc;           // DC offset removed
    bool nonFinite;    // NaN and infinite samples
    int offset;        // context sampleOffset (rows the trace moves down)
    int count;         // rows of the pixel vector (0: as many as the decimated trace)
    int amplitude;
    std::uint64_t pinned;
  };
  const Case cases[] = {
      {2, 20, 1, true, false, 0, 0, 10, 0xf4ee33960238d978ull},
      {9, 3, 1, false, false, 0, 0, 10, 0xe000f6e471cebfeaull},
      {37, 20, 1, true, true, 0, 0, 1000, 0x000330fc8a5b7e68ull},
      {1001, 20, 1, true, false, 0, 0, 1000, 0x7f35102d378b9211ull},
      {1001, 4, 1, false, false, 5, 0, 1000, 0x637a2d03843c2310ull},
      {4099, 50, 1, true, true, -100, 3000, 1000, 0x2fbb70c25f4b60b5ull},
      {4099, 1, 3, true, false, 0, 0, 100, 0x4c39cfcc9b106d1aull},
      {4099, 1000, 1, true, false, 0, 0, 20000, 0x54eff0c4644a4b83ull},
      {100003, 20, 1, true, false, 0, 0, 1000, 0xaee6dae3a449904cull},
      {100003, 20, 1, false, false, 250, 60000, 40, 0x06ed5fa20750c62eull},
      {100003, 20, 8, true, false, 0, 0, 1000, 0x5185349f53735419ull},
      {100003, 7, 2, true, true, -7, 0, 1000, 0xb20274e020fbf986ull},
      {480000, 20, 1, true, false, 0, 0, 8, 0x27d505c54d7eb2c4ull},
      {480000, 200, 1, true, false, -1000, 0, 5000, 0xfe483061b1653c2cull},
  };
  options.Mode = 2;
  // The passes on 256-bit vectors (where the processor has them) and on two-value vectors.
  for (bool wide : {true, false}) {
    TraceScaler::AllowWideVectors(wide);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "n " << c.n << " window " << c.window << " D " << c.d
                                      << " offset " << c.offset << " wide " << wide);
      options.AGC_Window = c.window;
      options.DecimationFactor = c.d;
      options.RemoveDCOffset = c.dc;
      context.amplitude = c.amplitude;
      context.sampleOffset = c.offset;
      context.sampleCount = c.count > 0 ? c.count : c.n / c.d;
      const auto array = display_test::MakeArray(
          {{ShotLike(c.n, static_cast<std::uint32_t>(c.n + c.window), c.nonFinite)}});
      Pixels pixels;
      scaler.ScaleTrace(array->Item(0), pixels, 0.0);
      ASSERT_EQ(pixels.size(), static_cast<std::size_t>(context.sampleCount));
      EXPECT_EQ(Fingerprint(pixels), c.pinned);
      // ScaleAll, and again on the same samples (the deflections then come from one walk).
      ScaledTraces scaled;
      scaler.ScaleAll(array.get(), &scaled);
      EXPECT_EQ(scaled[0].ToPixels(), pixels);
      scaler.ScaleAll(array.get(), &scaled);
      EXPECT_EQ(scaled[0].ToPixels(), pixels);
    }
  }
  TraceScaler::AllowWideVectors(true);
}

TEST_F(Scaling, AgcRescaleAfterTheSamplesChangeShowsTheNewSamples) {
  // A rescale of the same record keeps what it learnt at the last one; whatever changed since
  // (samples in place, the loudest sample moved with the mean unchanged, another record in the
  // same memory, the view's amplitude, the window) gives what a scaler new to the record gives.
  options.Mode = 2;
  options.AGC_Window = 20;
  options.RemoveDCOffset = true;
  context.amplitude = 1000;
  const int n = 20000;
  const auto array = display_test::MakeArray({{ShotLike(n, 5, false)}, {ShotLike(n, 6, true)}});
  context.sampleCount = n;
  auto fresh = [&] {
    ViewOptions same = options;
    ViewContext sameContext = context;
    TraceScaler newScaler(&same, &sameContext);
    ScaledTraces scaled;
    newScaler.ScaleAll(array.get(), &scaled);
    return std::vector<Pixels>{scaled[0].ToPixels(), scaled[1].ToPixels()};
  };
  auto shown = [&](ScaledTraces& scaled) {
    scaler.ScaleAll(array.get(), &scaled);
    return std::vector<Pixels>{scaled[0].ToPixels(), scaled[1].ToPixels()};
  };
  ScaledTraces scaled;
  EXPECT_EQ(shown(scaled), fresh());
  EXPECT_EQ(shown(scaled), fresh());
  SampleVector& x = array->Item(0)->Samples;
  // The loudest sample moved: same samples, same sum, another largest level.
  const auto loudest = std::max_element(x.begin(), x.end(), [](double a, double b) {
    return std::fabs(a - 1500.0) < std::fabs(b - 1500.0);
  });
  std::swap(*loudest, x[100]);
  EXPECT_EQ(shown(scaled), fresh());
  // Every sample halved in place (the same memory).
  for (double& v : x) v *= 0.5;
  EXPECT_EQ(shown(scaled), fresh());
  // One sample larger.
  x[n / 3] += 50000.0;
  EXPECT_EQ(shown(scaled), fresh());
  context.amplitude = 37;
  EXPECT_EQ(shown(scaled), fresh());
  options.AGC_Window = 7;
  EXPECT_EQ(shown(scaled), fresh());
  options.DecimationFactor = 2;
  EXPECT_EQ(shown(scaled), fresh());
}

TEST_F(Scaling, TheFirstRowsNowAndTheRestLaterGiveTheWholeScaling) {
  // Traces of unequal length and delay (one starting before the first row, one after it, one
  // without data), large enough for the threads: the rows below the cut first, the rest by
  // FinishAll, equal to every trace scaled alone; Enhanced and Normalize leave rows, AGC and
  // Hyperbolic write them all at once. A trace whose samples changed in between (other storage)
  // is scaled anew from its new samples.
  std::mt19937 random(5);
  std::uniform_int_distribution<int> counts(-30000, 30000);
  std::vector<display_test::TraceShape> shapes;
  for (int i = 0; i < 6; ++i) {
    std::vector<double> x(250000 + 20000 * i);
    for (double& v : x) v = counts(random) + 700 * i;
    const double delay = i == 1 ? 0.05 : i == 2 ? -0.02 : 0.0;
    shapes.push_back({std::move(x), 0.001, delay, i == 4 ? 0u : 1u});
  }
  const auto array = display_test::MakeArray(shapes);
  context.amplitude = 30;
  context.sampleCount = 300000;
  options.RemoveDCOffset = true;
  options.AGC_Window = 50;
  struct Case {
    int mode;
    int decimation;
    std::size_t cut;
    bool left;
  };
  for (const Case c : {Case{0, 1, 700, true}, Case{1, 1, 700, true}, Case{1, 3, 1, true},
                       Case{1, 1, 0, true}, Case{1, 1, 299999, true}, Case{1, 1, 300000, false},
                       Case{2, 1, 700, false}, Case{3, 1, 700, false}}) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", D " << c.decimation << ", cut "
                                    << c.cut);
    options.Mode = c.mode;
    options.DecimationFactor = c.decimation;
    ScaledTraces scaled;
    EXPECT_EQ(scaler.ScaleFirstRows(array.get(), &scaled, c.cut), c.left);
    EXPECT_EQ(scaler.RowsLeft(), c.left);
    ASSERT_EQ(scaled.size(), shapes.size());
    for (unsigned i = 0; i < shapes.size(); ++i) {
      Pixels alone;
      scaler.ScaleTrace(array->Item(i), alone, 0.0);
      const Pixels now = scaled[i].ToPixels();
      ASSERT_EQ(now.size(), alone.size()) << "trace " << i;
      const std::size_t first = std::min(c.cut, alone.size());
      EXPECT_TRUE(std::equal(alone.begin(), alone.begin() + first, now.begin())) << "trace " << i;
    }
    scaler.FinishAll(array.get(), &scaled);
    EXPECT_FALSE(scaler.RowsLeft());
    for (unsigned i = 0; i < shapes.size(); ++i) {
      Pixels alone;
      scaler.ScaleTrace(array->Item(i), alone, 0.0);
      ASSERT_EQ(scaled[i].ToPixels(), alone) << "trace " << i;
    }
  }
  options.Mode = 1;
  options.DecimationFactor = 1;
  ScaledTraces scaled;
  ASSERT_TRUE(scaler.ScaleFirstRows(array.get(), &scaled, 100));
  SampleVector louder(array->Item(3)->Samples.size() + 9);
  for (double& v : louder) v = 4.0 * counts(random);
  array->Item(3)->Samples = std::move(louder);
  scaler.FinishAll(array.get(), &scaled);
  Pixels alone;
  scaler.ScaleTrace(array->Item(3), alone, 0.0);
  EXPECT_EQ(scaled[3].ToPixels(), alone);
}

TEST_F(Scaling, StatisticsMadeAheadServeOneRescaleOfTheSamplesTheyWereMadeFrom) {
  // Statistics made on their own threads as traces come in: the rescale that takes them gives
  // every trace as scaled alone in each mode (a trace with a NaN, a DC offset, one without
  // data); a trace given other samples since is scaled from those, and the next rescale after
  // the samples changed in place reads them anew.
  std::mt19937 random(9);
  std::uniform_int_distribution<int> counts(-20000, 20000);
  std::vector<display_test::TraceShape> shapes;
  for (int i = 0; i < 5; ++i) {
    std::vector<double> x(40000 + 3000 * i);
    for (double& v : x) v = counts(random) + 5000 * i;
    if (i == 1) x[777] = std::numeric_limits<double>::quiet_NaN();
    shapes.push_back({std::move(x), 0.001, 0.0, i == 3 ? 0u : 1u});
  }
  context.amplitude = 25;
  context.sampleCount = 52000;
  options.RemoveDCOffset = true;
  auto expectAlone = [&](TraceArray& array, const ScaledTraces& scaled) {
    ASSERT_EQ(scaled.size(), array.GetCount());
    for (unsigned i = 0; i < array.GetCount(); ++i) {
      Pixels alone;
      scaler.ScaleTrace(array.Item(i), alone, 0.0);
      EXPECT_EQ(scaled[i].ToPixels(), alone) << "trace " << i;
    }
  };
  for (int mode = 0; mode < 4; ++mode) {
    SCOPED_TRACE(mode);
    options.Mode = mode;
    const auto array = display_test::MakeArray(shapes);
    TraceScaler::StatisticsAhead ahead;
    for (unsigned i = 0; i < array->GetCount(); ++i) ahead.Add(*array->Item(i));
    ahead.Finish();
    SampleVector other(array->Item(2)->Samples.size());
    for (double& v : other) v = 3.0 * counts(random) - 40000;
    array->Item(2)->Samples = std::move(other);
    scaler.UseStatisticsAhead(ahead);
    ScaledTraces scaled;
    scaler.ScaleAll(array.get(), &scaled);
    expectAlone(*array, scaled);
    for (double& v : array->Item(0)->Samples) v = 2.0 * v + 9000;
    scaler.ScaleAll(array.get(), &scaled);
    expectAlone(*array, scaled);
  }
}
