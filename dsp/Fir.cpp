// Windowed-sinc design of linear-phase FIR filters and FIR filtering with state.
#include "dsp/Fir.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>
#include <vector>

namespace dsp {

namespace {

void Sinc(double* taps, std::size_t length, double fc) {
  if (length == 0) return;
  const std::size_t m = length / 2;
  taps[m] = 2.0 * fc;
  for (std::size_t i = 1; i <= m; ++i) {
    const double v = std::sin(2.0 * std::numbers::pi * fc * static_cast<double>(i)) /
                     (std::numbers::pi * static_cast<double>(i));
    taps[m - i] = v;
    if (m + i < length) taps[m + i] = v;
  }
}

}  // namespace

void DesignLowPass(double* taps, std::size_t length, double fc, WindowKind window) {
  Sinc(taps, length, fc);
  ApplyWindow(window, taps, length);
}

void DesignBandPass(double* taps, std::size_t length, double fm, double b, WindowKind window) {
  if (length == 0) return;
  Sinc(taps, length, b / 2.0);
  const std::size_t m = length / 2;
  taps[m] *= 2.0;
  for (std::size_t i = 1; i <= m; ++i) {
    const double c = 2.0 * std::cos(2.0 * std::numbers::pi * fm * static_cast<double>(i));
    taps[m - i] *= c;
    if (m + i < length) taps[m + i] *= c;
  }
  ApplyWindow(window, taps, length);
}

void ClearFirState(double* state, std::size_t length, std::size_t& index) {
  std::fill(state, state + length, 0.0);
  index = 0;
}

bool RunFir(double* samples, std::size_t count, const double* taps, double* state,
            std::size_t& index, std::size_t length) {
  if (length == 0 || count == 0) return true;
  if (index >= length) index = 0;
  // history[0 .. length-2] are the previous length-1 inputs, oldest first, followed by the new
  // block; with the taps reversed each output is a contiguous dot product.
  std::vector<double> history, reversed;
  try {
    history.resize(length - 1 + count);
    reversed.resize(length);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (std::size_t j = 1; j < length; ++j) history[j - 1] = state[(index + j) % length];
  std::copy(samples, samples + count, history.begin() + static_cast<std::ptrdiff_t>(length - 1));
  std::reverse_copy(taps, taps + length, reversed.begin());

  const double* h = reversed.data();
  for (std::size_t n = 0; n < count; ++n) {
    const double* x = history.data() + n;
    // Four partial sums let the compiler keep several multiply-adds in flight.
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    std::size_t k = 0;
    for (; k + 4 <= length; k += 4) {
      s0 += h[k] * x[k];
      s1 += h[k + 1] * x[k + 1];
      s2 += h[k + 2] * x[k + 2];
      s3 += h[k + 3] * x[k + 3];
    }
    for (; k < length; ++k) s0 += h[k] * x[k];
    samples[n] = (s0 + s1) + (s2 + s3);
  }
  // The last `length` inputs become the state, oldest first.
  const double* last = history.data() + (history.size() - length);
  std::copy(last, last + length, state);
  index = 0;
  return true;
}

}  // namespace dsp
