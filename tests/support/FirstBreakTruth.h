// Where a first break is, from the simulator's noise-free parts of a shot: the instrument's filters
// applied to them as the acquisition server applies them, the point where the arrival rises above
// three times the channel's noise, whether the break stands out at all, and a plain AIC picker to
// check that point against. Used by the picker's tests on the simulator and on the built program.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "server/filter.h"

namespace first_break {

// How late after the reference a pick may lie, and how far an AIC picker may stray from it.
constexpr double kTolerance = 0.008;   // s
constexpr double kAicTolerance = 0.0062;  // s

// The program's filters when on: the low cut at 12 Hz, 12 dB per octave, and the 50 Hz notch,
// over a channel's whole block (the lead-in and the record), in place.
inline void ApplyFilters(std::vector<std::int32_t>& block, int rateHz) {
  const auto count = static_cast<std::uint32_t>(block.size());
  filter_hp(block.data(), block.data(), count, rateHz, 1, 12);
  filter_notch(block.data(), block.data(), count, rateHz, 1);
}

// The first sample where the noise-free arrival rises above three times the noise; -1 for none.
inline long Reference(const std::vector<double>& arrival, double noise) {
  for (std::size_t k = 0; k < arrival.size(); ++k) {
    if (std::fabs(arrival[k]) > 3 * noise) return static_cast<long>(k);
  }
  return -1;
}

// A break stands out when the arrival clears three times the noise promptly after its onset
// (within 15 ms) and then rises beyond eight times the noise within the tolerance. A slower or
// weaker rise (the low cut and the notch take much of a far geophone's first swing; at 40 us the
// notch's wide skirt takes most of the 40 Hz wavelet) has no point a picker could be held to.
inline bool StandsOut(const std::vector<double>& arrival, double noise, long onset, long reference,
                      double interval) {
  if (reference < 0 || (reference - onset) * interval > 0.015) return false;
  const long last = std::min(static_cast<long>(arrival.size()) - 1,
                             reference + static_cast<long>(kTolerance / interval));
  for (long k = reference; k <= last; ++k) {
    if (std::fabs(arrival[static_cast<std::size_t>(k)]) > 8 * noise) return true;
  }
  return false;
}

// The first sample where the arrival rises beyond eight times the noise: it is plain to see
// there, whether or not its break stands out. -1 for none.
inline long Visible(const std::vector<double>& arrival, double noise) {
  for (std::size_t k = 0; k < arrival.size(); ++k) {
    if (std::fabs(arrival[k]) > 8 * noise) return static_cast<long>(k);
  }
  return -1;
}

// Akaike's picker on [from, to) of a trace whose background is taken off: the split into two
// stretches of least k log var(first) + (N - k) log var(second).
inline long AicPick(const std::vector<double>& trace, long from, long to) {
  from = std::max(0L, from);
  to = std::min(static_cast<long>(trace.size()), to);
  const long count = to - from;
  if (count < 8) return -1;
  std::vector<double> sum(static_cast<std::size_t>(count) + 1, 0.0), squares(sum.size(), 0.0);
  for (long i = 0; i < count; ++i) {
    const double v = trace[static_cast<std::size_t>(from + i)];
    sum[static_cast<std::size_t>(i) + 1] = sum[static_cast<std::size_t>(i)] + v;
    squares[static_cast<std::size_t>(i) + 1] = squares[static_cast<std::size_t>(i)] + v * v;
  }
  auto variance = [&](long a, long b) {
    const double n = static_cast<double>(b - a);
    const double mean = (sum[static_cast<std::size_t>(b)] - sum[static_cast<std::size_t>(a)]) / n;
    return std::max((squares[static_cast<std::size_t>(b)] - squares[static_cast<std::size_t>(a)]) / n - mean * mean, 1e-9);
  };
  long best = -1;
  double least = 0.0;
  for (long k = 2; k < count - 1; ++k) {
    const double value = static_cast<double>(k) * std::log(variance(0, k)) +
                         static_cast<double>(count - k) * std::log(variance(k, count));
    if (best < 0 || value < least) {
      least = value;
      best = from + k;
    }
  }
  return best;
}

// The AIC picker's window around a break: from 30 ms before the onset to 5 ms after the reference.
inline long AicPickAround(const std::vector<double>& clean, double onsetSeconds, long reference, double interval) {
  return AicPick(clean, static_cast<long>(std::floor(onsetSeconds / interval - 0.030 / interval)),
                 reference + static_cast<long>(0.005 / interval) + 1);
}

}  // namespace first_break
