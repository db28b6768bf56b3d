// Where a first break is, from the simulator's noise-free parts of a shot: the instrument's filters
// applied to them as the acquisition server applies them, the point where the arrival rises above
// three times the channel's noise, and a plain AIC picker as the referee of whether the break
// stands out of the noise at all. Used by the picker's tests on the simulator and on the built
// program.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "server/filter.h"

namespace first_break {

// How late after the reference a pick may lie; how far an AIC picker may stray from the
// reference on a break that stands out; how many samples before the onset a pick may lie.
constexpr double kTolerance = 0.008;     // s
constexpr double kAicTolerance = 0.003;  // s
constexpr long kEarlySamples = 2;

// The program's filters when on: the low cut at 12 Hz, 12 dB per octave, and the notch of the
// mains (50 or 60 Hz), over a channel's whole block (the lead-in and the record), in place.
inline void ApplyFilters(std::vector<std::int32_t>& block, int rateHz, bool notch50 = true) {
  const auto count = static_cast<std::uint32_t>(block.size());
  filter_hp(block.data(), block.data(), count, rateHz, 1, 12);
  filter_notch(block.data(), block.data(), count, rateHz, notch50 ? 1 : 0);
}

// The first sample where the noise-free arrival rises above three times the noise; -1 for none.
inline long Reference(const std::vector<double>& arrival, double noise) {
  for (std::size_t k = 0; k < arrival.size(); ++k) {
    if (std::fabs(arrival[k]) > 3 * noise) return static_cast<long>(k);
  }
  return -1;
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

// The AIC picker's window around a break: as far after the reference as it reaches before the
// onset, 30 ms or 8 samples, whichever is longer. A window that ended just past the reference
// would leave the picker no split far from it: on noise alone it then finds a "break" near the
// reference one time in four.
inline long AicPickAround(const std::vector<double>& clean, double onsetSeconds, long reference, double interval) {
  const long span = std::max(std::lround(0.030 / interval), 8L);
  const long from = std::max(0L, static_cast<long>(std::floor(onsetSeconds / interval)) - span);
  return AicPick(clean, from, reference + span + 1);
}

// How much of the record the AIC picker needs after a reference to judge it: three times its
// tolerance, or 16 samples, whichever is longer. With the record ending sooner, its window holds
// no split well past the reference, and on noise alone the picker's liking for splits near a
// window's end puts one within the tolerance about one time in three.
inline long AicRoom(double interval) { return std::max(std::lround(3 * kAicTolerance / interval), 16L); }

// Whether a break stands out of the noise: the AIC picker finds it within 3 ms of its reference,
// the record holding the room the picker needs after it.
inline bool StandsOut(const std::vector<double>& clean, double onsetSeconds, long reference, double interval) {
  if (reference < 0 || reference + AicRoom(interval) > static_cast<long>(clean.size())) return false;
  const long aic = AicPickAround(clean, onsetSeconds, reference, interval);
  return aic >= 0 && static_cast<double>(std::labs(aic - reference)) * interval <= kAicTolerance + 1e-9;
}

// One trace's pick against its truth: `arrival` the noise-free arrivals, `clean` the trace less
// its noise-free background (the arrivals and the noise), `noise` the noise's spread, the onset
// in seconds. A break stands out when the AIC picker on the clean trace finds it within 3 ms of
// the reference (the record going on for the room it needs after it); it is then picked at most
// 8 ms after the reference and never more than two samples before the onset. Any other trace has no pick or one on its arrival: not before the
// onset, not past where the arrival is plain to see. Empty when the pick is right, else what is
// wrong with it.
struct Verdict {
  bool standsOut = false;
  std::string fault;
};

inline Verdict Judge(long pick, const std::vector<double>& arrival, const std::vector<double>& clean, double noise,
                     double onsetSeconds, double interval) {
  Verdict v;
  const long onset = static_cast<long>(std::ceil(onsetSeconds / interval - 1e-6));
  const long reference = Reference(arrival, noise);
  const long last = static_cast<long>(arrival.size()) - 1;
  auto say = [&](const std::string& what) {
    v.fault = what + ": pick " + std::to_string(pick) + ", onset " + std::to_string(onset) + ", reference " +
              std::to_string(reference);
  };
  if (pick >= last) {
    say("the last sample picked");
    return v;
  }
  v.standsOut = StandsOut(clean, onsetSeconds, reference, interval);
  if (v.standsOut) {
    if (pick < 0) {
      say("a break that stands out not picked");
    } else if (pick < onset - kEarlySamples) {
      say("picked before the onset");
    } else if (static_cast<double>(pick - reference) * interval > kTolerance + 1e-9) {
      say("picked late");
    }
  } else if (pick >= 0) {
    const long visible = Visible(arrival, noise);
    if (pick < onset - kEarlySamples) {
      say("picked before the onset of a break that does not stand out");
    } else if (visible >= 0 && static_cast<double>(pick - visible) * interval > kTolerance + 1e-9) {
      say("picked past where the arrival is plain to see");
    }
  }
  return v;
}

}  // namespace first_break
