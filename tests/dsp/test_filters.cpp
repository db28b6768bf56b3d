// Windows, FIR design and filtering, DC removal, running sum and the biquad cascade against
// their defining formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "dsp/Biquad.h"
#include "dsp/DcRemover.h"
#include "dsp/Fir.h"
#include "dsp/RunningSum.h"
#include "dsp/VectorOps.h"
#include "dsp/Window.h"
#include "support/FirGain.h"
#include "support/RandomSamples.h"

namespace {

using dsp::WindowKind;
using quarlo_test::FirGain;
constexpr double kPi = std::numbers::pi;

using quarlo_test::RandomSamples;

// Window formulas written out independently of the library.
double ReferenceWindow(WindowKind kind, std::size_t i, std::size_t n) {
  // The angle runs from 0 at the first point to a full turn at the last, so the cosine windows are
  // symmetric. It needs n of at least 2; a length of one would give 0 / 0 and is tested
  // separately.
  const double c = 2.0 * kPi * static_cast<double>(i) / static_cast<double>(n - 1);
  switch (kind) {
    case WindowKind::Hanning: return 0.5 * (1 - std::cos(c));
    case WindowKind::Hamming: return 0.54 - 0.46 * std::cos(c);
    case WindowKind::Blackman: return 0.42 - 0.5 * std::cos(c) + 0.08 * std::cos(2 * c);
    case WindowKind::BlackmanHarris4:
      return 0.35875 - 0.48829 * std::cos(c) + 0.14128 * std::cos(2 * c) -
             0.01168 * std::cos(3 * c);
    // The three coefficients add up to 1 in the middle, where the cosine is -1. At both ends they
    // give about -0.042, so small negative values are expected here.
    case WindowKind::FlatTop:
      return 0.2810638602 - 0.5208971735 * std::cos(c) + 0.1980389663 * std::cos(2 * c);
    case WindowKind::Rectangle: return 1.0;
    case WindowKind::Kaiser: {
      // The distance from the middle is scaled to run from -1 to 1, which keeps the square root
      // real. The middle gives 1 and the ends 1 / I0(2.5), about 0.304.
      const double x = static_cast<double>(i) - (static_cast<double>(n) - 1) / 2;
      const double r = 2 * x / static_cast<double>(n - 1);
      return std::cyl_bessel_i(0.0, 2.5 * std::sqrt(1 - r * r)) / std::cyl_bessel_i(0.0, 2.5);
    }
    case WindowKind::Triangle: {
      // The division is by n and not n - 1, and half is rounded down. For n = 5 half is 2, so the
      // points are 0, 0.4, 1, 0.6 and 0.2: the peak is reached but the end does not return to
      // zero.
      const std::size_t half = n / 2;
      return i < half ? 2.0 * static_cast<double>(i) / static_cast<double>(n)
                      : 1.0 - 2.0 * static_cast<double>(i - half) / static_cast<double>(n);
    }
  }
  // Each case above returns, so only a value outside them gets here.
  return 0;
}

// The window tests loop over this list, so a new kind is checked only once it is added here and
// given a formula in ReferenceWindow.
constexpr WindowKind kAllWindows[] = {
    WindowKind::Hanning,         WindowKind::Hamming,   WindowKind::Blackman,
    WindowKind::Triangle,        WindowKind::Kaiser,    WindowKind::BlackmanHarris4,
    WindowKind::Rectangle,       WindowKind::FlatTop};

TEST(Window, EveryKindMatchesItsFormula) {
  for (WindowKind kind : kAllWindows) {
    // 2 is the shortest length the formulas allow; the others cover both even and odd lengths,
    // which matters for the triangle's halves.
    for (std::size_t n : {2u, 3u, 8u, 31u, 1024u}) {
      const std::vector<double> w = dsp::MakeWindow(kind, n);
      ASSERT_EQ(w.size(), n);
      for (std::size_t i = 0; i < n; ++i) {
        EXPECT_NEAR(w[i], ReferenceWindow(kind, i, n), 1e-12)
            << "kind " << static_cast<int>(kind) << " n " << n << " i " << i;
      }
    }
  }
}

TEST(Window, LengthOneIsOneAndNotNaN) {
  for (WindowKind kind : kAllWindows) {
    const std::vector<double> w = dsp::MakeWindow(kind, 1);
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0], 1.0) << static_cast<int>(kind);
    // A window of the single value 1 must leave the sample as it was.
    double sample = 3.0;
    dsp::ApplyWindow(kind, &sample, 1);
    EXPECT_EQ(sample, 3.0);
  }
}

