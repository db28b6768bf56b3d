// Speed of the trace-processing routines in one run: the 2^19-point real FFT against the
// 2^10-point one scaled by N log N, a 1023-tap FIR filter over 480000 samples and the FFT
// correlation of 480000 samples, each with its time per sample and against a plain loop over
// the same samples measured here.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <vector>

#include "bench/BenchTiming.h"
#include "dsp/Correlation.h"
#include "dsp/Fft.h"
#include "dsp/Fir.h"
#include "tests/support/RandomSamples.h"

namespace {

using bench::BestOf;

volatile double g_sink;

}  // namespace

int main() {
  constexpr std::size_t kTrace = 480000;
  const std::vector<double> trace = quarlo_test::RandomSamples(kTrace, 1);

  // Reference: one multiply-add per sample over the trace.
  const double plain = BestOf(20, [&] {
    double s = 0;
    for (double x : trace) s += x * 1.0000001;
    g_sink = s;
  });
  const double plainPerSample = plain / kTrace;
  std::printf("plain loop over %zu samples: %.3f ms, %.3f ns/sample\n", kTrace, plain * 1e3,
              plainPerSample * 1e9);

  // Real FFTs of 2^10 and 2^19 points; the small one repeated to a measurable time.
  auto fftTime = [](std::size_t n, int inner) {
    const dsp::RealFft* fft = dsp::CachedRealFft(n);
    const std::vector<double> x = quarlo_test::RandomSamples(n, 2);
    std::vector<std::complex<double>> spectrum(n / 2 + 1);
    return BestOf(5, [&] {
             for (int i = 0; i < inner; ++i) fft->Forward(x.data(), spectrum.data());
             g_sink = spectrum[1].real();
           }) /
           inner;
  };
  const std::size_t small = 1u << 10, large = 1u << 19;
  const double tSmall = fftTime(small, 2000);
  const double tLarge = fftTime(large, 2);
  const double scaled = tSmall * (static_cast<double>(large) * 19.0) / (static_cast<double>(small) * 10.0);
  std::printf("real FFT 2^10: %.2f us, %.3f ns/sample\n", tSmall * 1e6, tSmall / small * 1e9);
  std::printf("real FFT 2^19: %.3f ms, %.3f ns/sample\n", tLarge * 1e3, tLarge / large * 1e9);
  std::printf("real FFT 2^19 / (2^10 scaled by N log N): %.2f\n", tLarge / scaled);

  // 1023-tap FIR filter over the whole trace, from a zero state.
  {
    std::vector<double> taps(1023);
    dsp::DesignLowPass(taps.data(), taps.size(), 0.05, dsp::WindowKind::Blackman);
    std::vector<double> state(taps.size()), work;
    const double t = BestOf(3, [&] {
      work = trace;
      std::size_t index = 0;
      dsp::ClearFirState(state.data(), state.size(), index);
      dsp::RunFir(work.data(), work.size(), taps.data(), state.data(), index, taps.size());
      g_sink = work[kTrace / 2];
    });
    std::printf("FIR 1023 taps over %zu samples: %.1f ms, %.2f ns/sample, %.0f x plain loop\n",
                kTrace, t * 1e3, t / kTrace * 1e9, t / plain);
  }

  // Circular correlation of two traces of 480000 samples (not a power of two).
  {
    const std::vector<double> other = quarlo_test::RandomSamples(kTrace, 3);
    std::vector<double> r(kTrace);
    const double t = BestOf(3, [&] {
      dsp::CircularCorrelate(trace.data(), other.data(), r.data(), kTrace);
      g_sink = r[37];
    });
    std::printf("FFT correlation of %zu samples: %.1f ms, %.2f ns/sample, %.0f x plain loop\n",
                kTrace, t * 1e3, t / kTrace * 1e9, t / plain);
  }
  return 0;
}
