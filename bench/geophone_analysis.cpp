// The geophone test's analysis of one channel at each test interval (20, 100, 400 and 1000 us),
// over the phones of 4.5 to 48 Hz damped 0.2 to 0.8 and a dead phone on the boards' default
// drift, hum and noise, against the amplitude spectrum of the same trace (the least a frequency
// analysis of it does) and against the fit as it was before it was made faster (a copy kept in
// bench/reference), interleaved in the same run. Prints the median and the slowest seconds a
// channel, the median ratios to the spectrum and to the fit before with their spreads, and what a
// 60-channel test takes on one core. Goal: at most 0.1 s a channel (median) at every interval
// (the fit by a drift polynomial took 0.2 to 0.5 s). Then the whole test's analysis: 60 channels
// shared out among the machine's processors, as the acquisition window runs it, over 12 channels
// one after the other on one thread by the fit as it was before, as the window ran them before,
// interleaved. Goal: at most 1 (60 channels take no longer than 12 did) at every interval. It
// exits with 1 when a goal is missed.
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

#include "bench/BenchTiming.h"
#include "display/GeophoneAnalysis.h"
#include "records/FFT.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// A channel of the test shot: the phone's swing of 100000 counts on the boards' DC offset, a
// drift of 2000 counts at 1 to 2.6 Hz, hum of 1600 counts at 50 Hz with 160 at 150 Hz, noise of
// 100 to 300 counts.
std::vector<double> Channel(double hz, double z, double amplitude, int channel, double dt, int n) {
  std::mt19937 random(static_cast<unsigned>(channel) * 7919u + static_cast<unsigned>(n));
  std::normal_distribution<double> noise(0.0, 100.0 + 50.0 * (channel % 5));
  const double drift = 1.0 + 0.4 * (channel % 5);
  const double w0 = 2 * kPi * hz, wd = w0 * std::sqrt(1 - z * z);
  std::vector<double> x(static_cast<size_t>(n));
  for (int k = 0; k < n; ++k) {
    const double t = k * dt;
    x[static_cast<size_t>(k)] =
        std::round((channel * 733 % 6000) - 3000.0 + 2000 * std::sin(2 * kPi * drift * t + channel) +
                   1600 * std::sin(2 * kPi * 50 * t + 0.3 * channel) + 160 * std::sin(2 * kPi * 150 * t) +
                   noise(random) + amplitude * std::exp(-z * w0 * t) * std::sin(wd * t));
  }
  return x;
}

}  // namespace

namespace GeophoneAnalysisBefore {
GeophoneAnalysis::FreeResponse FitFreeResponse(const std::vector<double>& samples, double dt);
}

namespace {

// One channel's result as it was had before: the former fit, then the peak as now.
TestResult AnalyzeChannelBefore(const std::vector<double>& samples, double dt) {
  const GeophoneAnalysis::FreeResponse fit = GeophoneAnalysisBefore::FitFreeResponse(samples, dt);
  std::vector<double> centred(samples.size());
  for (std::size_t k = 0; k < samples.size(); ++k) {
    centred[k] = (std::isfinite(samples[k]) ? samples[k] : fit.baseline) - fit.baseline;
  }
  TestResult result;
  GeophoneAnalysis::FindPeak(centred, result);
  result.frequency = fit.frequency;
  result.damping = fit.damping;
  result.below = fit.below;
  return result;
}

// The processor time this process has had, seconds.
double ProcessorSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The processors this process may run on.
int ProcessorsAllowed() {
  cpu_set_t set;
  CPU_ZERO(&set);
  return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
}

}  // namespace