TEST(Window, KnownValues) {
  // Triangle of even and odd length; the odd one's last point continues the falling line.
  EXPECT_EQ(dsp::MakeWindow(WindowKind::Triangle, 8),
            (std::vector<double>{0, .25, .5, .75, 1, .75, .5, .25}));
  // Fifths have no exact binary form, so these are compared with a tolerance, while the quarters
  // of length 8 can be compared exactly.
  const std::vector<double> t5 = dsp::MakeWindow(WindowKind::Triangle, 5);
  const double e5[] = {0, 0.4, 1, 0.6, 0.2};
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(t5[i], e5[i], 1e-15);
  // Hanning and Blackman are exactly 1 in the middle of an odd length.
  EXPECT_NEAR(dsp::MakeWindow(WindowKind::Hanning, 31)[15], 1.0, 1e-15);
  EXPECT_NEAR(dsp::MakeWindow(WindowKind::Blackman, 31)[15], 1.0, 1e-15);
  EXPECT_NEAR(dsp::BesselI0(0.0), 1.0, 1e-16);
  EXPECT_NEAR(dsp::BesselI0(1.0), 1.2660658777520082, 1e-15);
  EXPECT_NEAR(dsp::BesselI0(2.5), 3.2898391440501231, 1e-14);
}

TEST(VectorOps, MultiplyScaleLog2PowersOfTwo) {
  std::vector<double> a{1, 2, 3}, b{4, 5, 6};
  // The product replaces the first array, and the scaling below then works on that result: 4, 10,
  // 18 become 2, 5, 9.
  dsp::Multiply(a.data(), b.data(), 3);
  EXPECT_EQ(a, (std::vector<double>{4, 10, 18}));
  dsp::Scale(a.data(), 3, 0.5);
  EXPECT_EQ(a, (std::vector<double>{2, 5, 9}));
  EXPECT_EQ(dsp::Log2(1024.0), 10.0);
  EXPECT_EQ(dsp::Log2(0.25), -2.0);
  // Zero gives 1, a power of two stays as it is, and anything else is rounded up: 480000 goes to
  // 524288, which is 2 to the 19th.
  const std::size_t next[][2] = {{0, 1}, {1, 1}, {2, 2}, {3, 4}, {1000, 1024}, {1024, 1024},
                                 {480000, 524288}};
  for (const auto& c : next) EXPECT_EQ(dsp::NextPowerOfTwo(c[0]), c[1]) << c[0];
  // Zero needs its own check because the usual bit test, n & (n - 1), would accept it.
  EXPECT_FALSE(dsp::IsPowerOfTwo(0));
  EXPECT_TRUE(dsp::IsPowerOfTwo(1));
  EXPECT_FALSE(dsp::IsPowerOfTwo(1000));
}

TEST(FirDesign, LowPassIsTheWindowedSinc) {
  const std::size_t length = 31;
  // Frequencies are given to the design as a fraction of the sample rate: 100 Hz at 1 kHz is 0.1.
  const double fc = 100.0 / 1000.0;
  for (WindowKind window : {WindowKind::Hanning, WindowKind::Blackman}) {
    std::vector<double> taps(length);
    dsp::DesignLowPass(taps.data(), length, fc, window);
    const std::vector<double> w = dsp::MakeWindow(window, length);
    // The middle tap is 2 * fc = 0.2 times a window value of 1.
    EXPECT_NEAR(taps[15], 0.2, 1e-15);
    for (std::size_t k = 0; k < length; ++k) {
      const double i = std::abs(static_cast<double>(k) - 15.0);
      // At the middle the quotient would be 0 / 0, so its limit 2 * fc is used instead.
      const double sinc = i == 0 ? 2 * fc : std::sin(2 * kPi * fc * i) / (kPi * i);
      EXPECT_NEAR(taps[k], sinc * w[k], 1e-15) << k;
      // Equal taps on both sides of the middle give the filter linear phase, a constant delay of
      // 15 samples here.
      EXPECT_DOUBLE_EQ(taps[k], taps[length - 1 - k]);
    }
  }
}

