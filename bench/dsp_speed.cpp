// Speed of the trace-processing transforms, each interleaved with a reference over the same
// samples in the same run (A B, B A, ...); ratios are the median of the per-round ratios with
// their spread:
// - the 2^19-point real FFT against a plain textbook radix-2 FFT written here;
// - the amplitude spectrum of a 480000-sample trace and the FFT correlation of two such traces
//   against the least work they need (the bare transforms on arrays prepared beforehand), which
//   shows what their work arrays cost; and their first call on a new thread, where the tables
//   and work arrays are made;
// - a 1023-tap FIR filter against a plain convolution loop written here.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <numbers>
#include <thread>
#include <vector>

#include "bench/BenchTiming.h"
#include "dsp/Correlation.h"
#include "dsp/Fft.h"
#include "dsp/Fir.h"
#include "records/FFT.h"
#include "tests/support/RandomSamples.h"

namespace {

using Complex = std::complex<double>;

volatile double g_sink;

// A textbook iterative radix-2 FFT of complex data with its twiddles computed beforehand: the
// independent reference of the real FFT (the real input as complex numbers with zero imaginary
// parts).
class TextbookFft {
 public:
  explicit TextbookFft(std::size_t n) : n_(n), twiddles_(n / 2) {
    for (std::size_t k = 0; k < n / 2; ++k)
      twiddles_[k] = std::polar(1.0, -2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(n));
  }

  void Forward(const double* x, std::vector<Complex>& a) const {
    a.assign(x, x + n_);
    for (std::size_t i = 1, j = 0; i < n_; ++i) {
      std::size_t bit = n_ >> 1;
      for (; j & bit; bit >>= 1) j ^= bit;
      j ^= bit;
      if (i < j) std::swap(a[i], a[j]);
    }
    for (std::size_t len = 2; len <= n_; len <<= 1) {
      const std::size_t step = n_ / len;
      for (std::size_t i = 0; i < n_; i += len) {
        for (std::size_t k = 0; k < len / 2; ++k) {
          const Complex w = twiddles_[k * step];
          const Complex u = a[i + k];
          const Complex v(a[i + k + len / 2].real() * w.real() - a[i + k + len / 2].imag() * w.imag(),
                          a[i + k + len / 2].real() * w.imag() + a[i + k + len / 2].imag() * w.real());
          a[i + k] = u + v;
          a[i + k + len / 2] = u - v;
        }
      }
    }
  }

 private:
  std::size_t n_;
  std::vector<Complex> twiddles_;
};

void PrintRatio(const char* what, const std::vector<std::vector<double>>& times, const char* a,
                const char* b) {
  std::printf("%s: %s %.3f ms, %s %.3f ms; time %s / %s %s\n", what, a,
              bench::MedianTime(times, 0) * 1e3, b, bench::MedianTime(times, 1) * 1e3, a, b,
              bench::Describe(bench::RatioOf(times, 0, 1)).c_str());
}

// Seconds of f's first run on a thread of its own (its per-thread tables and work arrays new).
template <typename F>
double OnNewThread(F&& f) {
  double seconds = 0;
  std::thread([&] { seconds = bench::TimeOf(f); }).join();
  return seconds;
}

}  // namespace

