// Tables of the large transforms and the two builds of their column and row passes.
#include "dsp/FftKernels.h"

#include <cmath>
#include <cstring>
#include <new>
#include <numbers>

namespace dsp::fft_kernels {

namespace {

// exp(-2*pi*i*k/n) as (re, im), computed directly for every k so that no error accumulates.
void UnitRoot(std::size_t k, std::size_t n, double& re, double& im) {
  const double a = -2.0 * std::numbers::pi * static_cast<double>(k % n) / static_cast<double>(n);
  re = std::cos(a);
  im = std::sin(a);
}

bool IsSmooth(std::size_t n) {
  if (n == 0) return false;
  for (const std::size_t p : {2u, 3u, 5u}) {
    while (n % p == 0) n /= p;
  }
  return n == 1;
}

}  // namespace

bool Stages::Prepare(std::size_t n) {
  length = 0;
  radices.clear();
  twiddles.clear();
  if (!IsSmooth(n)) return false;
  // Radix 8 as often as it goes (fewest passes over the buffer), then 4, 2, 5 and 3.
  std::size_t rest = n;
  while (rest % 8 == 0) {
    radices.push_back(8);
    rest /= 8;
  }
  for (const unsigned r : {4u, 2u, 5u, 3u}) {
    while (rest % r == 0) {
      radices.push_back(r);
      rest /= r;
    }
  }
  try {
    std::size_t count = 0, m = n;
    for (const unsigned r : radices) {
      m /= r;
      count += m * (r - 1);
    }
    twiddles.reserve(2 * count);
    m = n;
    for (const unsigned r : radices) {
      const std::size_t sub = m / r;
      for (std::size_t p = 0; p < sub; ++p) {
        for (unsigned k = 1; k < r; ++k) {
          double re, im;
          UnitRoot(p * k, m, re, im);
          twiddles.push_back(re);
          twiddles.push_back(im);
        }
      }
      m = sub;
    }
  } catch (const std::bad_alloc&) {
    radices.clear();
    twiddles.clear();
    return false;
  }
  length = n;
  return true;
}

bool Grid::Prepare(std::size_t n, std::size_t laneCount) {
  rows = columns = lanes = 0;
  twiddles.clear();
  buffer.clear();
  if (n < 16 || !IsSmooth(n) || (laneCount != 2 && laneCount != 4)) return false;
  // Factors near the square root; a factor that is not a multiple of four leaves a group of
  // columns or rows with lanes unused.
  std::size_t best = 0;
  double bestCost = 0;
  for (std::size_t d = 2; d * d <= n; ++d) {
    if (n % d != 0) continue;
    for (const std::size_t f : {d, n / d}) {
      const std::size_t e = n / f;
      double cost = std::abs(std::log(static_cast<double>(f) / static_cast<double>(e)));
      if (f % 4 != 0) cost += 2.0;
      if (e % 4 != 0) cost += 2.0;
      if (best == 0 || cost < bestCost) {
        best = f;
        bestCost = cost;
      }
    }
  }
  if (best == 0) return false;
  const std::size_t r = best, c = n / best;
  // Lanes hold a group's columns in the order 0, 2, 1, 3 (four lanes) or 0, 1 (two).
  const std::size_t columnOf[4] = {0, laneCount == 4 ? 2u : 1u, laneCount == 4 ? 1u : 2u, 3};
  const std::size_t perBlock = 8 / (2 * laneCount);  // lane groups in a Block
  try {
    if (!columnStages.Prepare(r) || !rowStages.Prepare(c)) return false;
    const std::size_t groups = (c + laneCount - 1) / laneCount;
    twiddles.resize((groups * r + perBlock - 1) / perBlock);
    double* t = twiddles.front().v;
    for (std::size_t g = 0; g < groups; ++g) {
      for (std::size_t k = 0; k < r; ++k, t += 2 * laneCount) {
        for (std::size_t lane = 0; lane < laneCount; ++lane) {
          const std::size_t column = laneCount * g + columnOf[lane];
          double re = 1.0, im = 0.0;
          if (column < c) UnitRoot(k * column, n, re, im);
          t[lane] = re;
          t[laneCount + lane] = im;
        }
      }
    }
    buffer.resize((kSweepColumns / laneCount + 1) * (r > c ? r : c) / perBlock + 1);
  } catch (const std::bad_alloc&) {
    twiddles.clear();
    buffer.clear();
    return false;
  }
  rows = r;
  columns = c;
  lanes = laneCount;
  return true;
}

std::vector<Block> SplitTable(std::size_t m, std::size_t lanes) {
  const std::size_t blocks = SplitBlocks(m, lanes);
  const std::size_t perBlock = 8 / (2 * lanes);
  // Lanes hold a block's k in the order 0, 2, 1, 3 (four lanes) or 0, 1 (two).
  const std::size_t kOf[4] = {0, lanes == 4 ? 2u : 1u, lanes == 4 ? 1u : 2u, 3};
  std::vector<Block> table((blocks + perBlock - 1) / perBlock);
  double* t = table.empty() ? nullptr : table.front().v;
  for (std::size_t j = 0; j < blocks; ++j, t += 2 * lanes) {
    for (std::size_t lane = 0; lane < lanes; ++lane)
      UnitRoot(1 + lanes * j + kOf[lane], 2 * m, t[lane], t[lanes + lane]);
  }
  return table;
}

namespace portable {
#define FFT_KERNEL_LANES 2
#include "dsp/FftKernels.inc"
#undef FFT_KERNEL_LANES
}  // namespace portable

#if defined(__x86_64__) && defined(__GNUC__)
#define QUARLO_FFT_AVX2 1
#pragma GCC push_options
#pragma GCC target("avx2")
namespace avx2 {
#define FFT_KERNEL_LANES 4
#include "dsp/FftKernels.inc"
#undef FFT_KERNEL_LANES
}  // namespace avx2
#pragma GCC pop_options
#endif

const Kernels& PortableKernels() {
  static const Kernels kernels{portable::kLanes,           &portable::Columns,
                               &portable::Rows,             &portable::RealForwardSplit,
                               &portable::RealInverseSplit, &portable::MultiplyConjugate};
  return kernels;
}

const Kernels& FastestKernels() {
#ifdef QUARLO_FFT_AVX2
  static const Kernels kAvx2{avx2::kLanes,           &avx2::Columns,          &avx2::Rows,
                             &avx2::RealForwardSplit, &avx2::RealInverseSplit, &avx2::MultiplyConjugate};
  static const bool hasAvx2 = __builtin_cpu_supports("avx2");
  if (hasAvx2) return kAvx2;
#endif
  return PortableKernels();
}

}  // namespace dsp::fft_kernels