TEST(FirDesign, BandPassHasUnityGainInItsPassBand) {
  // 100 to 200 Hz at 1 kHz: centre 150 Hz, bandwidth 100 Hz.
  std::vector<double> wide(201);
  dsp::DesignBandPass(wide.data(), wide.size(), 0.15, 0.1, WindowKind::Blackman);
  // The band reaches from 0.15 - 0.05 to 0.15 + 0.05. The points checked keep clear of both edges,
  // where the gain is in transition.
  for (double f : {0.13, 0.15, 0.17}) EXPECT_NEAR(FirGain(wide, f), 1.0, 0.01) << f;
  for (double f : {0.0, 0.05, 0.25, 0.4}) EXPECT_LT(FirGain(wide, f), 0.01) << f;

  // 10 to 100 Hz: centre 55 Hz, bandwidth 90 Hz.
  const std::size_t length = 201;
  std::vector<double> taps(length);
  dsp::DesignBandPass(taps.data(), length, 55.0 / 1000, 90.0 / 1000, WindowKind::Blackman);
  EXPECT_NEAR(FirGain(taps, 55.0 / 1000), 1.0, 0.01);
  // The middle tap is 2 * bandwidth, every other one the sinc at B/2 times 2 cos(2 pi fm i)
  // times the window.
  const std::vector<double> w = dsp::MakeWindow(WindowKind::Blackman, length);
  // A low-pass at half the bandwidth has the middle tap 2 * 0.045 = 0.09, and shifting it to the
  // centre frequency doubles that to 0.18.
  EXPECT_NEAR(taps[100], 2 * 0.09, 1e-15);
  for (std::size_t i = 1; i <= 100; ++i) {
    const double di = static_cast<double>(i);
    const double expected =
        std::sin(2 * kPi * 0.045 * di) / (kPi * di) * 2 * std::cos(2 * kPi * 0.055 * di);
    // The sinc and the cosine are both even in i, so one expected value serves the taps on either
    // side of the middle.
    EXPECT_NEAR(taps[100 + i], expected * w[100 + i], 1e-15);
    EXPECT_NEAR(taps[100 - i], expected * w[100 - i], 1e-15);
  }
}

TEST(FirDesign, LowPassPassesDcAndStopsHighFrequencies) {
  std::vector<double> taps(101);
  dsp::DesignLowPass(taps.data(), taps.size(), 0.1, WindowKind::Hanning);
  // At frequency zero the gain is the sum of the taps, so a constant input passes nearly
  // unchanged.
  EXPECT_NEAR(FirGain(taps, 0.0), 1.0, 0.01);
  EXPECT_LT(FirGain(taps, 0.2), 0.01);
}

TEST(FirDesign, EvenLengthStaysInsideTheArray) {
  // An even length has no middle tap; the design must not write past the end.
  std::vector<double> taps(11, -7.0);
  // Only 10 of the 11 elements are offered to the design. The last one is a guard whose -7 must
  // survive both calls.
  dsp::DesignLowPass(taps.data(), 10, 0.1, WindowKind::Hanning);
  EXPECT_EQ(taps[10], -7.0);
  dsp::DesignBandPass(taps.data(), 10, 0.2, 0.1, WindowKind::Hanning);
  EXPECT_EQ(taps[10], -7.0);
}

std::vector<double> DirectConvolution(const std::vector<double>& x, const std::vector<double>& h) {
  std::vector<double> y(x.size(), 0.0);
  // Inputs before the first sample count as zero, which is what k <= n stands for, and the output
  // stops with the input, so the filter's tail is dropped. For x = {1, 2} and h = {3, 4} the
  // result is {3, 10}.
  for (std::size_t n = 0; n < x.size(); ++n)
    for (std::size_t k = 0; k < h.size() && k <= n; ++k) y[n] += h[k] * x[n - k];
  return y;
}

