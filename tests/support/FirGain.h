// The magnitude of an FIR filter's frequency response, from its taps by the definition:
// |sum_k taps[k] e^(-2 pi i f k)| with f in cycles per sample (Hz divided by the sample rate).
#pragma once

#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

namespace quarlo_test {

inline double FirGain(const std::vector<double>& taps, double cyclesPerSample) {
  double re = 0, im = 0;
  for (std::size_t k = 0; k < taps.size(); ++k) {
    const double phase = 2 * std::numbers::pi * cyclesPerSample * static_cast<double>(k);
    re += taps[k] * std::cos(phase);
    im -= taps[k] * std::sin(phase);
  }
  return std::hypot(re, im);
}

}  // namespace quarlo_test
