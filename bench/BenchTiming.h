// Wall-clock timing of the benchmarks: seconds of a steady-clock interval, the best of repeated
// runs, and measurements interleaved with their references (A B, B A, ...) compared by the median
// of the per-round ratios with their spread.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Best time in seconds of `repeats` runs of f.
template <typename F>
double BestOf(int repeats, F&& f) {
  double best = 1e300;
  for (int r = 0; r < repeats; ++r) {
    const auto start = Clock::now();
    f();
    best = std::min(best, Seconds(Clock::now() - start));
  }
  return best;
}

// Seconds that f takes.
template <typename F>
double TimeOf(F&& f) {
  const auto start = Clock::now();
  f();
  return Seconds(Clock::now() - start);
}

// Runs every measurement once per round, in list order in even rounds and in reverse order in
// odd rounds, so that a change of the machine's load falls on all of them alike. Each run
// returns its own seconds (it times only what it measures). result[round][i] is run i's time.
inline std::vector<std::vector<double>> Interleaved(int rounds,
                                                    const std::vector<std::function<double()>>& runs) {
  std::vector<std::vector<double>> times(static_cast<size_t>(rounds),
                                         std::vector<double>(runs.size()));
  for (int r = 0; r < rounds; ++r) {
    for (size_t k = 0; k < runs.size(); ++k) {
      const size_t i = r % 2 == 0 ? k : runs.size() - 1 - k;
      times[static_cast<size_t>(r)][i] = runs[i]();
    }
  }
  return times;
}

// Median of the per-round ratios time[a] / time[b], with the smallest and largest.
struct Ratio {
  double median = 0, low = 0, high = 0;
};

inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : 0.5 * (v[m - 1] + v[m]);
}

inline Ratio RatioOf(const std::vector<std::vector<double>>& times, size_t a, size_t b) {
  std::vector<double> ratios;
  for (const auto& round : times) ratios.push_back(round[a] / round[b]);
  Ratio r;
  r.median = Median(ratios);
  r.low = *std::min_element(ratios.begin(), ratios.end());
  r.high = *std::max_element(ratios.begin(), ratios.end());
  return r;
}

// Median seconds of run i over the rounds.
inline double MedianTime(const std::vector<std::vector<double>>& times, size_t i) {
  std::vector<double> v;
  for (const auto& round : times) v.push_back(round[i]);
  return Median(v);
}

// Prints what a run was measured under, first of all its figures: the machine's processors and
// load average (other work on the machine slows both sides of a ratio, though not always
// alike: on a busy machine the figures spread) and the threads the measured work runs on.
inline void PrintConditions(const char* threads) {
  double load[3] = {0, 0, 0};
  if (getloadavg(load, 3) != 3) load[0] = load[1] = load[2] = -1;
  std::printf("conditions: %ld processors, load average %.2f %.2f %.2f; threads: %s\n",
              sysconf(_SC_NPROCESSORS_ONLN), load[0], load[1], load[2], threads);
  std::fflush(stdout);
}

// "0.82 (0.78-0.86)": the median and the spread of a ratio.
inline std::string Describe(const Ratio& r) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f (%.2f-%.2f)", r.median, r.low, r.high);
  return text;
}

}  // namespace bench