TEST(FirFiltering, MatchesDirectConvolutionAcrossBlocks) {
  for (std::size_t length : {1u, 2u, 7u, 31u, 64u}) {
    const std::vector<double> taps = RandomSamples(length, 7 + length);
    const std::vector<double> x = RandomSamples(1000, 11);
    const std::vector<double> expected = DirectConvolution(x, taps);

    std::vector<double> y = x;
    // State and index start with leftovers on purpose. If clearing missed any of them, the 99s
    // would show up in the first outputs.
    std::vector<double> state(length, 99.0);
    std::size_t index = 5;
    dsp::ClearFirState(state.data(), length, index);
    EXPECT_EQ(index, 0u);
    // Blocks shorter and longer than the filter: the state must carry the history.
    std::size_t pos = 0;
    // The sizes add up to the 1000 samples. State and index are handed on from call to call, so
    // the joined output must equal one uninterrupted convolution.
    for (std::size_t block : {1u, 3u, 100u, 5u, 391u, 500u}) {
      ASSERT_TRUE(dsp::RunFir(y.data() + pos, block, taps.data(), state.data(), index, length));
      pos += block;
    }
    ASSERT_EQ(pos, x.size());
    for (std::size_t n = 0; n < x.size(); ++n) ASSERT_NEAR(y[n], expected[n], 1e-12) << n;
  }
}

TEST(FirFiltering, ImpulseGivesTheTaps) {
  std::vector<double> taps(31);
  dsp::DesignLowPass(taps.data(), taps.size(), 0.1, WindowKind::Hanning);
  std::vector<double> x(200, 0.0);
  // The impulse stands far enough from both ends for all 31 taps to appear, at outputs 100 to 130.
  // Zeros before it show that the filter does not look ahead, and zeros after it that the history
  // runs out.
  x[100] = 1.0;
  std::vector<double> state(31);
  std::size_t index = 0;
  dsp::ClearFirState(state.data(), 31, index);
  ASSERT_TRUE(dsp::RunFir(x.data(), x.size(), taps.data(), state.data(), index, 31));
  for (std::size_t n = 0; n < x.size(); ++n) {
    const double expected = n >= 100 && n < 131 ? taps[n - 100] : 0.0;
    EXPECT_DOUBLE_EQ(x[n], expected) << n;
  }
}

TEST(DcRemover, FollowsTheRecursionForEachCoefficient) {
  for (double a : {0.999, 0.9, 0.1}) {
    const std::vector<double> x = RandomSamples(300, 3);
    std::vector<double> expected(x.size());
    double xp = 0, yp = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
      // The output is the change of the input plus a times the previous output, with both previous
      // values starting at zero.
      expected[i] = x[i] - xp + a * yp;
      xp = x[i];
      yp = expected[i];
    }
    std::vector<double> y = x;
    dsp::DcRemover filter(a);
    filter.Process(y.data(), 120);  // the state carries across the two calls
    filter.Process(y.data() + 120, 180);
    for (std::size_t i = 0; i < x.size(); ++i) ASSERT_DOUBLE_EQ(y[i], expected[i]) << a << " " << i;
    // After the reset the same input must give the same output again, this time in a single call
    // and compared for exact equality.
    filter.Reset();
    std::vector<double> again = x;
    filter.Process(again.data(), again.size());
    EXPECT_EQ(again, expected);
  }
}

TEST(DcRemover, ConstantDecaysFromItsValue) {
  std::vector<double> x(50, 5.0);
  // The first output is 5 because the previous input counts as zero. From then on the input does
  // not change, so each output is 0.999 times the one before: 5, 4.995, 4.990005.
  dsp::RemoveDc(x.data(), x.size(), 0.999);
  for (std::size_t i = 0; i < x.size(); ++i)
    EXPECT_NEAR(x[i], 5.0 * std::pow(0.999, static_cast<double>(i)), 1e-12);
}

TEST(RunningSum, SumsTheLastInputs) {
  struct Case {
    std::size_t length;
    std::vector<double> in, out;
  };
  // With length 3 the sum grows until three inputs are in it and then stays at 3. Length 10 is
  // never filled by three inputs, so the result is the plain total so far.
  const Case cases[] = {
      {3, {1, 1, 1, 1}, {1, 2, 3, 3}},
      {1, {4, -2, 7}, {4, -2, 7}},
      {0, {4, -2, 7}, {4, -2, 7}},  // taken as 1
      {2, {1, 2, 3, 4, 5}, {1, 3, 5, 7, 9}},
      {10, {1, 2, 3}, {1, 3, 6}},
  };
  for (const Case& c : cases) {
    dsp::RunningSum sum(c.length);
    std::vector<double> v = c.in;
    sum.Process(v.data(), v.size());
    EXPECT_EQ(v, c.out) << c.length;
  }
}

