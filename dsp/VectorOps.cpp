// Element-wise operations on sample arrays and the power-of-two helpers of the transforms.
#include "dsp/VectorOps.h"

#include <cmath>
#include <limits>

namespace dsp {

void Multiply(double* a, const double* b, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) a[i] *= b[i];
}

void Scale(double* a, std::size_t count, double factor) {
  for (std::size_t i = 0; i < count; ++i) a[i] *= factor;
}

double Log2(double x) { return std::log2(x); }

bool IsPowerOfTwo(std::size_t n) { return n != 0 && (n & (n - 1)) == 0; }

std::size_t NextPowerOfTwo(std::size_t n) {
  std::size_t p = 1;
  while (p < n) {
    if (p > std::numeric_limits<std::size_t>::max() / 2) return 0;
    p <<= 1;
  }
  return p;
}

}  // namespace dsp
