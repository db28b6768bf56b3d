// DecibelLevels: the frequency view's levels and rows with a logarithm of our own, several
// amplitudes at a time, and std::log10 for the few that lie next to a boundary.
//
// std::log10 over every bin of a trace takes longer than the transform of it, and the view
// converts every bin on each trace change. The entries above n/2 mirror those below, so only the
// lower half is worked out; a mirrored entry that differs gets std::log10.
//
// The logarithm splits the ratio into 2^e x m with m in [sqrt(1/2), sqrt(2)] and sums the series
// ln m = 2 atanh s, s = (m - 1) / (m + 1), to s^21 (|s| <= 0.1716: the terms left out stay below
// 1e-17 of the sum); log10 = e log10(2) + ln m / ln 10. Its error is about two units in the last
// place, a hundred-billionth of a dB at the lowest level a double can hold, which the margin of
// the boundary check covers many times over.
//
// The lanes run in the compiler's generic vectors: four with AVX2 where the processor has it,
// else two (SSE2 on x86-64). Every lane does the same operations in the same order and there is
// no fused multiply-add, so both builds give identical results.
#include "display/DecibelLevels.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace display {

void ExactDecibelLevel(double* value, double peak, double amplitude, double range,
                       std::int32_t* row) {
  const double level = 20.0 * std::log10(*value / peak);
  *value = level;
  double r = std::fabs(level * amplitude / range);
  if (!(r < amplitude)) r = amplitude;
  *row = static_cast<std::int32_t>(r);
}

