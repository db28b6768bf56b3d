// Speed of the trace-processing transforms, each interleaved with a reference over the same
// samples in the same run (A B, B A, ...); ratios are the median of the per-round ratios with
// their spread:
// - the 2^19-point real FFT and the FFT correlation of two 480000-sample traces against numpy's
//   FFT on the same samples: bench/dsp_vs_numpy.py runs this program as
//     bench_dsp_speed --emit DIR   writes DIR/fft.f64 (2^19 samples), DIR/ref.f64 and DIR/x.f64
//                                  (480000 samples each), doubles in the machine's order;
//     bench_dsp_speed --time DIR   runs each once to warm up, then times five runs of each and
//                                  prints their median seconds; writes DIR/spectrum.c128 and
//                                  DIR/correlation.f64;
// - the amplitude spectrum of a 480000-sample trace and the FFT correlation of two such traces
//   against the least work they need (the bare transforms on arrays prepared beforehand, the
//   magnitudes computed as the spectrum computes them), which shows what their work arrays
//   cost (goal: at most 1.2 each); and their first call on a new thread, where the tables and
//   work arrays are made;
// - a 1023-tap FIR filter against a plain convolution loop written here.
// It exits with 1 when a goal it prints is missed.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <string>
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

constexpr std::size_t kTrace = 480000;
constexpr std::size_t kFftPoints = std::size_t{1} << 19;

// What the kept work arrays may add to the least work of the amplitude spectrum and of the
// correlation: copying the trace in and the result out, nothing faulted in.
constexpr double kWorkArrayGoal = 1.2;

bool WriteDoubles(const std::string& path, const double* v, std::size_t n) {
  FILE* f = std::fopen(path.c_str(), "wb");
  const bool ok = f && std::fwrite(v, sizeof(double), n, f) == n;
  if (f) std::fclose(f);
  if (!ok) std::perror(path.c_str());
  return ok;
}

bool ReadDoubles(const std::string& path, std::vector<double>& v) {
  FILE* f = std::fopen(path.c_str(), "rb");
  const bool ok = f && std::fread(v.data(), sizeof(double), v.size(), f) == v.size();
  if (f) std::fclose(f);
  if (!ok) std::fprintf(stderr, "bench: %s: not %zu doubles\n", path.c_str(), v.size());
  return ok;
}

// The samples of the numpy comparison.
int Emit(const std::string& dir) {
  const std::vector<double> x = quarlo_test::RandomSamples(kFftPoints, 2);
  const std::vector<double> ref = quarlo_test::RandomSamples(kTrace, 1);
  const std::vector<double> other = quarlo_test::RandomSamples(kTrace, 3);
  return WriteDoubles(dir + "/fft.f64", x.data(), x.size()) &&
                 WriteDoubles(dir + "/ref.f64", ref.data(), ref.size()) &&
                 WriteDoubles(dir + "/x.f64", other.data(), other.size())
             ? 0
             : 1;
}

// Timed runs of the FFT and of the correlation on the emitted samples, after a warm-up run of
// each (tables and work arrays made); their outputs for the script's check.
int Timed(const std::string& dir) {
  constexpr int kRuns = 5;
  std::vector<double> x(kFftPoints), ref(kTrace), other(kTrace), r(kTrace);
  if (!ReadDoubles(dir + "/fft.f64", x) || !ReadDoubles(dir + "/ref.f64", ref) ||
      !ReadDoubles(dir + "/x.f64", other)) {
    return 1;
  }
  const dsp::RealFft* fft = dsp::CachedRealFft(kFftPoints);
  std::vector<Complex> spectrum(kFftPoints / 2 + 1);
  fft->Forward(x.data(), spectrum.data());
  dsp::CircularCorrelate(ref.data(), other.data(), r.data(), kTrace);
  std::vector<double> tFft, tCorrelation;
  for (int i = 0; i < kRuns; ++i) {
    tFft.push_back(bench::TimeOf([&] { fft->Forward(x.data(), spectrum.data()); }));
    tCorrelation.push_back(bench::TimeOf([&] { dsp::CircularCorrelate(ref.data(), other.data(), r.data(), kTrace); }));
  }
  std::printf("fft %.6f\ncorrelation %.6f\n", bench::Median(tFft), bench::Median(tCorrelation));
  return WriteDoubles(dir + "/spectrum.c128", reinterpret_cast<const double*>(spectrum.data()), 2 * spectrum.size()) &&
                 WriteDoubles(dir + "/correlation.f64", r.data(), r.size())
             ? 0
             : 1;
}

// Prints time a / time b, and its goal when there is one (0: none); false when it is missed.
bool PrintRatio(const char* what, const std::vector<std::vector<double>>& times, const char* a,
                const char* b, double goal = 0) {
  const bench::Ratio ratio = bench::RatioOf(times, 0, 1);
  std::printf("%s: %s %.3f ms, %s %.3f ms; time %s / %s %s", what, a,
              bench::MedianTime(times, 0) * 1e3, b, bench::MedianTime(times, 1) * 1e3, a, b,
              bench::Describe(ratio).c_str());
  const bool met = goal == 0 || ratio.median <= goal;
  if (goal != 0) std::printf(" (goal: at most %.1f: %s)", goal, met ? "met" : "MISSED");
  std::printf("\n");
  return met;
}

