// FFT (power-of-two and mixed radix) against the direct DFT and numpy's golden spectra; circular
// correlation against its definition for power-of-two and other lengths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

#include "dsp/Correlation.h"
#include "dsp/Fft.h"
#include "dsp/Window.h"
#include "support/GoldenSpectra.h"
#include "support/RandomSamples.h"

namespace {

using quarlo_test::GoldenRow;
using quarlo_test::ReadGoldenSpectrum;

constexpr double kPi = std::numbers::pi;

using quarlo_test::RandomSamples;

double MaxAbs(const std::vector<double>& v) {
  double m = 0;
  for (double x : v) m = std::max(m, std::abs(x));
  return m;
}

// The direct DFT of complex samples, X[k] = sum_j x[j] exp(-2 pi i k j / n), summed in long
// double with a table of the n roots.
std::vector<std::complex<double>> DirectComplexDft(const std::vector<std::complex<double>>& x) {
  const std::size_t n = x.size();
  std::vector<std::complex<long double>> roots(n);
  for (std::size_t j = 0; j < n; ++j) {
    const long double a = -2 * std::numbers::pi_v<long double> * static_cast<long double>(j) / static_cast<long double>(n);
    roots[j] = {std::cos(a), std::sin(a)};
  }
  std::vector<std::complex<double>> result(n);
  for (std::size_t k = 0; k < n; ++k) {
    std::complex<long double> sum = 0;
    for (std::size_t j = 0; j < n; ++j) sum += std::complex<long double>(x[j]) * roots[k * j % n];
    result[k] = std::complex<double>(sum);
  }
  return result;
}

std::vector<std::complex<double>> RandomComplex(std::size_t n, unsigned seedRe, unsigned seedIm) {
  const std::vector<double> re = RandomSamples(n, seedRe), im = RandomSamples(n, seedIm);
  std::vector<std::complex<double>> data(n);
  for (std::size_t i = 0; i < n; ++i) data[i] = {re[i], im[i]};
  return data;
}

// A prepared transform of n points: forward against the direct DFT of random complex samples
// (seeds for the real and the imaginary parts), and back again to the samples.
template <typename Fft>
void ExpectForwardAndBackAgainstTheDirectDft(Fft& fft, std::size_t n, unsigned seedRe,
                                             unsigned seedIm) {
  const std::vector<std::complex<double>> input = RandomComplex(n, seedRe, seedIm);
  const std::vector<std::complex<double>> expected = DirectComplexDft(input);
  std::vector<std::complex<double>> data = input;
  fft.Forward(data.data());
  for (std::size_t k = 0; k < n; ++k)
    ASSERT_NEAR(std::abs(data[k] - expected[k]), 0.0, 1e-11) << n << " " << k;
  fft.InverseUnscaled(data.data());
  for (std::size_t i = 0; i < n; ++i)
    ASSERT_NEAR(std::abs(data[i] / static_cast<double>(n) - input[i]), 0.0, 1e-13) << n << " " << i;
}

TEST(ComplexFft, MatchesTheDirectDft) {
  for (std::size_t n = 1; n <= 256; n *= 2) {
    dsp::ComplexFft fft;
    ASSERT_TRUE(fft.Prepare(n));
    ASSERT_NO_FATAL_FAILURE(ExpectForwardAndBackAgainstTheDirectDft(fft, n, 1, 2));
  }
}

TEST(RealFft, ForwardMatchesTheDirectDftAndInverseRestores) {
  for (std::size_t n = 1; n <= 512; n *= 2) {
    dsp::RealFft fft;
    ASSERT_TRUE(fft.Prepare(n));
    const std::vector<double> x = RandomSamples(n, 3);
    const std::vector<std::complex<double>> expected = dsp::DirectDft(x.data(), n);
    std::vector<std::complex<double>> spectrum(n / 2 + 1);
    fft.Forward(x.data(), spectrum.data());
    for (std::size_t k = 0; k <= n / 2; ++k)
      ASSERT_NEAR(std::abs(spectrum[k] - expected[k]), 0.0, 1e-11) << n << " " << k;
    std::vector<double> back(n);
    fft.Inverse(spectrum.data(), back.data());
    for (std::size_t i = 0; i < n; ++i) ASSERT_NEAR(back[i], x[i], 1e-13) << n << " " << i;
  }
}

TEST(RealFft, ForwardOfAShorterInputIsThatOfItsZeroPaddedCopy) {
  for (std::size_t length : {1u, 2u, 16u}) {
    dsp::RealFft fft;
    ASSERT_TRUE(fft.Prepare(length));
    for (std::size_t count = 0; count <= length; ++count) {
      const std::vector<double> x = RandomSamples(count, 7);
      std::vector<double> padded(length, 0.0);
      std::copy(x.begin(), x.end(), padded.begin());
      std::vector<std::complex<double>> expected(length / 2 + 1), spectrum(length / 2 + 1, 99.0);
      fft.Forward(padded.data(), expected.data());
      fft.Forward(x.data(), count, spectrum.data());
      for (std::size_t k = 0; k <= length / 2; ++k)
        ASSERT_EQ(spectrum[k], expected[k]) << length << " " << count << " " << k;
    }
  }
}

TEST(MixedFft, MatchesTheDirectDftForEveryRadixAndTheirMixes) {
  // Each radix alone and with the others, and sizes where a factor of 2 remains after the 4s.
  for (std::size_t n : {1u, 2u, 3u, 4u, 5u, 6u, 8u, 9u, 10u, 12u, 15u, 25u, 27u, 30u, 32u, 60u, 75u,
                        96u, 125u, 128u, 150u, 240u, 250u, 375u, 480u}) {
    dsp::MixedFft fft;
    ASSERT_TRUE(fft.Prepare(n)) << n;
    ASSERT_NO_FATAL_FAILURE(ExpectForwardAndBackAgainstTheDirectDft(fft, n, 5, 6));
  }
}

TEST(MixedFft, LargeSizesMatchTheDirectDftInBothKernelBuildsAlike) {
  // From 64 points on the size is split into rows x columns, whose transforms run several at a
  // time in vector lanes (four with AVX2, two in the portable build). Sizes whose splits take
  // every radix (8, 4, 2, 5, 3) down the columns and along the rows, groups of columns and rows
  // that leave lanes unused (5, 9, 15, 45 ...), and rows wider than one sweep of columns:
  // 64 = 8 x 8, 100 = 5 x 20, 135 = 9 x 15, 192 = 16 x 12, 270 = 15 x 18, 1024 = 32 x 32,
  // 1350 = 30 x 45, 2048 = 32 x 64. Both builds do the same operations in the same order, so
  // their results are identical (on a processor without AVX2 both are the portable build).
  for (std::size_t n : {64u, 100u, 135u, 192u, 270u, 1024u, 1350u, 2048u}) {
    dsp::MixedFft fastest, portable;
    ASSERT_TRUE(fastest.Prepare(n)) << n;
    ASSERT_TRUE(portable.Prepare(n, dsp::FftKernels::Portable)) << n;
    ASSERT_NO_FATAL_FAILURE(ExpectForwardAndBackAgainstTheDirectDft(fastest, n, 11, 12));
    ASSERT_NO_FATAL_FAILURE(ExpectForwardAndBackAgainstTheDirectDft(portable, n, 11, 12));
    const std::vector<std::complex<double>> input = RandomComplex(n, 13, 14);
    for (const bool inverse : {false, true}) {
      std::vector<std::complex<double>> a = input, b = input;
      if (inverse) {
        fastest.InverseUnscaled(a.data());
        portable.InverseUnscaled(b.data());
      } else {
        fastest.Forward(a.data());
        portable.Forward(b.data());
      }
      for (std::size_t k = 0; k < n; ++k) ASSERT_EQ(a[k], b[k]) << n << " " << k << " " << inverse;
    }
  }
}

TEST(MixedFft, TransformReadsOnlyTheValidValuesAndScales) {
  // Into another array, the values after `valid` doubles taken as zeros (also in the middle of
  // a complex value and of a group of lanes), the result scaled: the small and the large path.
  for (std::size_t n : {12u, 135u, 1024u}) {
    for (const dsp::FftKernels kernels : {dsp::FftKernels::Fastest, dsp::FftKernels::Portable}) {
      dsp::MixedFft fft;
      ASSERT_TRUE(fft.Prepare(n, kernels));
      for (std::size_t valid : {std::size_t{0}, std::size_t{1}, n - 1, n, 2 * n - 3, 2 * n}) {
        const std::vector<std::complex<double>> input = RandomComplex(n, 15, 16);
        std::vector<std::complex<double>> padded = input;
        double* d = reinterpret_cast<double*>(padded.data());
        std::fill(d + valid, d + 2 * n, 0.0);
        const std::vector<std::complex<double>> expected = DirectComplexDft(padded);
        // Poison after the valid values: they must not be read.
        std::vector<double> in(reinterpret_cast<const double*>(input.data()),
                               reinterpret_cast<const double*>(input.data()) + valid);
        in.resize(2 * n, std::nan(""));
        std::vector<std::complex<double>> out(n);
        fft.Transform(in.data(), valid, reinterpret_cast<double*>(out.data()), false, 0.5);
        for (std::size_t k = 0; k < n; ++k)
          ASSERT_NEAR(std::abs(out[k] - 0.5 * expected[k]), 0.0, 1e-11) << n << " " << valid << " " << k;
      }
    }
  }
}

TEST(RealFft, LargeLengthsWithShortInputsMatchTheDirectDftInBothKernelBuilds) {
  // Half lengths on the rows x columns path; the split of the half-length transform into the
  // spectrum takes blocks of k in vector lanes and the last k one by one. Inputs shorter than
  // the length (odd counts end inside a complex value), and back again.
  for (std::size_t n : {128u, 200u, 540u, 2048u, 2700u}) {
    for (const dsp::FftKernels kernels : {dsp::FftKernels::Fastest, dsp::FftKernels::Portable}) {
      dsp::RealFft fft;
      ASSERT_TRUE(fft.Prepare(n, kernels)) << n;
      for (std::size_t count : {n, n - 1, n / 2 + 3, std::size_t{1}}) {
        const std::vector<double> x = RandomSamples(count, 17);
        std::vector<double> padded(n, 0.0);
        std::copy(x.begin(), x.end(), padded.begin());
        const std::vector<std::complex<double>> expected =
            DirectComplexDft(std::vector<std::complex<double>>(padded.begin(), padded.end()));
        std::vector<std::complex<double>> spectrum(n / 2 + 1);
        fft.Forward(x.data(), count, spectrum.data());
        for (std::size_t k = 0; k <= n / 2; ++k)
          ASSERT_NEAR(std::abs(spectrum[k] - expected[k]), 0.0, 1e-11) << n << " " << count << " " << k;
        std::vector<double> back(n);
        fft.Inverse(spectrum.data(), back.data());
        for (std::size_t i = 0; i < n; ++i) ASSERT_NEAR(back[i], padded[i], 1e-13) << n << " " << count << " " << i;
      }
    }
  }
}

TEST(MultiplyByConjugate, EveryValueInLanesAndAfterThem) {
  for (std::size_t count : {0u, 1u, 3u, 4u, 7u, 8u, 13u}) {
    const std::vector<std::complex<double>> a = RandomComplex(count, 18, 19), b = RandomComplex(count, 20, 21);
    std::vector<std::complex<double>> product = a;
    dsp::MultiplyByConjugate(product.data(), b.data(), count);
    for (std::size_t k = 0; k < count; ++k) {
      const std::complex<double> expected = a[k] * std::conj(b[k]);
      ASSERT_NEAR(std::abs(product[k] - expected), 0.0, 1e-15) << count << " " << k;
    }
  }
}

TEST(RealFft, EvenLengthsWithFactorsTwoThreeAndFiveMatchTheDirectDft) {
  // 480000 samples of a long record: its half is 2^7 * 3 * 5^4; checked against the direct
  // transform at a few frequencies.
  for (std::size_t n : {6u, 10u, 12u, 20u, 30u, 90u, 250u, 480u, 1000u, 480000u}) {
    dsp::RealFft fft;
    ASSERT_TRUE(fft.Prepare(n)) << n;
    const std::vector<double> x = RandomSamples(n, 8);
    std::vector<std::complex<double>> spectrum(n / 2 + 1);
    fft.Forward(x.data(), spectrum.data());
    const std::vector<std::size_t> all = [&] {
      std::vector<std::size_t> ks;
      const std::size_t step = n > 1000 ? 39997 : 1;
      for (std::size_t k = 0; k <= n / 2; k += step) ks.push_back(k);
      ks.push_back(n / 2);
      return ks;
    }();
    for (const std::size_t k : all) {
      long double re = 0, im = 0;
      for (std::size_t j = 0; j < n; ++j) {
        const double a = -2 * kPi * static_cast<double>((k * j) % n) / static_cast<double>(n);
        re += x[j] * std::cos(a);
        im += x[j] * std::sin(a);
      }
      const double tolerance = 1e-12 * std::sqrt(static_cast<double>(n)) * 10;
      ASSERT_NEAR(spectrum[k].real(), static_cast<double>(re), tolerance) << n << " " << k;
      ASSERT_NEAR(spectrum[k].imag(), static_cast<double>(im), tolerance) << n << " " << k;
    }
    std::vector<double> back(n);
    fft.Inverse(spectrum.data(), back.data());
    for (std::size_t i = 0; i < n; ++i) ASSERT_NEAR(back[i], x[i], 1e-12) << n << " " << i;
  }
}

TEST(RealFft, RefusesLengthsItCannotTransform) {
  // Zero, odd lengths, and even lengths whose half has a prime factor above 5.
  for (std::size_t n : {0u, 15u, 1001u, 14u, 22u, 2100u}) {
    dsp::RealFft fft;
    EXPECT_FALSE(fft.Prepare(n)) << n;
    EXPECT_EQ(fft.Length(), 0u) << n;
    EXPECT_EQ(dsp::CachedRealFft(n), nullptr) << n;
  }
  // A plan prepared again for a power of two after another length transforms that one.
  dsp::RealFft fft;
  ASSERT_TRUE(fft.Prepare(12));
  ASSERT_TRUE(fft.Prepare(8));
  const std::vector<double> x = RandomSamples(8, 9);
  const std::vector<std::complex<double>> expected = dsp::DirectDft(x.data(), 8);
  std::vector<std::complex<double>> spectrum(5);
  fft.Forward(x.data(), spectrum.data());
  for (std::size_t k = 0; k <= 4; ++k) ASSERT_NEAR(std::abs(spectrum[k] - expected[k]), 0.0, 1e-12) << k;
  // The amplitude spectrum stays with powers of two.
  std::vector<double> data(12, 1.0);
  EXPECT_FALSE(dsp::AmplitudeSpectrum(data.data(), data.size()));
  EXPECT_EQ(data, std::vector<double>(12, 1.0));
}

TEST(AmplitudeSpectrum, IsScaledMagnitudeWithMirrorAboveHalf) {
  for (std::size_t n : {1u, 2u, 8u, 64u}) {
    const std::vector<double> x = RandomSamples(n, 4);
    const std::vector<std::complex<double>> dft = dsp::DirectDft(x.data(), n);
    std::vector<double> data = x;
    ASSERT_TRUE(dsp::AmplitudeSpectrum(data.data(), n));
    for (std::size_t k = 0; k < n; ++k)
      EXPECT_NEAR(data[k], std::abs(dft[k]) / static_cast<double>(n), 1e-13) << n << " " << k;
    for (std::size_t k = 1; k < n; ++k) EXPECT_DOUBLE_EQ(data[k], data[n - k]);
  }
}

TEST(AmplitudeSpectrum, SinePeaksAtItsBin) {
  const std::size_t n = 4096;
  std::vector<double> x(n);
  for (std::size_t i = 0; i < n; ++i) x[i] = 2.0 * std::sin(2 * kPi * 100.0 * static_cast<double>(i) / n);
  ASSERT_TRUE(dsp::AmplitudeSpectrum(x.data(), n));
  const auto peak = std::max_element(x.begin() + 1, x.begin() + n / 2) - x.begin();
  EXPECT_EQ(peak, 100);
  EXPECT_NEAR(x[100], 1.0, 1e-12);  // one-sided, not doubled: amplitude / 2
}

TEST(AmplitudeSpectrum, MatchesNumpyGoldenVectors) {
  const std::vector<GoldenRow> rows = ReadGoldenSpectrum("spectrum_1024.txt");
  ASSERT_EQ(rows.size(), 1024u);
  std::vector<double> plain(1024), windowed(1024);
  for (std::size_t i = 0; i < rows.size(); ++i) plain[i] = windowed[i] = rows[i].input;
  dsp::ApplyWindow(dsp::WindowKind::Hanning, windowed.data(), windowed.size());
  ASSERT_TRUE(dsp::AmplitudeSpectrum(plain.data(), plain.size()));
  ASSERT_TRUE(dsp::AmplitudeSpectrum(windowed.data(), windowed.size()));
  for (std::size_t k = 0; k < rows.size(); ++k) {
    EXPECT_NEAR(plain[k], rows[k].plain, 1e-12) << k;
    EXPECT_NEAR(windowed[k], rows[k].hanning, 1e-12) << k;
  }
}

TEST(CircularCorrelation, MatchesTheDefinitionForAnyLength) {
  for (std::size_t n : {1u, 2u, 5u, 32u, 33u, 64u, 100u, 1000u, 1024u, 4097u}) {
    const std::vector<double> ref = RandomSamples(n, 10), x = RandomSamples(n, 20);
    std::vector<double> expected(n), r(n);
    dsp::CircularCorrelateDirect(ref.data(), x.data(), expected.data(), n);
    ASSERT_TRUE(dsp::CircularCorrelate(ref.data(), x.data(), r.data(), n));
    const double scale = MaxAbs(expected);
    for (std::size_t i = 0; i < n; ++i)
      ASSERT_NEAR(r[i], expected[i], 1e-9 * scale) << "n " << n << " i " << i;
  }
}

TEST(CircularCorrelation, WorkSpaceKeptFromALongerCallHoldsNothingOver) {
  // Each pair shares its transform size with the call before, which filled more of the kept
  // work arrays; then a power of two in place, then the large size again.
  for (std::size_t n : {4097u, 2100u, 1000u, 600u, 513u, 1024u, 600u, 4097u}) {
    const std::vector<double> ref = RandomSamples(n, n), x = RandomSamples(n, n + 1);
    std::vector<double> expected(n), r(n);
    dsp::CircularCorrelateDirect(ref.data(), x.data(), expected.data(), n);
    ASSERT_TRUE(dsp::CircularCorrelate(ref.data(), x.data(), r.data(), n));
    const double scale = MaxAbs(expected);
    for (std::size_t i = 0; i < n; ++i)
      ASSERT_NEAR(r[i], expected[i], 1e-9 * scale) << "n " << n << " i " << i;
  }
}

TEST(CircularCorrelation, DefinitionOnASmallCase) {
  // r[i] = sum_k ref[(i + k) mod N] * x[k].
  const double ref[] = {1, 2, 3, 4};
  const double x[] = {1, 0, 0, 0};
  double r[4];
  dsp::CircularCorrelateDirect(ref, x, r, 4);
  EXPECT_EQ(std::vector<double>(r, r + 4), (std::vector<double>{1, 2, 3, 4}));
  const double y[] = {0, 1, 0, 0};
  ASSERT_TRUE(dsp::CircularCorrelate(ref, y, r, 4));
  EXPECT_EQ(std::vector<double>(r, r + 4), (std::vector<double>{2, 3, 4, 1}));
}

TEST(CircularCorrelation, DelayedCopyOfALongTraceIsFound) {
  // A trace of the instrument's maximum length (not a power of two) and a copy 37 samples
  // later: the correlation at circular lag N - 37 holds the whole energy.
  const std::size_t n = 480000;
  const std::vector<double> ref = RandomSamples(n, 30);
  std::vector<double> x(n);
  for (std::size_t k = 0; k < n; ++k) x[k] = ref[(k + n - 37) % n];
  std::vector<double> r(n);
  ASSERT_TRUE(dsp::CircularCorrelate(ref.data(), x.data(), r.data(), n));
  const auto peak = std::max_element(r.begin(), r.end()) - r.begin();
  EXPECT_EQ(static_cast<std::size_t>(peak), n - 37);
  double energy = 0;
  for (double v : ref) energy += v * v;
  EXPECT_NEAR(r[n - 37], energy, 1e-9 * energy);
}

}  // namespace