int main() {
  bench::PrintConditions("1 for a channel; the whole test on one for each processor, the calling thread waiting");
  std::vector<std::pair<double, double>> phones;
  for (double hz : {4.5, 6.0, 8.0, 10.0, 14.0, 28.0, 40.0, 48.0}) {
    for (int z = 2; z <= 8; ++z) phones.emplace_back(hz, z / 10.0);
  }
  phones.emplace_back(10.0, 0.9);
  phones.emplace_back(10.0, 0.0);  // the dead phone: no swing
  constexpr double kGoal = 0.1;    // seconds a channel, median
  bool met = true;
  for (int intervalUs : {20, 100, 400, 1000}) {
    const double dt = intervalUs * 1e-6;
    const int n = GeophoneAnalysis::TestSampleCount(intervalUs, 480000);
    std::vector<double> fits, ratios, before;
    for (size_t j = 0; j < phones.size(); ++j) {
      const bool dead = phones[j].second == 0.0;
      const std::vector<double> x =
          Channel(phones[j].first, dead ? 0.5 : phones[j].second, dead ? 0.0 : 100000.0, static_cast<int>(j), dt, n);
      const auto times = bench::Interleaved(
          3, {[&] {
                return bench::TimeOf([&] {
                  volatile double sink = GeophoneAnalysis::AnalyzeChannel(x, dt).frequency;
                  (void)sink;
                });
              },
              [&] {
                std::vector<double> spectrum = x;
                FFT fft;
                return bench::TimeOf([&] { fft.AmplitudeSpectrum(spectrum, 0); });
              },
              [&] {
                return bench::TimeOf([&] {
                  volatile double sink = AnalyzeChannelBefore(x, dt).frequency;
                  (void)sink;
                });
              }});
      fits.push_back(bench::MedianTime(times, 0));
      ratios.push_back(bench::RatioOf(times, 0, 1).median);
      before.push_back(bench::RatioOf(times, 2, 0).median);
    }
    const double slowest = *std::max_element(fits.begin(), fits.end());
    double sum = 0;
    for (double t : fits) sum += t;
    const double median = bench::Median(fits);
    met = met && median <= kGoal;
    std::printf("%4d us (%d samples): %.3f s a channel (median; goal at most %.1f: %s), slowest %.3f s; "
                "%.0fx its spectrum (%.0f-%.0f); the fit before took %.2fx as long (%.2f-%.2f); 60 channels %.1f s\n",
                intervalUs, n, median, kGoal, median <= kGoal ? "met" : "MISSED", slowest, bench::Median(ratios),
                *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()),
                bench::Median(before), *std::min_element(before.begin(), before.end()),
                *std::max_element(before.begin(), before.end()), 60.0 * sum / static_cast<double>(fits.size()));
  }

  // The whole test: 60 channels on the processors this process may run on over 12 on one thread by
  // the fit before.
  constexpr double kWholeGoal = 1.0;
  for (int intervalUs : {20, 100, 400, 1000}) {
    const double dt = intervalUs * 1e-6;
    const int n = GeophoneAnalysis::TestSampleCount(intervalUs, 480000);
    std::vector<std::vector<double>> traces;
    for (int c = 0; c < 60; ++c) {
      const auto& [hz, z] = phones[static_cast<size_t>(c) % phones.size()];
      traces.push_back(Channel(hz, z == 0.0 ? 0.5 : z, z == 0.0 ? 0.0 : 100000.0, c, dt, n));
    }
    std::vector<GeophoneAnalysis::ChannelSamples> channels;
    for (const std::vector<double>& x : traces) channels.push_back({x, dt});
    // The processors the 60 channels had: their processor time over their wall time.
    double processorTime = 0, wallTime = 0;
    const auto times = bench::Interleaved(
        3, {[&] {
              const double before = ProcessorSeconds();
              const double wall = bench::TimeOf([&] {
                volatile std::size_t sink = GeophoneAnalysis::AnalyzeChannels(channels, 0).size();
                (void)sink;
              });
              processorTime += ProcessorSeconds() - before;
              wallTime += wall;
              return wall;
            },
            [&] {
              return bench::TimeOf([&] {
                for (size_t c = 0; c < 12; ++c) {
                  volatile double sink = AnalyzeChannelBefore(traces[c], dt).frequency;
                  (void)sink;
                }
              });
            }});
    const bench::Ratio ratio = bench::RatioOf(times, 0, 1);
    met = met && ratio.median <= kWholeGoal;
    std::printf("%4d us: 60 channels on %u threads (%d processors allowed) / 12 channels on one by the fit before: "
                "%s (goal at most %.1f: %s); %.2f s and %.2f s; the 60 channels had %.1f processors\n",
                intervalUs, GeophoneAnalysis::Processors(), ProcessorsAllowed(),
                bench::Describe(ratio).c_str(), kWholeGoal,
                ratio.median <= kWholeGoal ? "met" : "MISSED", bench::MedianTime(times, 0), bench::MedianTime(times, 1),
                wallTime > 0 ? processorTime / wallTime : 0.0);
  }
  return met ? 0 : 1;
}