int main() {
  constexpr std::size_t kTrace = 480000;
  const std::vector<double> trace = quarlo_test::RandomSamples(kTrace, 1);
  const std::vector<double> other = quarlo_test::RandomSamples(kTrace, 3);

  // Real FFT of 2^19 points against the textbook transform; both on arrays made beforehand.
  {
    constexpr std::size_t n = std::size_t{1} << 19;
    const dsp::RealFft* fft = dsp::CachedRealFft(n);
    const std::vector<double> x = quarlo_test::RandomSamples(n, 2);
    std::vector<Complex> spectrum(n / 2 + 1), textbook;
    const TextbookFft reference(n);
    const auto times = bench::Interleaved(15, {
        [&] { return bench::TimeOf([&] { fft->Forward(x.data(), spectrum.data()); g_sink = spectrum[1].real(); }); },
        [&] { return bench::TimeOf([&] { reference.Forward(x.data(), textbook); g_sink = textbook[1].real(); }); },
    });
    double worst = 0, scale = 0;
    for (std::size_t k = 0; k <= n / 2; ++k) {
      worst = std::max(worst, std::abs(spectrum[k] - textbook[k]));
      scale = std::max(scale, std::abs(textbook[k]));
    }
    PrintRatio("real FFT 2^19", times, "ours", "textbook radix-2");
    std::printf("  largest difference of the two spectra: %.1e of the largest bin\n", worst / scale);

    // Cost per point and stage of 2^19 against 2^10 (1 when the large transform keeps up).
    constexpr std::size_t small = std::size_t{1} << 10;
    const dsp::RealFft* fftSmall = dsp::CachedRealFft(small);
    const std::vector<double> xs = quarlo_test::RandomSamples(small, 4);
    std::vector<Complex> spectrumSmall(small / 2 + 1);
    const double tSmall = bench::BestOf(5, [&] {
                            for (int i = 0; i < 2000; ++i) fftSmall->Forward(xs.data(), spectrumSmall.data());
                            g_sink = spectrumSmall[1].real();
                          }) / 2000;
    const double scaled = tSmall * (static_cast<double>(n) * 19.0) / (static_cast<double>(small) * 10.0);
    std::printf("  2^19 / (2^10 scaled by N log N): %.2f\n", bench::MedianTime(times, 0) / scaled);
    std::printf("  FFTW: not measured here (not a dependency of the build)\n");
  }

  // Amplitude spectrum of one trace (zero-padded to 2^19) against the bare transform and the
  // magnitudes on prepared arrays.
  {
    constexpr std::size_t n = std::size_t{1} << 19;
    const dsp::RealFft* fft = dsp::CachedRealFft(n);
    std::vector<double> padded(n, 0.0), work;
    std::copy(trace.begin(), trace.end(), padded.begin());
    std::vector<Complex> spectrum(n / 2 + 1);
    std::vector<double> magnitude(n / 2 + 1);
    FFT spectra;
    const auto times = bench::Interleaved(15, {
        [&] {
          work = trace;
          return bench::TimeOf([&] { spectra.AmplitudeSpectrum(work, FFT::WINDOW_NONE); g_sink = work[7]; });
        },
        [&] {
          return bench::TimeOf([&] {
            fft->Forward(padded.data(), spectrum.data());
            for (std::size_t k = 0; k <= n / 2; ++k) magnitude[k] = std::abs(spectrum[k]) / n;
            g_sink = magnitude[7];
          });
        },
    });
    PrintRatio("amplitude spectrum of 480000 samples", times, "FFT::AmplitudeSpectrum",
               "bare transform");
    std::vector<double> first = trace;
    const double t = OnNewThread([&] { FFT().AmplitudeSpectrum(first, FFT::WINDOW_NONE); });
    std::printf("  first call on a new thread (tables and work arrays made): %.3f ms, %.1f x a later call\n",
                t * 1e3, t / bench::MedianTime(times, 0));
  }

  // Circular correlation of two traces (not a power of two: transforms of 2^20 points) against
  // its three bare transforms and the spectrum product on prepared arrays.
  {
    constexpr std::size_t p = std::size_t{1} << 20;
    const dsp::RealFft* fft = dsp::CachedRealFft(p);
    std::vector<Complex> a(p / 2 + 1), b(p / 2 + 1);
    std::vector<double> linear(p), r(kTrace);
    const auto times = bench::Interleaved(8, {
        [&] { return bench::TimeOf([&] { dsp::CircularCorrelate(trace.data(), other.data(), r.data(), kTrace); g_sink = r[37]; }); },
        [&] {
          return bench::TimeOf([&] {
            fft->Forward(trace.data(), kTrace, a.data());
            fft->Forward(other.data(), kTrace, b.data());
            for (std::size_t k = 0; k <= p / 2; ++k) a[k] *= std::conj(b[k]);
            fft->Inverse(a.data(), linear.data());
            g_sink = linear[37];
          });
        },
    });
    PrintRatio("FFT correlation of 480000 samples", times, "CircularCorrelate", "bare transforms");
    const double t = OnNewThread([&] { dsp::CircularCorrelate(trace.data(), other.data(), r.data(), kTrace); });
    std::printf("  first call on a new thread (tables and work arrays made): %.1f ms, %.1f x a later call\n",
                t * 1e3, t / bench::MedianTime(times, 0));
  }

  // 1023-tap FIR filter over the whole trace from a zero state, against a plain convolution.
  {
    constexpr std::size_t kTaps = 1023;
    std::vector<double> taps(kTaps);
    dsp::DesignLowPass(taps.data(), taps.size(), 0.05, dsp::WindowKind::Blackman);
    std::vector<double> state(kTaps), work, plain(kTrace);
    const auto times = bench::Interleaved(5, {
        [&] {
          work = trace;
          std::size_t index = 0;
          dsp::ClearFirState(state.data(), state.size(), index);
          return bench::TimeOf([&] {
            dsp::RunFir(work.data(), work.size(), taps.data(), state.data(), index, taps.size());
            g_sink = work[kTrace / 2];
          });
        },
        [&] {
          return bench::TimeOf([&] {
            for (std::size_t n = 0; n < kTrace; ++n) {
              double sum = 0;
              const std::size_t last = std::min(n, kTaps - 1);
              for (std::size_t k = 0; k <= last; ++k) sum += taps[k] * trace[n - k];
              plain[n] = sum;
            }
            g_sink = plain[kTrace / 2];
          });
        },
    });
    PrintRatio("FIR 1023 taps over 480000 samples", times, "RunFir", "plain convolution");
  }
  return 0;
}
