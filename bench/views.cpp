// The lower panes of a record window on a trace change, for one trace of 480000 samples:
// - the frequency view's rescale (the spectrum of the trace with its dB rows, and the curve's
//   columns of a 1000-pixel plot) next to the bare real FFT of 2^19 points it pads to, measured
//   in the same run; goal at most 4x; once with the default options (no window) and once with
//   the Hanning window;
// - the trace view's rescale (geometry and the trace's deflections, Normalize at D = 1) next to
//   one plain pass over the samples (each read once, one multiply, one int written).
// Each round times both of a pair back to back, the order alternating; the median of the
// per-round ratios is printed with its spread. The exit status is 1 when a goal is missed.
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench/BenchTiming.h"
#include "display/FrequencyViewGeometry.h"
#include "display/TraceScaler.h"
#include "display/TraceViewGeometry.h"
#include "display/ViewOptions.h"
#include "dsp/Fft.h"
#include "records/FFT.h"
#include "records/TraceArray.h"
#include "tests/support/RandomSamples.h"

namespace {

constexpr int kSamples = 480000;
constexpr std::size_t kFftPoints = std::size_t{1} << 19;
constexpr int kRounds = 9;
constexpr int kPlotWidth = 1000;
constexpr int kPlotHeight = 300;

volatile double g_sink;

// One trace as a shot gives it: noise, a DC offset and an arrival.
std::unique_ptr<TraceArray> MakeRecord() {
  auto record = std::make_unique<TraceArray>();
  auto trace = std::make_unique<Trace>(record.get(), 1, 0);
  trace->Samples = quarlo_test::RandomSamples<SampleVector>(kSamples, 7);
  for (int k = 0; k < kSamples; ++k) {
    double& x = trace->Samples[k];
    x = x * 200.0 + 1500.0;
    if (k >= 20000 && k < 20400) x += 80000.0 * std::sin((k - 20000) * 0.05);
  }
  trace->SampleInterval = 0.00025;
  trace->StackCount = 1;
  record->Append(std::move(trace));
  return record;
}

TextMetrics Metrics() {
  TextMetrics metrics;
  metrics.charWidth = 7;
  metrics.charHeight = 14;
  return metrics;
}

// Prints one line; false when the ratio misses its goal (0: none).
bool Report(const char* what, const std::vector<std::vector<double>>& times, const char* reference,
            double goal) {
  const bench::Ratio ratio = bench::RatioOf(times, 0, 1);
  const bool met = goal <= 0 || ratio.median <= goal;
  std::printf("%-28s %8.2f ms   %-24s %8.2f ms   ratio %s", what, bench::MedianTime(times, 0) * 1e3,
              reference, bench::MedianTime(times, 1) * 1e3, bench::Describe(ratio).c_str());
  if (goal > 0) std::printf("   goal <= %.0fx: %s", goal, met ? "met" : "MISSED");
  std::printf("\n");
  return met;
}

}  // namespace

int main() {
  bench::PrintConditions("one");
  const std::unique_ptr<TraceArray> record = MakeRecord();
  Trace* trace = record->Item(0);
  ViewOptions options(true);

  // The frequency view's trace change, with the default options and with a window.
  FrequencyViewGeometry spectrumView;
  TraceScaler spectrumScaler(&options, &spectrumView.context);
  ViewOptions windowOptions(true);
  windowOptions.FFTWindowFunc = FFT::WINDOW_HANNING;
  TraceScaler windowScaler(&windowOptions, &spectrumView.context);
  spectrumView.Update(kPlotWidth + 40, kPlotHeight, Metrics());
  std::vector<double> spectrum;
  PixelVector rows;
  auto changeWith = [&](TraceScaler& scaler) {
    scaler.ScaleSpectrum(trace, spectrum, rows);
    const std::vector<int> curve = spectrumView.CurveColumns(rows, trace->SampleInterval, 1000);
    g_sink = spectrum[spectrum.size() / 3] + curve[curve.size() / 2];
  };
  auto frequencyChange = [&] { changeWith(spectrumScaler); };
  auto windowedChange = [&] { changeWith(windowScaler); };
  dsp::RealFft fft;
  if (!fft.Prepare(kFftPoints)) {
    std::fprintf(stderr, "no transform tables for %zu points\n", kFftPoints);
    return 1;
  }
  std::vector<std::complex<double>> bins(kFftPoints / 2 + 1);
  auto bareFft = [&] {
    fft.Forward(trace->Samples.data(), trace->Samples.size(), bins.data());
    g_sink = std::abs(bins[bins.size() / 3]);
  };

  // The trace view's trace change.
  TraceViewGeometry traceView;
  TraceScaler traceScaler(&options, &traceView.context);
  PixelVector deflections;
  auto traceChange = [&] {
    traceView.Update(record.get(), 1, kPlotWidth, kPlotHeight, Metrics());
    traceScaler.ScaleTrace(trace, deflections, 0.0);
    g_sink = deflections[deflections.size() / 2];
  };
  std::vector<std::int32_t> plainOut(kSamples);
  auto plainPass = [&] {
    const double* x = trace->Samples.data();
    for (int k = 0; k < kSamples; ++k) plainOut[k] = static_cast<std::int32_t>(x[k] * 0.001);
    g_sink = plainOut[kSamples / 2];
  };

  // The first calls size the work arrays and make the FFT tables and the window; later ones
  // reuse them.
  frequencyChange();
  windowedChange();
  bareFft();
  traceChange();
  plainPass();

  std::printf("one trace of %d samples, %d interleaved rounds\n", kSamples, kRounds);
  bool met = true;
  met &= Report("frequency view trace change", bench::Interleaved(kRounds, {[&] { return bench::TimeOf(frequencyChange); },
                                                                            [&] { return bench::TimeOf(bareFft); }}),
                "real FFT of 2^19 points", 4.0);
  met &= Report("the same, Hanning window", bench::Interleaved(kRounds, {[&] { return bench::TimeOf(windowedChange); },
                                                                         [&] { return bench::TimeOf(bareFft); }}),
                "real FFT of 2^19 points", 4.0);
  met &= Report("trace view rescale", bench::Interleaved(kRounds, {[&] { return bench::TimeOf(traceChange); },
                                                                   [&] { return bench::TimeOf(plainPass); }}),
                "plain pass", 0.0);
  std::printf("%s\n", met ? "goals: all met" : "goals: MISSED");
  return met ? 0 : 1;
}
