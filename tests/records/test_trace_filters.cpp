// FIR filter, moving average and cross-correlation of traces, with their settings groups.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <wx/fileconf.h>
#include <wx/sstream.h>

#include "dsp/Fir.h"
#include "dsp/Window.h"
#include "records/CombFilter.h"
#include "records/CrossCorrelator.h"
#include "records/FirFilter.h"
#include "records/SeismicRecord.h"
#include "records/TraceArray.h"
#include "support/FirGain.h"
#include "support/RandomSamples.h"
#include "tests/records/RecordingMonitor.h"

namespace {

constexpr double kPi = std::numbers::pi;

using quarlo_test::RandomSamples;

// Parses settings from memory, so a test needs no file on disk. With expansion of environment
// variables off, a value is read back exactly as it stands in the text.
std::unique_ptr<wxFileConfig> ConfigFromText(const std::string& text) {
  wxStringInputStream in(wxString::FromUTF8(text.c_str()));
  auto config = std::make_unique<wxFileConfig>(in);
  config->SetExpandEnvVars(false);
  return config;
}

// Writes the whole configuration, other groups included, into a string. Callers compare it with
// exact text, so the order of groups and keys counts as well as the values.
std::string ConfigText(wxFileConfig& config) {
  wxStringOutputStream out;
  config.Save(out);
  return std::string(out.GetString().utf8_str());
}

// ---- FirFilter ----------------------------------------------------------------------------

TEST(FirFilter, ConstructorMakesLengthOddAndPicksTheWindow) {
  struct Case {
    int selector, length, window, made;
  };
  // The selector is not stored as given: 3 becomes window 2, while 2, 0 and 7 become 0. An even
  // length goes up by one, so 30 makes 31, 1022 makes 1023 and 0 makes 1.
  for (const Case c : {Case{3, 30, 2, 31}, Case{3, 31, 2, 31}, Case{2, 31, 0, 31},
                       Case{0, 0, 0, 1}, Case{7, 1022, 0, 1023}}) {
    const FirFilter f(0, c.selector, 100, 100, 10, 100, c.length);
    EXPECT_EQ(f.WindowFunc, c.window) << c.selector;
    EXPECT_EQ(f.Length, c.made) << c.length;
  }
}

TEST(FirFilter, LoadDefaultsValuesAndRefusals) {
  // Every argument differs from the default expected below, so a key missing from the
  // configuration has to reset its field rather than leave it alone.
  FirFilter f(3, 3, 1, 2, 3, 4, 5);
  auto empty = ConfigFromText("");
  empty->SetPath("/Somewhere");
  f.Load(empty.get());
  EXPECT_EQ(empty->GetPath(), "/Somewhere");
  EXPECT_EQ(f.FilterType, 0);
  EXPECT_EQ(f.WindowFunc, 0);
  EXPECT_EQ(f.LP_Freq, 100);
  EXPECT_EQ(f.HP_Freq, 100);
  EXPECT_EQ(f.BP_LowFreq, 10);
  EXPECT_EQ(f.BP_HighFreq, 100);
  EXPECT_EQ(f.Length, 31);

  // Here WindowFunc is the stored window number, not the constructor's selector, so 2 is accepted
  // and kept as 2.
  auto stored = ConfigFromText(
      "[FIRFilter]\nFilterType=2\nWindowFunc=2\nLP_Freq=250\nHP_Freq=5\nBP_LowFreq=20\n"
      "BP_HighFreq=80\nLength=64\n");
  f.Load(stored.get());
  EXPECT_EQ(f.FilterType, 2);
  EXPECT_EQ(f.WindowFunc, 2);
  EXPECT_EQ(f.LP_Freq, 250);
  EXPECT_EQ(f.HP_Freq, 5);
  EXPECT_EQ(f.BP_LowFreq, 20);
  EXPECT_EQ(f.BP_HighFreq, 80);
  EXPECT_EQ(f.Length, 64);  // as stored, not made odd

  // Values that do not parse or are out of range keep the fields.
  auto bad = ConfigFromText(
      "[FIRFilter]\nFilterType=4\nWindowFunc=1\nLP_Freq=-5\nHP_Freq=abc\nBP_LowFreq=\n"
      "BP_HighFreq=1e3\nLength=0\n");
  // A key that is present but refused behaves differently from a missing one: the field keeps its
  // current value instead of going back to the default. WindowFunc=1 is refused too, although it
  // lies between the accepted 0 and 2.
  f.Load(bad.get());
  EXPECT_EQ(f.FilterType, 2);
  EXPECT_EQ(f.WindowFunc, 2);
  EXPECT_EQ(f.LP_Freq, 250);
  EXPECT_EQ(f.HP_Freq, 5);
  EXPECT_EQ(f.BP_LowFreq, 20);
  EXPECT_EQ(f.BP_HighFreq, 80);
  EXPECT_EQ(f.Length, 64);
  // 2000000000 still fits a 32-bit int, so it is the range check on the length that has to refuse
  // it, not the parsing.
  auto huge = ConfigFromText("[FIRFilter]\nLength=2000000000\n");
  f.Load(huge.get());
  EXPECT_EQ(f.Length, 64);

  // A null configuration must be tolerated by both calls; the test passes here simply by getting
  // through them.
  f.Load(nullptr);
  f.Save(nullptr);
}

TEST(FirFilter, SaveWritesTheGroupAndRestoresThePath) {
  FirFilter f(1, 3, 120, 30, 15, 90, 101);
  auto config = ConfigFromText("[Other]\nKey=1\n");
  // The current path points into another group, which shows that Save writes to its own group
  // whatever the path was and then puts the path back.
  config->SetPath("/Other");
  f.Save(config.get());
  EXPECT_EQ(config->GetPath(), "/Other");
  // The filter was made with selector 3, yet WindowFunc=2 is written: the file holds the mapped
  // window. Passing a loaded value to the constructor as a selector would therefore turn 2 into 0.
  EXPECT_EQ(ConfigText(*config),
            "[Other]\nKey=1\n[FIRFilter]\nFilterType=1\nWindowFunc=2\nLP_Freq=120\nHP_Freq=30\n"
            "BP_LowFreq=15\nBP_HighFreq=90\nLength=101\n");
  FirFilter back(0, 0, 0, 0, 0, 0, 1);
  back.Load(config.get());
  EXPECT_EQ(back.FilterType, 1);
  EXPECT_EQ(back.Length, 101);
}

// Runs Design and hands back the taps. State and index start with junk values (two nines and 7),
// so the checks prove that Design itself sizes the state to Length zeros and rewinds the index.
// The checks are not fatal: after a failure the caller still gets whatever is in taps.
std::vector<double> Designed(FirFilter& f, double rate) {
  std::vector<double> taps, state{9, 9};
  int index = 7;
  EXPECT_EQ(f.Design(taps, state, index, rate), STATUS_OK);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(state, std::vector<double>(static_cast<std::size_t>(f.Length), 0.0));
  return taps;
}

// |H(f)| at the frequency f (Hz) for the sample rate.
// Gain at f Hz for the sample rate.
double Gain(const std::vector<double>& taps, double f, double rate) {
  // FirGain takes cycles per sample, so 100 Hz at a rate of 1000 Hz is passed on as 0.1.
  return quarlo_test::FirGain(taps, f / rate);
}

// Taps scaled to the gain `gain` of their response at f (cycles per sample).
std::vector<double> ScaledTo(std::vector<double> taps, double f) {
  // The gain is taken once, before the loop changes any tap. It must not be zero at f, so callers
  // pass a frequency inside the pass band. The taps come in by value, which leaves the caller's
  // copy as it was.
  const double gain = quarlo_test::FirGain(taps, f);
  for (double& tap : taps) tap /= gain;
  return taps;
}

TEST(FirFilter, DesignOfTheFourTypes) {
  const double rate = 1000.0;
  // m is the centre tap of the n taps, (61 - 1) / 2 = 30. The high pass and the band reject add
  // their unit impulse there.
  const std::size_t n = 61, m = 30;
  for (int window : {0, 3}) {
    const dsp::WindowKind kind = window == 3 ? dsp::WindowKind::Blackman : dsp::WindowKind::Hanning;
    // The windowed sinc brought to unity gain at DC.
    std::vector<double> sinc(n);
    dsp::DesignLowPass(sinc.data(), n, 100.0 / rate, kind);
    const std::vector<double> expectedLow = ScaledTo(sinc, 0.0);
    FirFilter low(FirFilter::LOW_PASS, window, 100, 100, 10, 100, 61);
    const std::vector<double> lp = Designed(low, rate);
    for (std::size_t i = 0; i < n; ++i) EXPECT_NEAR(lp[i], expectedLow[i], 1e-15) << i;

    FirFilter high(FirFilter::HIGH_PASS, window, 100, 100, 10, 100, 61);
    const std::vector<double> hp = Designed(high, rate);
    for (std::size_t i = 0; i < n; ++i) {
      // The high pass is a unit impulse at the centre tap minus the low pass of the same cut-off.
      // The low pass has gain 1 at DC, so the difference has gain 1 - 1 = 0 there.
      EXPECT_NEAR(hp[i], (i == m ? 1.0 : 0.0) - lp[i], 1e-15) << i;
    }

    FirFilter band(FirFilter::BAND_PASS, window, 100, 100, 100, 250, 61);
    std::vector<double> expected(n);
    // The band pass is described by centre and width: edges 100 and 250 Hz give (100 + 250) / 2 =
    // 175 and 250 - 100 = 150. It is scaled to unity at the centre, since its gain at DC is no use
    // as a reference.
    dsp::DesignBandPass(expected.data(), n, 175.0 / rate, 150.0 / rate, kind);
    expected = ScaledTo(expected, 175.0 / rate);
    const std::vector<double> bp = Designed(band, rate);
    for (std::size_t i = 0; i < n; ++i) EXPECT_NEAR(bp[i], expected[i], 1e-15) << i;
    // The edges stored the wrong way round give the same band.
    FirFilter swapped(FirFilter::BAND_PASS, window, 100, 100, 250, 100, 61);
    EXPECT_EQ(Designed(swapped, rate), bp);

    FirFilter reject(FirFilter::BAND_REJECT, window, 100, 100, 100, 250, 61);
    std::vector<double> a(n), b(n);
    dsp::DesignLowPass(a.data(), n, 100.0 / rate, kind);
    dsp::DesignLowPass(b.data(), n, 250.0 / rate, kind);
    a = ScaledTo(a, 0.0);
    b = ScaledTo(b, 0.0);
    const std::vector<double> br = Designed(reject, rate);
    // Low pass at 100 Hz plus high pass at 250 Hz, the latter written as impulse minus low pass.
    // At DC this gives 1 - 1 + 1 = 1, so the lower pass band has unity gain without further
    // scaling.
    for (std::size_t i = 0; i < n; ++i)
      EXPECT_NEAR(br[i], a[i] - b[i] + (i == m ? 1.0 : 0.0), 1e-15) << i;
  }
}

// |H| of the taps on a DFT of 1024 points (the taps zero-padded; the longest filter the dialog
// takes fits), entries 0 .. 512.
std::vector<double> TapResponse(const std::vector<double>& taps) {
  const std::size_t points = 1024;
  std::vector<double> magnitude(points / 2 + 1);
  // Entry k belongs to the frequency k * rate / 1024, so entry 0 is DC and entry 512 is the
  // Nyquist frequency.
  for (std::size_t k = 0; k <= points / 2; ++k) {
    double re = 0, im = 0;
    for (std::size_t i = 0; i < taps.size(); ++i) {
      // The product is reduced in integers first, which is exact and keeps the angle below one
      // turn. For k = 512 and i = 3, 1536 % 1024 = 512 gives an angle of pi.
      const double angle = 2 * kPi * static_cast<double>((k * i) % points) / points;
      re += taps[i] * std::cos(angle);
      im -= taps[i] * std::sin(angle);
    }
    magnitude[k] = std::hypot(re, im);
  }
  return magnitude;
}

TEST(FirFilter, UnityPassBandAndTheHalfAmplitudePointAtTheCutOff) {
  // At every sample interval of the instrument, the dialog's cut-offs, both windows and
  // lengths from the least one up.
  for (double intervalUs : {100.0, 250.0, 400.0, 1000.0}) {
    const double rate = 1e6 / intervalUs;
    const double bin = rate / 1024;
    for (int cutoff : {100, 300}) {
      for (int window : {0, 3}) {
        for (int type : {FirFilter::LOW_PASS, FirFilter::HIGH_PASS}) {
          // The probe serves to ask for the least length for this type, window and cut-off; its
          // own 31 taps are not designed.
          FirFilter probe(type, window, cutoff, cutoff, 10, 100, 31);
          const int least = probe.LeastLength(rate);
          ASSERT_GT(least, 0);
          // The second length is odd whatever the least one is, so the constructor keeps it: 301
          // gives 603.
          for (int length : {least, 2 * least + 1}) {
            // TapResponse has 1024 points, so a longer filter would not fit its transform.
            if (length > 1023) continue;
            SCOPED_TRACE(testing::Message() << intervalUs << " us, " << cutoff << " Hz, window "
                                            << window << ", type " << type << ", " << length
                                            << " taps");
            FirFilter f(type, window, cutoff, cutoff, 10, 100, length);
            EXPECT_TRUE(f.Refusal(rate).empty());
            const std::vector<double> h = TapResponse(Designed(f, rate));
            // The pass band: DC for the low pass, the Nyquist frequency for the high pass.
            EXPECT_NEAR(type == FirFilter::LOW_PASS ? h.front() : h.back(), 1.0, 0.01);
            // The half amplitude point, between the two entries either side of it, counted
            // from the pass band.
            double cross = 0;
            if (type == FirFilter::LOW_PASS) {
              std::size_t k = 0;
              while (k + 1 < h.size() && h[k] > 0.5) ++k;
              // At least one entry must lie above one half. With k at 0 the unsigned k - 1 would
              // wrap round and h[k - 1] would read outside the vector.
              ASSERT_GT(k, 0u);
              // Linear interpolation between the last entry above one half and the first at or
              // below it. With h[k - 1] = 0.7 and h[k] = 0.3 the fraction is 0.2 / 0.4 = 0.5, so
              // the crossing is at k - 0.5.
              cross = k - 1 + (h[k - 1] - 0.5) / (h[k - 1] - h[k]);
            } else {
              std::size_t k = h.size() - 1;
              while (k > 0 && h[k] > 0.5) --k;
              // The search runs down from the Nyquist entry. If that entry were already at or
              // below one half, k would stay at the last index and h[k + 1] would lie past the
              // end.
              ASSERT_LT(k + 1, h.size());
              cross = k + (0.5 - h[k]) / (h[k + 1] - h[k]);
            }
            // cross counts entries, so bin turns it into Hz. The tolerance is one entry: about 9.8
            // Hz at a rate of 10 kHz and 0.98 Hz at 1 kHz.
            EXPECT_NEAR(cross * bin, cutoff, bin);
          }
        }
      }
    }
  }
}

TEST(FirFilter, RefusedAtOrAboveNyquistAndWhenTooShortToReachTheCutOff) {
  std::vector<double> taps, state;
  int index = 0;
  // The dialog's defaults on a 100 us record: 31 taps cannot reach 100 Hz at 10 kHz.
  FirFilter defaults(FirFilter::LOW_PASS, 0, 100, 100, 10, 100, 31);
  EXPECT_EQ(defaults.LeastLength(10000.0), 301);  // 3 x 10 kHz / N fits into 100 Hz
  EXPECT_EQ(defaults.Refusal(10000.0),
            "A filter of 31 taps cannot reach its cut-off at this sample rate: the length must "
            "be at least 301.");
  EXPECT_EQ(defaults.Design(taps, state, index, 10000.0), ERR_FIR_FILTER_DESIGN);
  defaults.WindowFunc = FirFilter::WINDOW_BLACKMAN;
  // The Blackman window needs 4 x rate / cut-off where the Hanning window needs 3 x: 4 x 10000 /
  // 100 = 400, made odd as 401.
  EXPECT_EQ(defaults.LeastLength(10000.0), 401);
  defaults.Length = 401;
  EXPECT_TRUE(defaults.Refusal(10000.0).empty());

  // A cut-off at or above half the rate: refused, and Apply leaves the trace as it was.
  const std::vector<double> x = RandomSamples(300, 5);
  for (int type : {FirFilter::LOW_PASS, FirFilter::HIGH_PASS, FirFilter::BAND_PASS,
                   FirFilter::BAND_REJECT}) {
    // 500 Hz is exactly half the rate and is refused as well, so the limit is strict.
    for (int edge : {500, 501, 2000}) {
      SCOPED_TRACE(testing::Message() << "type " << type << ", " << edge << " Hz");
      // With 1001 taps the length is ample, so the refusal has to come from the frequency. The
      // edge serves as both cut-offs and as the upper band edge, which lets one constructor call
      // cover all four types.
      FirFilter f(type, 0, edge, edge, 100, edge, 1001);
      EXPECT_EQ(f.Refusal(1000.0),
                "The filter frequencies must lie below 500 Hz, half the record's sample rate.");
      EXPECT_EQ(f.Design(taps, state, index, 1000.0), ERR_FIR_FILTER_DESIGN);
      std::vector<double> y = x;
      // Apply returns no status; when the design is refused, the untouched samples are the sign of
      // it.
      f.Apply(y, 1000.0);
      EXPECT_EQ(y, x);
    }
  }
  // Band edges need room from DC, from Nyquist and between themselves.
  FirFilter band(FirFilter::BAND_PASS, 0, 0, 0, 100, 200, 31);
  // The tightest room decides. DC is 100 Hz away and Nyquist 300 Hz, but the 100 Hz between the
  // edges count as half, 50 Hz, which gives 3 x 1000 / 50 = 60, made odd as 61.
  EXPECT_EQ(band.LeastLength(1000.0), 61);  // 3 x 1000 / (100 / 2)
  EXPECT_FALSE(band.Refusal(1000.0).empty());
  band.Length = 61;
  EXPECT_TRUE(band.Refusal(1000.0).empty());
}

TEST(FirFilter, PassAndStopBands) {
  const double rate = 1000.0;
  struct Case {
    int type;
    double pass, stop;
  };
  // Long filters, so that the bands are sharp: LP 100 Hz, HP 100 Hz, BP 100-250 Hz, BR 100-250 Hz.
  for (const Case c : {Case{0, 30, 300}, Case{1, 300, 30}, Case{2, 175, 20}, Case{3, 20, 175}}) {
    // All four types share one set of frequencies, and each uses the ones that belong to it. The
    // probe points in the cases lie well away from the edges, so the tolerance of 0.01 does not
    // touch the transition bands.
    FirFilter f(c.type, 3, 100, 100, 100, 250, 301);
    const std::vector<double> taps = Designed(f, rate);
    EXPECT_NEAR(Gain(taps, c.pass, rate), 1.0, 0.01) << c.type;
    EXPECT_LT(Gain(taps, c.stop, rate), 0.01) << c.type;
  }
}

TEST(FirFilter, DesignRefusals) {
  std::vector<double> taps, state;
  int index = 0;
  // Types 4 and -1 sit just outside the valid range 0 to 3, one on either side.
  FirFilter f(4, 0, 100, 100, 10, 100, 31);
  EXPECT_EQ(f.Design(taps, state, index, 1000.0), ERR_FIR_FILTER_TYPE);
  f.FilterType = -1;
  EXPECT_EQ(f.Design(taps, state, index, 1000.0), ERR_FIR_FILTER_TYPE);
  f.FilterType = 0;
  // NaN compares false with everything, so a test such as rate <= 0 alone would let it through;
  // infinity passes such a test too.
  for (double rate : {0.0, -1.0, std::numeric_limits<double>::infinity(),
                      std::numeric_limits<double>::quiet_NaN()})
    EXPECT_EQ(f.Design(taps, state, index, rate), ERR_OBJECT_MISSING) << rate;
  // Length is set directly because the constructor would turn 0 into 1.
  f.Length = 0;
  EXPECT_EQ(f.Design(taps, state, index, 1000.0), ERR_OBJECT_MISSING);
}

TEST(FirFilter, ImpulseGivesTheTapsCentredOnIt) {
  FirFilter f(FirFilter::LOW_PASS, 0, 100, 100, 10, 100, 31);
  const std::vector<double> taps = Designed(f, 1000.0);
  std::vector<double> x(1000, 0.0);
  x[100] = 1.0;
  f.Apply(x, 1000.0);
  for (std::size_t i = 0; i < x.size(); ++i) {
    // The 31 taps have their centre at index 15, so the response to the impulse at 100 starts at
    // 100 - 15 = 85 and ends at 115. A filter without the delay taken out would put it at 100 to
    // 130.
    const double expected = i >= 85 && i <= 115 ? taps[i - 85] : 0.0;
    EXPECT_DOUBLE_EQ(x[i], expected) << i;
  }
}

TEST(FirFilter, ApplyEqualsCentredDirectConvolution) {
  for (int length : {41, 64, 101}) {  // 64 as a stored even length
    FirFilter f(FirFilter::BAND_PASS, 3, 0, 0, 100, 200, length);
    // The constructor would make 65 out of 64, so the field is overwritten to get the even length
    // that Load can bring in. The low-pass and high-pass cut-offs of 0 do not matter to a band
    // pass.
    f.Length = length;
    std::vector<double> taps, state;
    int index = 0;
    ASSERT_EQ(f.Design(taps, state, index, 500.0), STATUS_OK);
    const std::vector<double> x = RandomSamples(700, 3);
    std::vector<double> y = x;
    f.Apply(y, 500.0);
    // Apply drops this many leading outputs so that the result lines up with the input: 20 for 41
    // taps, 32 for 64 and 50 for 101. An even length has no middle tap, and 32 is the later of the
    // two around its middle.
    const std::size_t shift = static_cast<std::size_t>(length) / 2;
    for (std::size_t i = 0; i < x.size(); ++i) {
      double expected = 0;
      const std::size_t n = i + shift;  // output n of the filter on the zero-extended samples
      // k <= n comes before n - k is formed, since the unsigned difference would wrap. The check
      // against x.size() makes samples past the end count as zero.
      for (std::size_t k = 0; k < taps.size() && k <= n; ++k)
        if (n - k < x.size()) expected += taps[k] * x[n - k];
      ASSERT_NEAR(y[i], expected, 1e-12) << length << " " << i;
    }
  }
}

TEST(FirFilter, SamplesStayWhenTheFilterCannotRun) {
  const std::vector<double> x = RandomSamples(200, 4);
  for (double rate : {0.0, -250.0, std::numeric_limits<double>::infinity(),
                      std::numeric_limits<double>::quiet_NaN()}) {
    std::vector<double> y = x;
    FirFilter(0, 0, 100, 100, 10, 100, 31).Apply(y, rate);
    EXPECT_EQ(y, x) << rate;
  }
  std::vector<double> y = x;
  // An unknown type reaches Apply through the constructor, which does not reject it; the samples
  // stay as with a bad rate.
  FirFilter(7, 0, 100, 100, 10, 100, 31).Apply(y, 1000.0);
  EXPECT_EQ(y, x);
  std::vector<double> empty;
  FirFilter(0, 0, 100, 100, 10, 100, 31).Apply(empty, 1000.0);
  EXPECT_TRUE(empty.empty());
}

// ---- CombFilter ---------------------------------------------------------------------------

TEST(CombFilter, CausalSumScaledByTheTraceLength) {
  struct Case {
    int length;
    std::vector<double> in, sums;
  };
  // Each sum covers the current sample and up to length - 1 earlier ones, with fewer at the start.
  const Case cases[] = {
      {3, {1, 1, 1, 1}, {1, 2, 3, 3}},
      {1, {4, -2, 7}, {4, -2, 7}},
      {15, {1, 2, 3}, {1, 3, 6}},  // longer than the trace
      {2, {1, 2, 3, 4, 5}, {1, 3, 5, 7, 9}},
  };
  for (const Case& c : cases) {
    std::vector<double> v = c.in;
    CombFilter(c.length).Apply(v);
    ASSERT_EQ(v.size(), c.sums.size());
    // The divisor is the number of samples in the trace, not the filter length. Four ones with
    // length 3 give the sums 1, 2, 3, 3 and so 0.25, 0.5, 0.75, 0.75.
    for (std::size_t i = 0; i < v.size(); ++i)
      EXPECT_DOUBLE_EQ(v[i], c.sums[i] / static_cast<double>(c.in.size())) << c.length;
  }
  std::vector<double> empty;
  CombFilter(15).Apply(empty);
  EXPECT_TRUE(empty.empty());
}

TEST(CombFilter, SettingsGroup) {
  CombFilter f(7);
  auto config = ConfigFromText("");
  config->SetPath("/Here");
  // The missing key replaces the 7 from the constructor with the default 15, whereas the refused
  // values further down leave the 9 in place.
  f.Load(config.get());
  EXPECT_EQ(f.Length, 15);
  EXPECT_EQ(config->GetPath(), "/Here");
  f.Length = 9;
  f.Save(config.get());
  EXPECT_EQ(config->GetPath(), "/Here");
  EXPECT_EQ(ConfigText(*config), "[MovingAverage]\nLength=9\n");
  for (const char* bad : {"0", "-3", "x"}) {
    auto refused = ConfigFromText(std::string("[MovingAverage]\nLength=") + bad + "\n");
    f.Load(refused.get());
    EXPECT_EQ(f.Length, 9) << bad;
  }
}

// ---- CrossCorrelator ----------------------------------------------------------------------

// A record of traces with the given samples (no global configuration involved).
std::unique_ptr<SeismicRecord> RecordOf(const std::vector<std::vector<double>>& traces) {
  auto record = std::make_unique<SeismicRecord>(nullptr, 0, false);
  int number = 1;
  for (const auto& samples : traces) {
    // Trace numbers start at 1 while Item counts from 0, so Item(0) is trace number 1.
    auto trace = std::make_unique<Trace>(record->Traces.get(), number++, 0);
    trace->Samples.assign(samples.begin(), samples.end());
    // The array takes over the trace, so the samples must be filled in before this call; the local
    // pointer is empty afterwards.
    record->Traces->Append(std::move(trace));
  }
  return record;
}

TEST(CrossCorrelator, SmallExampleAndOneTraceRecord) {
  auto record = RecordOf({{1, 0, 0, 0}, {0, 1, 0, 0}});
  CrossCorrelator correlator(record.get(), 0, nullptr);
  // Run returns the number of traces in the record, with the reference counted although it is left
  // unchanged. The reference has its impulse at 0 and the other trace at 1, so the correlation
  // peaks at lag 1.
  EXPECT_EQ(correlator.Run(), 2);
  EXPECT_EQ(record->Traces->Item(1)->Samples, (std::vector<double>{0, 1, 0, 0}));
  EXPECT_EQ(record->Traces->Item(0)->Samples, (std::vector<double>{1, 0, 0, 0}));

  auto single = RecordOf({{3, 1, 4, 1, 5}});
  CrossCorrelator alone(single.get(), 0, nullptr);
  EXPECT_EQ(alone.Run(), 1);
  EXPECT_EQ(single->Traces->Item(0)->Samples, (std::vector<double>{3, 1, 4, 1, 5}));
}

TEST(CrossCorrelator, DelayedTracePeaksAtItsDelay) {
  for (std::size_t n : {1024u, 1000u, 4801u}) {
    const std::vector<double> ref = RandomSamples(n, 8);
    std::vector<double> delayed(n, 0.0);
    // The first 37 samples stay zero. At lag 37 each random sample meets itself and the products
    // are squares, which makes that sum the largest.
    for (std::size_t k = 37; k < n; ++k) delayed[k] = ref[k - 37];
    // A shorter trace too: it is padded with zeros to the reference's length.
    std::vector<double> shorter(delayed.begin(), delayed.begin() + static_cast<long>(n - 100));
    auto record = RecordOf({ref, delayed, shorter});
    CrossCorrelator correlator(record.get(), 0, nullptr);
    correlator.Run();
    for (unsigned t : {1u, 2u}) {
      const SampleVector& r = record->Traces->Item(t)->Samples;
      EXPECT_EQ(std::max_element(r.begin(), r.end()) - r.begin(), 37) << n << " trace " << t;
    }
    // The padding is for the calculation; the result is cut back to the trace's own length.
    EXPECT_EQ(record->Traces->Item(2)->Samples.size(), n - 100);
    EXPECT_EQ(record->Traces->Item(0)->Samples, ref);
  }
}

TEST(CrossCorrelator, ResultFollowsTheDefinition) {
  // Sample k = sum_j x[j] * ref[(j - k) mod N], for a trace as long, shorter and longer.
  const std::vector<double> ref = RandomSamples(300, 1);
  for (std::size_t n : {300u, 250u, 350u}) {
    const std::vector<double> x = RandomSamples(n, 2);
    auto record = RecordOf({ref, x});
    // Correlates one trace directly, by its index from 0, without the loop over the record in Run.
    CrossCorrelator(record.get(), 0, nullptr).CorrelateTrace(1);
    const SampleVector& got = record->Traces->Item(1)->Samples;
    ASSERT_EQ(got.size(), n);
    for (std::size_t k = 0; k < n; ++k) {
      double expected = 0;
      // The sum has the reference's length, 300. A trace of 250 samples ends early as if followed
      // by zeros, and of 350 samples the last 50 do not enter.
      for (std::size_t j = 0; j < std::min<std::size_t>(n, 300); ++j)
        expected += x[j] * ref[(j + 300 - k % 300) % 300];
      ASSERT_NEAR(got[k], expected, 1e-9) << n << " " << k;
    }
  }
}

TEST(CrossCorrelator, ReferenceInTheMiddleStaysAndProgressIsReported) {
  std::vector<std::vector<double>> traces;
  for (unsigned i = 0; i < 24; ++i) traces.push_back(RandomSamples(64, 100 + i));
  auto record = RecordOf(traces);
  RecordingMonitor progress;
  CrossCorrelator correlator(record.get(), 2, &progress);
  EXPECT_EQ(correlator.Run(), 24);
  for (unsigned i = 0; i < 24; ++i) {
    if (i == 2) EXPECT_EQ(record->Traces->Item(i)->Samples, traces[i]);
    else EXPECT_NE(record->Traces->Item(i)->Samples, traces[i]) << i;
  }
  // One message for each trace but the reference, so 23 for 24 traces. The numbers shown count
  // from 1, and the last report reaches 100 percent.
  ASSERT_EQ(progress.messages.size(), 23u);
  EXPECT_EQ(progress.messages.front(), "Processing trace #1");
  EXPECT_EQ(progress.messages.back(), "Processing trace #24");
  EXPECT_EQ(progress.percents.back(), 100);
}

TEST(CrossCorrelator, MissingOrEmptyReferenceChangesNothing) {
  const std::vector<double> a{1, 2, 3}, b{4, 5, 6};
  // One index past the two traces and one below zero: neither names a trace, so both must stay as
  // they were.
  for (int reference : {5, -1}) {
    auto record = RecordOf({a, b});
    CrossCorrelator(record.get(), reference, nullptr).Run();
    EXPECT_EQ(record->Traces->Item(0)->Samples, a);
    EXPECT_EQ(record->Traces->Item(1)->Samples, b);
  }
  auto record = RecordOf({{}, b});
  // An empty reference changes no samples, yet Run still returns the count of 2; it gives 0 when
  // there is no record at all. The return value therefore does not tell whether anything was
  // correlated.
  EXPECT_EQ(CrossCorrelator(record.get(), 0, nullptr).Run(), 2);
  EXPECT_EQ(record->Traces->Item(1)->Samples, b);
  EXPECT_EQ(CrossCorrelator(nullptr, 0, nullptr).Run(), 0);
}

TEST(CrossCorrelator, SettingsGroup) {
  // The settings need no record, so a null one will do for Load and Save.
  CrossCorrelator correlator(nullptr, 6, nullptr);
  auto config = ConfigFromText("[CrossCorrelate]\nReferenceTrace=4\n");
  config->SetPath("/Elsewhere");
  correlator.Load(config.get());
  EXPECT_EQ(correlator.ReferenceTrace, 4);
  EXPECT_EQ(config->GetPath(), "/Elsewhere");
  correlator.ReferenceTrace = 11;
  correlator.Save(config.get());
  EXPECT_EQ(config->GetPath(), "/Elsewhere");
  EXPECT_EQ(ConfigText(*config), "[CrossCorrelate]\nReferenceTrace=11\n");
  auto refused = ConfigFromText("[CrossCorrelate]\nReferenceTrace=-2\n");
  // A negative index is refused and the 11 stays, while the missing key below resets the field to
  // 0.
  correlator.Load(refused.get());
  EXPECT_EQ(correlator.ReferenceTrace, 11);
  auto missing = ConfigFromText("");
  correlator.Load(missing.get());
  EXPECT_EQ(correlator.ReferenceTrace, 0);
}

}  // namespace