namespace {

// How near a boundary the fast level may come before std::log10 decides: a millionth of a row,
// or of a tenth of a dB.
constexpr double kMargin = 1e-6;

// log10(2) in two parts, the first short enough that e times it is exact for every exponent e of
// a double, and 1 / ln(10).
constexpr double kLog10TwoHigh = 3.01029995663611771306e-01;
constexpr double kLog10TwoLow = 3.69423907715893078616e-13;
constexpr double kInverseLn10 = 4.34294481903251816668e-01;
constexpr double kSqrtTwo = 1.4142135623730951;
constexpr double kRounding = 6755399441055744.0;  // 1.5 x 2^52

template <int N>
struct Lanes {
  typedef double Real __attribute__((vector_size(8 * N)));
  typedef std::int64_t Mask __attribute__((vector_size(8 * N)));
  typedef std::uint64_t Bits __attribute__((vector_size(8 * N)));
  typedef std::int32_t Row __attribute__((vector_size(4 * N)));
};

// The level, row and need of std::log10 of N amplitudes v.
template <int N>
[[gnu::always_inline]] inline void LevelsOf(const typename Lanes<N>::Real& v, double peak,
                                            double amplitude, double rowsPerDecibel,
                                            typename Lanes<N>::Real& level,
                                            typename Lanes<N>::Row& row,
                                            typename Lanes<N>::Mask& exact) {
  using Real = typename Lanes<N>::Real;
  using Mask = typename Lanes<N>::Mask;
  using Bits = typename Lanes<N>::Bits;
  using Row = typename Lanes<N>::Row;
  const Real zero = {};
  const Mask magnitude = Mask{} + INT64_MAX;

  const Real ratio = v / peak;
  // Only a positive normal ratio takes the fast way; the others get 1 here and std::log10 later.
  const Mask normal = (ratio >= DBL_MIN) & (ratio <= DBL_MAX);
  const Real x = normal ? ratio : zero + 1.0;

  // x = 2^e m, m in [sqrt(1/2), sqrt(2)].
  const Bits bits = reinterpret_cast<Bits>(x);
  const Real biased = reinterpret_cast<Real>((bits >> 52) | 0x4330000000000000ull) -
                      (4503599627370496.0 + 1023.0);
  Real m = reinterpret_cast<Real>((bits & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull);
  const Mask upper = m > kSqrtTwo;
  m = upper ? m * 0.5 : m;
  const Real e = upper ? biased + 1.0 : biased;
  // ln m = 2s (1 + z/3 + z^2/5 + ... + z^10/21), z = s^2, the sum taken in pairs.
  const Real s = (m - 1.0) / (m + 1.0);
  const Real z = s * s, z2 = z * z, z4 = z2 * z2, z8 = z4 * z4;
  const Real p = ((1.0 / 3 + z * (1.0 / 5)) + z2 * (1.0 / 7 + z * (1.0 / 9))) +
                 z4 * ((1.0 / 11 + z * (1.0 / 13)) + z2 * (1.0 / 15 + z * (1.0 / 17))) +
                 z8 * (1.0 / 19 + z * (1.0 / 21));
  const Real twoS = s + s;
  const Real lnM = twoS + twoS * z * p;
  level = 20.0 * (e * kLog10TwoHigh + (e * kLog10TwoLow + lnM * kInverseLn10));

  // The row; a multiplication where ExactDecibelLevel divides, which moves q by a unit in its
  // last place at most, well inside the margin.
  const Real q = reinterpret_cast<Real>(reinterpret_cast<Mask>(level * rowsPerDecibel) & magnitude);
  row = __builtin_convertvector(q < amplitude ? q : zero + amplitude, Row);

  // Next to a row's boundary (an integer q up to amplitude; with amplitude 0 every row is 0), or
  // to a boundary of the readout's rounding to 0.1 dB (a tenth of a dB plus a half)? The distance
  // to the nearest integer, which adding and taking away 1.5 x 2^52 rounds to (|level| stays
  // below 6200 dB).
  const Real qOff = q - ((q + kRounding) - kRounding);
  const Real tenths = level * 10.0 + 0.5;
  const Real tenthsOff = tenths - ((tenths + kRounding) - kRounding);
  const Mask checkRows = Mask{} - (amplitude > 0.0 ? 1 : 0);
  exact = ~normal | (checkRows & (q < amplitude + 1.0) & (qOff < kMargin) & (qOff > -kMargin)) |
          ((tenthsOff < kMargin) & (tenthsOff > -kMargin));
}

// Lane i from lane N - 1 - i.
template <int N, class V>
[[gnu::always_inline]] inline void Reverse(V& v) {
  if constexpr (N == 4) {
    v = __builtin_shufflevector(v, v, 3, 2, 1, 0);
  } else {
    v = __builtin_shufflevector(v, v, 1, 0);
  }
}

template <int N>
[[gnu::always_inline]] inline bool AnyOf(const typename Lanes<N>::Mask& mask) {
  typename Lanes<N>::Mask m = mask;
  if constexpr (N == 4) {
    m |= __builtin_shufflevector(m, m, 2, 3, 0, 1);
    m |= __builtin_shufflevector(m, m, 1, 0, 3, 2);
  } else {
    m |= __builtin_shufflevector(m, m, 1, 0);
  }
  return m[0] != 0;
}

// Converts the entries k = 1, 2, ... below count / 2 N at a time, each with its mirror count - k:
// one that equals its mirror takes the level and row found for it. Returns the first k not
// converted; entry 0 and the entries from k to count - k are left.
template <int N>
[[gnu::always_inline]] inline std::size_t ConvertLanes(double* values, std::size_t count,
                                                       double peak, double amplitude,
                                                       double range, std::int32_t* rows) {
  using Real = typename Lanes<N>::Real;
  using Mask = typename Lanes<N>::Mask;
  using Row = typename Lanes<N>::Row;
  const double rowsPerDecibel = amplitude / range;
  const std::size_t pairsEnd = (count + 1) / 2;  // k < count - k
  std::size_t k = 1;
  for (; k + N <= pairsEnd; k += N) {
    const std::size_t mirror = count - k - (N - 1);  // its entries count - k - N + 1 .. count - k
    Real low, high;
    std::memcpy(&low, values + k, sizeof low);
    std::memcpy(&high, values + mirror, sizeof high);
    Reverse<N>(high);
    Real level;
    Row row;
    Mask exact;
    LevelsOf<N>(low, peak, amplitude, rowsPerDecibel, level, row, exact);
    Real highLevel = level;
    Row highRow = row;
    Reverse<N>(highLevel);
    Reverse<N>(highRow);
    std::memcpy(values + k, &level, sizeof level);
    std::memcpy(rows + k, &row, sizeof row);
    std::memcpy(values + mirror, &highLevel, sizeof highLevel);
    std::memcpy(rows + mirror, &highRow, sizeof highRow);
    const Mask same = high == low;
    if (AnyOf<N>(exact | ~same)) {
      for (int i = 0; i < N; ++i) {
        const std::size_t a = k + i, b = count - k - i;
        if (exact[i]) {
          values[a] = low[i];
          ExactDecibelLevel(values + a, peak, amplitude, range, rows + a);
        }
        if (same[i]) {
          values[b] = values[a];
          rows[b] = rows[a];
        } else {
          values[b] = high[i];
          ExactDecibelLevel(values + b, peak, amplitude, range, rows + b);
        }
      }
    }
  }
  return k;
}

std::size_t ConvertPortable(double* values, std::size_t count, double peak, double amplitude,
                            double range, std::int32_t* rows) {
  return ConvertLanes<2>(values, count, peak, amplitude, range, rows);
}

#if defined(__x86_64__) && defined(__GNUC__)
#define QUARLO_LEVELS_AVX2 1
__attribute__((target("avx2"))) std::size_t ConvertAvx2(double* values, std::size_t count,
                                                        double peak, double amplitude,
                                                        double range, std::int32_t* rows) {
  return ConvertLanes<4>(values, count, peak, amplitude, range, rows);
}
#endif

}  // namespace

void DecibelLevels(double* values, std::size_t count, double peak, double amplitude,
                   double range, std::int32_t* rows, LevelLanes lanes) {
  std::size_t k = 1;
#ifdef QUARLO_LEVELS_AVX2
  static const bool hasAvx2 = __builtin_cpu_supports("avx2");
  if (lanes == LevelLanes::Fastest && hasAvx2) {
    k = ConvertAvx2(values, count, peak, amplitude, range, rows);
  } else {
    k = ConvertPortable(values, count, peak, amplitude, range, rows);
  }
#else
  (void)lanes;
  k = ConvertPortable(values, count, peak, amplitude, range, rows);
#endif
  // Entry 0, and the few in the middle that the lanes left.
  if (count > 0) ExactDecibelLevel(values, peak, amplitude, range, rows);
  for (; k < count && k <= count - k; ++k) {
    ExactDecibelLevel(values + k, peak, amplitude, range, rows + k);
    const std::size_t mirror = count - k;
    if (mirror != k) ExactDecibelLevel(values + mirror, peak, amplitude, range, rows + mirror);
  }
}

}  // namespace display