TEST(RunningSum, StateCarriesAndResets) {
  const std::vector<double> x = RandomSamples(500, 5);
  dsp::RunningSum sum(15);
  std::vector<double> y = x;
  // The split after 7 inputs falls before the 15 places are filled, so the second call has to
  // continue with a partly filled history.
  sum.Process(y.data(), 7);
  sum.Process(y.data() + 7, 493);
  for (std::size_t n = 0; n < x.size(); ++n) {
    double expected = 0;
    for (std::size_t k = 0; k < 15 && k <= n; ++k) expected += x[n - k];
    // A sum kept up to date and one added afresh may round differently, hence the tolerance.
    ASSERT_NEAR(y[n], expected, 1e-12) << n;
  }
  // If the reset kept an old input or the old total, the first result would not be exactly 1.
  sum.Reset();
  std::vector<double> z{1, 1};
  sum.Process(z.data(), 2);
  EXPECT_EQ(z, (std::vector<double>{1, 2}));
}

// Direct form I of the same sections: y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2.
std::vector<double> ReferenceCascade(std::vector<double> x,
                                     const std::vector<dsp::BiquadSection>& sections) {
  // Each section filters the whole signal before the next one starts and writes over x, so its
  // output is the next section's input. The history begins at zero for each section.
  for (const auto& c : sections) {
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (double& v : x) {
      const double y = c.b0 * v + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2;
      // The order matters: x2 takes the old x1 before that is replaced, and the input in v must be
      // saved to x1 before v is overwritten with the output.
      x2 = x1;
      x1 = v;
      y2 = y1;
      y1 = y;
      v = y;
    }
  }
  return x;
}

TEST(Biquad, CascadeMatchesTheDifferenceEquation) {
  const std::vector<dsp::BiquadSection> sections = {
      {0.2, 0.4, 0.2, -0.5, 0.25}, {1.0, -1.8, 1.0, -1.7, 0.81}, {0.9, -1.8, 0.9, -1.6, 0.7}};
  const std::vector<double> x = RandomSamples(2000, 9);
  const std::vector<double> expected = ReferenceCascade(x, sections);

  // Two values are kept per section. They start at 3 so that the check after clearing proves
  // something.
  std::vector<double> state(2 * sections.size(), 3.0);
  dsp::ClearBiquadState(state.data(), sections.size());
  for (double s : state) EXPECT_EQ(s, 0.0);
  std::vector<double> y(x.size());
  // The input is split at 700 of 2000 samples and the second call uses the same state, so the
  // recursion must go on without a break.
  dsp::RunBiquadCascade(x.data(), y.data(), 700, sections.data(), sections.size(), state.data());
  dsp::RunBiquadCascade(x.data() + 700, y.data() + 700, 1300, sections.data(), sections.size(),
                        state.data());
  // Each output feeds back into later ones, and rounding differences with it, so the tolerance is
  // wider than in the FIR tests.
  for (std::size_t i = 0; i < x.size(); ++i) ASSERT_NEAR(y[i], expected[i], 1e-9) << i;

  // In place through the class, cleared between two runs: the same output twice.
  dsp::BiquadCascade cascade(sections);
  for (int run = 0; run < 2; ++run) {
    std::vector<double> z = x;
    // The second run starts from the state the first one left behind, so it matches only if
    // clearing removes all of it.
    cascade.Clear();
    cascade.Process(z.data(), z.data(), z.size());
    for (std::size_t i = 0; i < x.size(); ++i) ASSERT_NEAR(z[i], expected[i], 1e-9) << i;
  }
}

TEST(Biquad, PassThroughAndNoSections) {
  const std::vector<double> x{-3, 0, 2.5, 7};
  const dsp::BiquadSection pass[] = {dsp::kPassThroughSection, dsp::kPassThroughSection};
  // Two sections need four state values.
  double state[4] = {0, 0, 0, 0};
  std::vector<double> y(4);
  dsp::RunBiquadCascade(x.data(), y.data(), 4, pass, 2, state);
  EXPECT_EQ(y, x);
  std::vector<double> z(4);
  // With no sections the input must still be copied to the output, and the null pointers must not
  // be read.
  dsp::RunBiquadCascade(x.data(), z.data(), 4, nullptr, 0, nullptr);
  EXPECT_EQ(z, x);
}

}  // namespace