// Seconds of f's first run on a thread of its own (its per-thread tables and work arrays new).
template <typename F>
double OnNewThread(F&& f) {
  double seconds = 0;
  std::thread([&] { seconds = bench::TimeOf(f); }).join();
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--emit") return Emit(argv[2]);
  if (argc == 3 && std::string(argv[1]) == "--time") return Timed(argv[2]);
  bench::PrintConditions("one");
  bool met = true;
  const std::vector<double> trace = quarlo_test::RandomSamples(kTrace, 1);
  const std::vector<double> other = quarlo_test::RandomSamples(kTrace, 3);
  std::printf("references: numpy's FFT for the FFT and the correlation (bench/dsp_vs_numpy.py); here the bare "
              "transforms on prepared arrays and a plain convolution loop\n");

  // Real FFT of 2^19 points: its reference is numpy's FFT on the same samples, timed by
  // bench/dsp_vs_numpy.py; here only its cost per point and stage against a small transform.
  {
    constexpr std::size_t n = kFftPoints;
    const dsp::RealFft* fft = dsp::CachedRealFft(n);
    const std::vector<double> x = quarlo_test::RandomSamples(n, 2);
    std::vector<Complex> spectrum(n / 2 + 1);
    std::vector<double> times;
    for (int r = 0; r < 15; ++r) {
      times.push_back(bench::TimeOf([&] { fft->Forward(x.data(), spectrum.data()); g_sink = spectrum[1].real(); }));
    }
    std::printf("real FFT 2^19: ours %.3f ms (reference: numpy's FFT in bench/dsp_vs_numpy.py)\n",
                bench::Median(times) * 1e3);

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
    std::printf("  2^19 / (2^10 scaled by N log N): %.2f\n", bench::Median(times) / scaled);
  }

  // Amplitude spectrum of one trace (zero-padded to 2^19) against the bare transform, the
  // magnitudes and the pick of the nearest bins on prepared arrays.
  {
    constexpr std::size_t n = std::size_t{1} << 19;
    const dsp::RealFft* fft = dsp::CachedRealFft(n);
    std::vector<double> padded(n, 0.0), work;
    std::copy(trace.begin(), trace.end(), padded.begin());
    std::vector<Complex> spectrum(n / 2 + 1);
    std::vector<double> magnitude(n / 2 + 1), entries(kTrace);
    FFT spectra;
    const auto times = bench::Interleaved(15, {
        [&] {
          work = trace;
          return bench::TimeOf([&] { spectra.AmplitudeSpectrum(work, FFT::WINDOW_NONE); g_sink = work[7]; });
        },
        [&] {
          return bench::TimeOf([&] {
            fft->Forward(padded.data(), spectrum.data());
            // As the spectrum computes them: the square root of the squares, scaled.
            const double scale = 1.0 / static_cast<double>(n);
            for (std::size_t k = 0; k <= n / 2; ++k) {
              const double re = spectrum[k].real(), im = spectrum[k].imag();
              magnitude[k] = std::sqrt(re * re + im * im) * scale;
            }
            // Entry k from the nearest bin floor(k L / n + 0.5), mirrored above L/2.
            std::size_t bin = 0, rest = kTrace;
            for (std::size_t k = 0; k < kTrace; ++k) {
              entries[k] = magnitude[bin <= n / 2 ? bin : n - bin];
              rest += 2 * n;
              while (rest >= 2 * kTrace) {
                rest -= 2 * kTrace;
                ++bin;
              }
            }
            g_sink = entries[7];
          });
        },
    });
    met &= PrintRatio("amplitude spectrum of 480000 samples", times, "FFT::AmplitudeSpectrum",
                      "bare transform", kWorkArrayGoal);
    std::vector<double> first = trace;
    const double t = OnNewThread([&] { FFT().AmplitudeSpectrum(first, FFT::WINDOW_NONE); });
    std::printf("  first call on a new thread (tables and work arrays made): %.3f ms, %.1f x a later call\n",
                t * 1e3, t / bench::MedianTime(times, 0));
  }

  // Circular correlation of two traces (480000 samples: transforms at that length, mixed radix)
  // against its three bare transforms and the spectrum product on prepared arrays.
  {
    constexpr std::size_t p = kTrace;
    const dsp::RealFft* fft = dsp::CachedRealFft(p);
    std::vector<Complex> a(p / 2 + 1), b(p / 2 + 1);
    std::vector<double> linear(p), r(kTrace);
    const auto times = bench::Interleaved(8, {
        [&] { return bench::TimeOf([&] { dsp::CircularCorrelate(trace.data(), other.data(), r.data(), kTrace); g_sink = r[37]; }); },
        [&] {
          return bench::TimeOf([&] {
            fft->Forward(trace.data(), kTrace, a.data());
            fft->Forward(other.data(), kTrace, b.data());
            dsp::MultiplyByConjugate(a.data(), b.data(), p / 2 + 1);
            fft->Inverse(a.data(), linear.data());
            g_sink = linear[37];
          });
        },
    });
    met &= PrintRatio("FFT correlation of 480000 samples", times, "CircularCorrelate", "bare transforms",
                      kWorkArrayGoal);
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
  return met ? 0 : 1;
}
