// TraceScaler: the four scaling modes and the decibel spectrum.
//
// A record of 60 traces of 480000 samples is rescaled on every size change, so the passes over
// the samples are few and written two values at a time (the compiler's generic vectors, SSE2 on
// x86-64): one pass for the statistics (mean, extremes), for AGC and Hyperbolic one that makes
// the decimated values, and the one that writes the deflections. Only the rows inside the pixel
// vector are computed; the rest is filled with zeros.
#include "display/TraceScaler.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <mutex>
#include <span>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>

#include "display/CheckedViewOptions.h"
#include "display/DecibelLevels.h"
#include "display/DisplayMath.h"
#include "display/ViewContext.h"
#include "display/ViewOptions.h"
#include "records/FFT.h"
#include "records/TraceArray.h"

using display::FiniteOrZero;

namespace {

// The least samples worth a thread of their own, and the most threads a rescale takes.
constexpr std::size_t kSamplesPerThread = 1 << 20;
constexpr std::size_t kMaxThreads = 8;

constexpr int kEnhanced = 0;
constexpr int kNormalize = 1;
constexpr int kAgc = 2;
constexpr int kHyperbolic = 3;

// The slope factors that make the linear range of the two compression curves.
constexpr double kAsinhRange = 0.484;
constexpr double kTanhRange = 0.327;

typedef double Double2 __attribute__((vector_size(16)));
typedef std::int64_t Mask2 __attribute__((vector_size(16)));
typedef std::int32_t Int2 __attribute__((vector_size(8)));

inline Double2 Load2(const double* p) {
  Double2 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline Double2 Splat2(double v) { return Double2{v, v}; }

// NaN and infinities as 0, two at a time.
inline Mask2 IsFinite2(Double2 v) {
  const Mask2 magnitude = {INT64_MAX, INT64_MAX};
  const Double2 a = reinterpret_cast<Double2>(reinterpret_cast<Mask2>(v) & magnitude);
  return a <= Splat2(DBL_MAX);
}

inline Double2 Finite2(Double2 v) {
  return reinterpret_cast<Double2>(reinterpret_cast<Mask2>(v) & IsFinite2(v));
}

inline Double2 Abs2(Double2 v) {
  const Mask2 magnitude = {INT64_MAX, INT64_MAX};
  return reinterpret_cast<Double2>(reinterpret_cast<Mask2>(v) & magnitude);
}

// A gain that cannot turn a finite value into NaN: infinities become the largest double.
double FiniteGain(double g) {
  if (g != g) return 0.0;
  return std::clamp(g, -DBL_MAX, DBL_MAX);
}

// Deflections clipped to +-limit in double, then truncated toward zero. `limit` lies in
// 0 .. INT_MAX; the values are never NaN (finite values times finite gains).
inline std::int32_t Deflection(double v, double limit) {
  v = v > limit ? limit : v;
  v = v < -limit ? -limit : v;
  return static_cast<std::int32_t>(v);
}

template <class T>
inline void StoreDeflections2(Double2 v, Double2 limit, T* out) {
  v = v > limit ? limit : v;
  v = v < -limit ? -limit : v;
  const Int2 p = __builtin_convertvector(v, Int2);
  out[0] = static_cast<T>(p[0]);
  out[1] = static_cast<T>(p[1]);
}

#if defined(__x86_64__)
// 256-bit vectors, for the processors that have them (AVX2): the passes over the samples run
// on them where they would take most of a rescale, every lane computed by the same operations
// as on two-value vectors, so the results are the same to the last bit.
#define QUARLO_WIDE_VECTORS 1
typedef double Double4 __attribute__((vector_size(32)));
typedef std::int64_t Mask4 __attribute__((vector_size(32)));
typedef std::int32_t Int4 __attribute__((vector_size(16)));
typedef std::int16_t Short4 __attribute__((vector_size(8)));

#define QUARLO_WIDE __attribute__((target("avx2")))
#define QUARLO_WIDE_INLINE __attribute__((target("avx2"), always_inline)) inline

QUARLO_WIDE_INLINE Double4 Load4(const double* p) {
  Double4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

QUARLO_WIDE_INLINE Double4 Splat4(double x) { return Double4{x, x, x, x}; }

QUARLO_WIDE_INLINE Double4 Abs4(Double4 x) {
  const Mask4 magnitude = {INT64_MAX, INT64_MAX, INT64_MAX, INT64_MAX};
  return reinterpret_cast<Double4>(reinterpret_cast<Mask4>(x) & magnitude);
}

QUARLO_WIDE_INLINE Mask4 IsFinite4(Double4 x) { return Abs4(x) <= Splat4(DBL_MAX); }

// The pair at a in the lower half, the pair at b in the upper.
QUARLO_WIDE_INLINE Double4 LoadPairs(const double* a, const double* b) {
  return __builtin_shufflevector(Load2(a), Load2(b), 0, 1, 2, 3);
}

QUARLO_WIDE_INLINE Double2 Low2(Double4 x) { return __builtin_shufflevector(x, x, 0, 1); }
QUARLO_WIDE_INLINE Double2 High2(Double4 x) { return __builtin_shufflevector(x, x, 2, 3); }

// Four deflections as StoreDeflections2 makes two.
template <class T>
QUARLO_WIDE_INLINE void StoreDeflections4(Double4 v, Double4 limit, T* out) {
  v = v > limit ? limit : v;
  v = v < -limit ? -limit : v;
  const Int4 p = __builtin_convertvector(v, Int4);
  if constexpr (sizeof(T) == sizeof(std::int16_t)) {
    const Short4 narrow = __builtin_convertvector(p, Short4);
    std::memcpy(out, &narrow, sizeof narrow);
  } else {
    std::memcpy(out, &p, sizeof p);
  }
}

std::atomic<bool> g_wideAllowed{true};

// Whether the processor has them (asked once; no loader-resolved function, which the sanitizer
// builds cannot take) and they are allowed.
bool WideVectors() {
  static const bool wide = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return wide && g_wideAllowed.load(std::memory_order_relaxed);
}
#endif

// Mean and extremes of a trace, NaN and infinite samples counted as 0; an empty trace gives 0
// for all three. The mean sums blocks of 16 samples in double (exact for A/D counts) and adds
// the block sums in extended precision.
struct SampleStats {
  double mean = 0.0;
  double min = 0.0;
  double max = 0.0;
  bool finite = true;  // no sample was NaN or infinite
};

// The whole blocks of 16 samples from the start: their sum (each block summed in double, the
// block sums added in extended precision), extremes and count of finite samples.
struct BlockSums {
  std::size_t count = 0;  // samples in the blocks
  long double total = 0.0L;
  double low = DBL_MAX;
  double high = -DBL_MAX;
  std::int64_t finite = 0;
};

template <bool kExtremes>
BlockSums SumBlocks(const double* x, std::size_t n) {
  BlockSums sums;
  long double total = 0.0L;
  Double2 lo = Splat2(DBL_MAX), hi = Splat2(-DBL_MAX);
  Mask2 finiteCount = {0, 0};  // minus the number of finite samples, per lane
  std::size_t k = 0;
  for (; k + 16 <= n; k += 16) {
    Double2 s0 = Splat2(0), s1 = s0, s2 = s0, s3 = s0;
    for (std::size_t j = k; j < k + 16; j += 8) {
      Double2 v0 = Load2(x + j), v1 = Load2(x + j + 2), v2 = Load2(x + j + 4),
              v3 = Load2(x + j + 6);
      const Mask2 f0 = IsFinite2(v0), f1 = IsFinite2(v1), f2 = IsFinite2(v2), f3 = IsFinite2(v3);
      finiteCount += (f0 + f1) + (f2 + f3);
      v0 = reinterpret_cast<Double2>(reinterpret_cast<Mask2>(v0) & f0);
      v1 = reinterpret_cast<Double2>(reinterpret_cast<Mask2>(v1) & f1);
      v2 = reinterpret_cast<Double2>(reinterpret_cast<Mask2>(v2) & f2);
      v3 = reinterpret_cast<Double2>(reinterpret_cast<Mask2>(v3) & f3);
      s0 += v0;
      s1 += v1;
      s2 += v2;
      s3 += v3;
      if constexpr (kExtremes) {
        const Double2 a = v0 < v1 ? v0 : v1, b = v2 < v3 ? v2 : v3, c = a < b ? a : b;
        lo = c < lo ? c : lo;
        const Double2 e = v0 > v1 ? v0 : v1, f = v2 > v3 ? v2 : v3, g = e > f ? e : f;
        hi = g > hi ? g : hi;
      }
    }
    const Double2 s = (s0 + s1) + (s2 + s3);
    total += static_cast<long double>(s[0]) + s[1];
  }
  sums.count = k;
  sums.total = total;
  sums.low = lo[0] < lo[1] ? lo[0] : lo[1];
  sums.high = hi[0] > hi[1] ? hi[0] : hi[1];
  sums.finite = -(finiteCount[0] + finiteCount[1]);
  return sums;
}

#if QUARLO_WIDE_VECTORS
// The same with s0, s1 in one 256-bit vector and s2, s3 in another.
template <bool kExtremes>
QUARLO_WIDE BlockSums SumBlocksWide(const double* x, std::size_t n) {
  BlockSums sums;
  long double total = 0.0L;
  Double4 lo = Splat4(DBL_MAX), hi = Splat4(-DBL_MAX);
  Mask4 finiteCount = {0, 0, 0, 0};
  std::size_t k = 0;
  for (; k + 16 <= n; k += 16) {
    Double4 s01 = Splat4(0), s23 = s01;
    for (std::size_t j = k; j < k + 16; j += 8) {
      Double4 v01 = Load4(x + j), v23 = Load4(x + j + 4);
      const Mask4 f01 = IsFinite4(v01), f23 = IsFinite4(v23);
      finiteCount += f01 + f23;
      v01 = reinterpret_cast<Double4>(reinterpret_cast<Mask4>(v01) & f01);
      v23 = reinterpret_cast<Double4>(reinterpret_cast<Mask4>(v23) & f23);
      s01 += v01;
      s23 += v23;
      if constexpr (kExtremes) {
        const Double4 c = v01 < v23 ? v01 : v23;
        lo = c < lo ? c : lo;
        const Double4 g = v01 > v23 ? v01 : v23;
        hi = g > hi ? g : hi;
      }
    }
    const Double2 s = (Low2(s01) + High2(s01)) + (Low2(s23) + High2(s23));
    total += static_cast<long double>(s[0]) + s[1];
  }
  sums.count = k;
  sums.total = total;
  sums.low = std::min(std::min(lo[0], lo[1]), std::min(lo[2], lo[3]));
  sums.high = std::max(std::max(hi[0], hi[1]), std::max(hi[2], hi[3]));
  sums.finite = -((finiteCount[0] + finiteCount[1]) + (finiteCount[2] + finiteCount[3]));
  return sums;
}
#endif

template <bool kExtremes>
SampleStats StatisticsOf(const double* x, std::size_t n) {
  SampleStats stats;
#if QUARLO_WIDE_VECTORS
  const BlockSums blocks = WideVectors() ? SumBlocksWide<kExtremes>(x, n) : SumBlocks<kExtremes>(x, n);
#else
  const BlockSums blocks = SumBlocks<kExtremes>(x, n);
#endif
  std::size_t k = blocks.count;
  long double total = blocks.total;
  double low = blocks.low, high = blocks.high;
  stats.finite = blocks.finite == static_cast<std::int64_t>(k);
  for (; k < n; ++k) {
    stats.finite = stats.finite && std::isfinite(x[k]);
    const double v = FiniteOrZero(x[k]);
    total += v;
    low = v < low ? v : low;
    high = v > high ? v : high;
  }
  stats.mean = static_cast<double>(total / static_cast<long double>(n));
  if (kExtremes) {
    stats.min = low;
    stats.max = high;
  }
  return stats;
}

SampleStats Statistics(std::span<const double> samples, bool wantMean, bool wantExtremes) {
  if (samples.empty() || (!wantMean && !wantExtremes)) return SampleStats();
  const double* x = samples.data();
  const std::size_t n = samples.size();
  SampleStats stats = wantExtremes ? StatisticsOf<true>(x, n) : StatisticsOf<false>(x, n);
  if (!wantMean) stats.mean = 0.0;
  return stats;
}

// The same from statistics made before (the mean sums as StatisticsOf<false> does), when given.
template <class Known>
SampleStats Statistics(std::span<const double> samples, bool wantMean, bool wantExtremes,
                       const Known* known) {
  if (known == nullptr) return Statistics(samples, wantMean, wantExtremes);
  if (samples.empty() || (!wantMean && !wantExtremes)) return SampleStats();
  SampleStats stats;
  stats.mean = wantMean ? known->mean : 0.0;
  if (wantExtremes) {
    stats.min = known->min;
    stats.max = known->max;
  }
  stats.finite = known->finite;
  return stats;
}

// The decimated values y(k) = x(kD) - mean, k = 0 .. floor(n / D) - 1.
void DecimatedValues(std::span<const double> samples, int d, double mean,
                     std::vector<double>& out) {
  const std::size_t m = samples.size() / static_cast<std::size_t>(d);
  out.resize(m);
  const double* x = samples.data();
  double* y = out.data();
  if (d == 1) {
    const Double2 mean2 = Splat2(mean);
    std::size_t k = 0;
    for (; k + 2 <= m; k += 2) {
      const Double2 v = Finite2(Load2(x + k)) - mean2;
      std::memcpy(y + k, &v, sizeof v);
    }
    for (; k < m; ++k) y[k] = FiniteOrZero(x[k]) - mean;
  } else {
    for (std::size_t k = 0; k < m; ++k) y[k] = FiniteOrZero(x[k * d]) - mean;
  }
}

// The rows of a trace inside the pixel vector: decimated samples kBegin .. kEnd-1 land at
// k + offset. Everything outside is zeroed; false when no sample lands inside.
struct RowSpan {
  std::int64_t offset = 0;
  std::size_t kBegin = 0;
  std::size_t kEnd = 0;
};

template <class Pixels>
bool PrepareRows(Pixels& pixels, std::size_t count, std::size_t m, std::int64_t offset,
                 RowSpan* span) {
  pixels.resize(count);
  const std::int64_t begin = std::max<std::int64_t>(0, -offset);
  const std::int64_t end = std::min<std::int64_t>(static_cast<std::int64_t>(m),
                                                  static_cast<std::int64_t>(count) - offset);
  if (begin >= end) {
    std::fill(pixels.begin(), pixels.end(), 0);
    return false;
  }
  std::fill(pixels.begin(), pixels.begin() + (begin + offset), 0);
  std::fill(pixels.begin() + (end + offset), pixels.end(), 0);
  span->offset = offset;
  span->kBegin = static_cast<std::size_t>(begin);
  span->kEnd = static_cast<std::size_t>(end);
  return true;
}

// p(k) = clip(gain x (v(kD) - mean)) for the rows of the span, v the values as the display
// counts them (NaN and infinities as 0): the deflections of Enhanced and Normalize.
template <class Pixels>
void WriteLinear(std::span<const double> values, int d, const RowSpan& span, double mean,
                 double gain, double limit, Pixels& pixels) {
  const double* v = values.data();
  auto* out = pixels.data() + span.offset;
  const Double2 mean2 = Splat2(mean), gain2 = Splat2(gain), limit2 = Splat2(limit);
  std::size_t k = span.kBegin;
  if (d == 1) {
    for (; k + 2 <= span.kEnd; k += 2) {
      StoreDeflections2(gain2 * (Finite2(Load2(v + k)) - mean2), limit2, out + k);
    }
  } else {
    for (; k + 2 <= span.kEnd; k += 2) {
      const Double2 pair = {v[k * d], v[(k + 1) * d]};
      StoreDeflections2(gain2 * (Finite2(pair) - mean2), limit2, out + k);
    }
  }
  for (; k < span.kEnd; ++k) out[k] = Deflection(gain * (FiniteOrZero(v[k * d]) - mean), limit);
}

// p(k) = clip(gain x q(k)) for the rows of the span: the AGC deflections from their levels,
// which are finite by construction.
#if QUARLO_WIDE_VECTORS
// Four at a time: the rows of the span from k on, while four remain; returns the next row.
template <class T>
QUARLO_WIDE std::size_t WriteLevelsWide(const double* q, std::size_t k, std::size_t end,
                                        double gain, double limit, T* out) {
  const Double4 gain4 = Splat4(gain), limit4 = Splat4(limit);
  for (; k + 4 <= end; k += 4) StoreDeflections4(gain4 * Load4(q + k), limit4, out + k);
  return k;
}
#endif

template <class Pixels>
void WriteLevels(std::span<const double> levels, const RowSpan& span, double gain, double limit,
                 Pixels& pixels) {
  const double* q = levels.data();
  auto* out = pixels.data() + span.offset;
  const Double2 gain2 = Splat2(gain), limit2 = Splat2(limit);
  std::size_t k = span.kBegin;
#if QUARLO_WIDE_VECTORS
  if (WideVectors()) k = WriteLevelsWide(q, k, span.kEnd, gain, limit, out);
#endif
  for (; k + 2 <= span.kEnd; k += 2) StoreDeflections2(gain2 * Load2(q + k), limit2, out + k);
  for (; k < span.kEnd; ++k) out[k] = Deflection(gain * q[k], limit);
}

// Where the AGC levels go as they are made: One(k, q) for level k, Two(k, q2) for levels k and
// k + 1, Four(ka, kb, q4) for levels ka, ka + 1 (lower half) and kb, kb + 1 (upper half).
// KeepLevels stores them; Deflections turns them into the deflections clip(g q) of the rows
// of the span, all of them inside it (kInside) or each checked.
struct KeepLevels {
  double* q;
  void One(std::int64_t k, double level) { q[k] = level; }
  void Two(std::int64_t k, Double2 levels) { std::memcpy(q + k, &levels, sizeof levels); }
#if QUARLO_WIDE_VECTORS
  QUARLO_WIDE_INLINE void Four(std::int64_t ka, std::int64_t kb, Double4 levels) {
    const Double2 low = Low2(levels), high = High2(levels);
    std::memcpy(q + ka, &low, sizeof low);
    std::memcpy(q + kb, &high, sizeof high);
  }
#endif
};

template <class T, bool kInside>
struct Deflections {
  T* out;                   // row 0 of the span's offset
  std::int64_t begin, end;  // the rows of the span
  double gain, limit;

  void One(std::int64_t k, double level) {
    if (k >= begin && k < end) out[k] = static_cast<T>(Deflection(gain * level, limit));
  }
  void Two(std::int64_t k, Double2 levels) {
    if (kInside || (k >= begin && k + 1 < end)) {
      StoreDeflections2(Splat2(gain) * levels, Splat2(limit), out + k);
    } else {
      One(k, levels[0]);
      One(k + 1, levels[1]);
    }
  }
#if QUARLO_WIDE_VECTORS
  QUARLO_WIDE_INLINE void Four(std::int64_t ka, std::int64_t kb, Double4 levels) {
    if constexpr (kInside) {
      Double4 v = Splat4(gain) * levels;
      const Double4 limit4 = Splat4(limit);
      v = v > limit4 ? limit4 : v;
      v = v < -limit4 ? -limit4 : v;
      const Int4 p = __builtin_convertvector(v, Int4);
      out[ka] = static_cast<T>(p[0]);
      out[ka + 1] = static_cast<T>(p[1]);
      out[kb] = static_cast<T>(p[2]);
      out[kb + 1] = static_cast<T>(p[3]);
    } else {
      Two(ka, Low2(levels));
      Two(kb, High2(levels));
    }
  }
#endif
};

// The four chains of the AGC levels (see AgcWalk): chain c makes the levels b[c] .. b[c] +
// 2 pairs - 1, two a step, its sum starting from s[c] (the window sum of the level before its
// first), and leaves its last sum in s[c]. Returns the largest |q| of the levels it made.
struct AgcChains {
  const double* v;
  double mean;
  double scale;     // G W
  double smallest;  // the least divisor
  std::int64_t h;
};

template <class Emit>
double AgcChainsNarrow(const AgcChains& c, Emit& emit, const std::int64_t (&b)[4],
                       std::int64_t pairs, double (&s)[4]) {
  const double* v = c.v;
  const std::int64_t h = c.h;
  const Double2 scale2 = Splat2(c.scale), smallest2 = Splat2(c.smallest), mean2 = Splat2(c.mean);
  const Double2 zero2 = Splat2(0.0);
  Double2 largest2 = zero2;
  // Two levels k, k+1 of one chain: the sums move two values on from `base` (held in both
  // lanes), which becomes the second sum.
  auto pairStep = [&](Double2& base, std::int64_t k) {
    const Double2 step = Abs2(Load2(v + k + h) - mean2) - Abs2(Load2(v + k - h - 1) - mean2);
    const Double2 sums = base + (step + __builtin_shuffle(zero2, step, Mask2{0, 2}));
    base = __builtin_shuffle(sums, Mask2{1, 1});
    const Double2 levels2 = scale2 / (sums > smallest2 ? sums : smallest2) * (Load2(v + k) - mean2);
    emit.Two(k, levels2);
    const Double2 a = Abs2(levels2);
    largest2 = a > largest2 ? a : largest2;
  };
  Double2 s0 = Splat2(s[0]), s1 = Splat2(s[1]), s2 = Splat2(s[2]), s3 = Splat2(s[3]);
  for (std::int64_t i = 0; i < 2 * pairs; i += 2) {
    pairStep(s0, b[0] + i);
    pairStep(s1, b[1] + i);
    pairStep(s2, b[2] + i);
    pairStep(s3, b[3] + i);
  }
  s[0] = s0[0];
  s[1] = s1[0];
  s[2] = s2[0];
  s[3] = s3[0];
  return std::max(largest2[0], largest2[1]);
}

#if QUARLO_WIDE_VECTORS
// The same with two chains side by side, each in its own half of a 256-bit vector: levels ka,
// ka+1 in the lower half, kb, kb+1 in the upper.
template <class Emit>
QUARLO_WIDE_INLINE void WidePairStep(const AgcChains& c, Emit& emit, Double4& base,
                                     std::int64_t ka, std::int64_t kb, Double4& largest4) {
  const double* v = c.v;
  const std::int64_t h = c.h;
  const Double4 mean4 = Splat4(c.mean), zero4 = Splat4(0.0), smallest4 = Splat4(c.smallest);
  const Double4 step = Abs4(LoadPairs(v + ka + h, v + kb + h) - mean4) -
                       Abs4(LoadPairs(v + ka - h - 1, v + kb - h - 1) - mean4);
  const Double4 sums = base + (step + __builtin_shuffle(zero4, step, Mask4{0, 4, 2, 6}));
  base = __builtin_shuffle(sums, Mask4{1, 1, 3, 3});
  const Double4 levels4 =
      Splat4(c.scale) / (sums > smallest4 ? sums : smallest4) * (LoadPairs(v + ka, v + kb) - mean4);
  emit.Four(ka, kb, levels4);
  const Double4 a = Abs4(levels4);
  largest4 = a > largest4 ? a : largest4;
}

template <class Emit>
QUARLO_WIDE double AgcChainsWide(const AgcChains& c, Emit& emit, const std::int64_t (&b)[4],
                                 std::int64_t pairs, double (&s)[4]) {
  Double4 largest4 = Splat4(0.0);
  Double4 s01 = {s[0], s[0], s[1], s[1]}, s23 = {s[2], s[2], s[3], s[3]};
  for (std::int64_t i = 0; i < 2 * pairs; i += 2) {
    WidePairStep(c, emit, s01, b[0] + i, b[1] + i, largest4);
    WidePairStep(c, emit, s23, b[2] + i, b[3] + i, largest4);
  }
  s[0] = s01[0];
  s[1] = s01[2];
  s[2] = s23[0];
  s[3] = s23[2];
  return std::max(std::max(largest4[0], largest4[1]), std::max(largest4[2], largest4[3]));
}
#endif

// The AGC levels q(k) = (G / a(k)) y(k), a(k) the mean of |y| over the window of W = 2h + 1
// values centred on k (the window stops moving h values before either end of the trace, so the
// first and last h + 1 levels share one window). Computed as (G W / S(k)) y(k) with S(k) the
// window sum. y(k) = v[k] - mean: the decimated values (mean 0), or the samples themselves at
// D = 1 when none is NaN or infinite. Hands the m levels to `emit` and returns the largest |q|.
//
// The running sum S(k) = S(k-1) + |y(k+h)| - |y(k-h-1)| moves two values a step, and runs in
// four chains over four stretches of the trace, each started from its own window sum, so that
// the additions do not wait on each other. The division of every level is most of the work:
// where the processor has 256-bit vectors, two chains run side by side.
template <class Emit>
double AgcWalk(const double* v, double mean, std::int64_t m, std::int64_t h, double target,
               Emit& emit) {
  const double scale = target * static_cast<double>(2 * h + 1);
  // A silent window (sum 0) holds only zeros, so its level is 0 whatever it is divided by; the
  // sum is kept above the smallest divisor that leaves G W / S finite, so that no 0 x infinity
  // is ever made.
  const double smallest = std::max(scale / DBL_MAX * 4.0, DBL_MIN);
  double largest = 0.0;
  auto windowSum = [&](std::int64_t centre) {
    double sum = 0.0;
    for (std::int64_t j = centre - h; j <= centre + h; ++j) sum += std::fabs(v[j] - mean);
    return sum;
  };
  auto level = [&](std::int64_t k, double sum) {
    const double q = scale / std::max(sum, smallest) * (v[k] - mean);
    emit.One(k, q);
    largest = std::max(largest, std::fabs(q));
  };

  const double head = windowSum(h);
  for (std::int64_t k = 0; k <= h; ++k) level(k, head);
  const std::int64_t first = h + 1, last = m - h - 1;
  double tail = head;
  if (first <= last) {
    const std::int64_t pairs = (last - first + 1) / 8;  // per chain
    const std::int64_t b[4] = {first, first + 2 * pairs, first + 4 * pairs, first + 6 * pairs};
    double s[4] = {windowSum(b[0] - 1), windowSum(b[1] - 1), windowSum(b[2] - 1),
                   windowSum(b[3] - 1)};
    const AgcChains chains{v, mean, scale, smallest, h};
#if QUARLO_WIDE_VECTORS
    const double chained = WideVectors() ? AgcChainsWide(chains, emit, b, pairs, s)
                                         : AgcChainsNarrow(chains, emit, b, pairs, s);
#else
    const double chained = AgcChainsNarrow(chains, emit, b, pairs, s);
#endif
    largest = std::max(largest, chained);
    double sum = s[3];
    for (std::int64_t k = b[3] + 2 * pairs; k <= last; ++k) {
      sum = sum - std::fabs(v[k - h - 1] - mean) + std::fabs(v[k + h] - mean);
      level(k, sum);
    }
    tail = sum;
  }
  for (std::int64_t k = std::max(m - h, first); k < m; ++k) level(k, tail);
  return largest;
}

}  // namespace

TraceScaler::TraceScaler(ViewOptions* options, ViewContext* context)
    : options_(options), context_(context) {}

TraceScaler::~TraceScaler() = default;

void TraceScaler::AllowWideVectors(bool allowed) {
#if QUARLO_WIDE_VECTORS
  g_wideAllowed = allowed;
#else
  (void)allowed;
#endif
}

double TraceScaler::GlobalPeak(const TraceArray* traces, bool lessMean) {
  double peak = 0.0;
  if (traces == nullptr) return peak;
  for (unsigned i = 0; i < traces->GetCount(); ++i) {
    const SampleStats stats = Statistics(traces->Item(i)->Samples, lessMean, true);
    peak = std::max({peak, std::fabs(stats.min - stats.mean), std::fabs(stats.max - stats.mean)});
  }
  return peak;
}

std::size_t TraceScaler::Decimate(std::span<const double> samples, std::vector<double>& out) {
  const CheckedViewOptions o = CheckedViewOptions::Of(*options_);
  const SampleStats stats = Statistics(samples, o.RemoveDCOffset, false);
  DecimatedValues(samples, o.DecimationFactor, stats.mean, out);
  return out.size();
}

void TraceScaler::ScaleAll(TraceArray* traces, ScaledTraces* scaled) {
  ScaleFirstRows(traces, scaled, SIZE_MAX);
}

bool TraceScaler::ScaleFirstRows(TraceArray* traces, ScaledTraces* scaled, std::size_t firstRows) {
  rowsLeft_ = false;
  left_.clear();
  if (scaled == nullptr || traces == nullptr) {
    known_.clear();
    if (scaled != nullptr) scaled->Clear();
    return false;
  }
  const CheckedViewOptions o = CheckedViewOptions::Of(*options_);
  const double globalPeak = (o.Mode == kNormalize && o.GlobalScaling)
                                ? GlobalPeak(traces, o.RemoveDCOffset)
                                : 0.0;
  const unsigned count = traces->GetCount();
  scaled->Resize(count);
  memos_.resize(count);
  const bool partly = firstRows != SIZE_MAX;
  if (partly) left_.assign(count, RowsToWrite{});
  const std::size_t rows = static_cast<std::size_t>(std::max(context_->sampleCount, 0));
  // Every deflection is clipped to the clip limit (Hyperbolic to the amplitude, which is no
  // more): within 16 bits the scaler writes the short values straight away.
  const double amplitude = std::max(context_->amplitude, 0);
  const bool narrow = static_cast<double>(o.Clipping) * amplitude <= INT16_MAX;
  // The statistics made ahead, each for the trace whose samples it was made from.
  std::vector<const KnownStats*> known(count, nullptr);
  if (!known_.empty()) {
    std::unordered_map<const double*, const KnownStats*> bySamples;
    for (const KnownStats& k : known_) bySamples.emplace(k.samples, &k);
    for (unsigned i = 0; i < count; ++i) {
      const SampleVector& x = traces->Item(i)->Samples;
      const auto it = bySamples.find(x.data());
      if (it != bySamples.end() && it->second->count == x.size()) known[i] = it->second;
    }
  }
  auto scaleOne = [&](unsigned i, Work& work) {
    const Trace& trace = *traces->Item(i);
    if (trace.StackCount == 0) {
      (*scaled)[i].SetBlank(rows);
      return;
    }
    if (narrow) {
      (*scaled)[i].FillNarrow([&](NarrowPixels& pixels) {
        ScaleWith(o, trace, pixels, globalPeak, work, &memos_[i], firstRows,
                  partly ? &left_[i] : nullptr, known[i]);
      });
    } else {
      ScaleWith(o, trace, work.pixels, globalPeak, work, &memos_[i], SIZE_MAX, nullptr, known[i]);
      (*scaled)[i].Assign(work.pixels.data(), work.pixels.size());
    }
  };
  // The samples read: with its statistics known, a linear mode reads only the rows it writes.
  const bool linear = o.Mode == kEnhanced || o.Mode == kNormalize;
  std::size_t samples = 0;
  for (unsigned i = 0; i < count; ++i) {
    const std::size_t n = traces->Item(i)->Samples.size();
    samples += known[i] != nullptr && linear ? std::min(n, firstRows) : n;
  }
  ForEachTrace(count, samples, scaleOne);
  known_.clear();
  for (const RowsToWrite& l : left_) rowsLeft_ = rowsLeft_ || l.valid;
  if (!rowsLeft_) left_.clear();
  return rowsLeft_;
}

void TraceScaler::FinishAll(TraceArray* traces, ScaledTraces* scaled) {
  if (!rowsLeft_) return;
  rowsLeft_ = false;
  std::vector<RowsToWrite> left;
  left.swap(left_);
  if (scaled == nullptr || traces == nullptr || traces->GetCount() != left.size() ||
      scaled->size() != left.size()) {
    ScaleAll(traces, scaled);
    return;
  }
  const unsigned count = traces->GetCount();
  std::size_t samples = 0;
  for (unsigned i = 0; i < count; ++i) {
    if (left[i].valid) samples += left[i].kEnd - left[i].kBegin;
  }
  auto finishOne = [&](unsigned i, Work& work) {
    const RowsToWrite& l = left[i];
    if (!l.valid) return;
    const Trace& trace = *traces->Item(i);
    ScaledTrace& out = (*scaled)[i];
    if (trace.Samples.data() != l.samples || trace.Samples.size() != l.count ||
        out.size() != l.rows || !out.AllNarrow()) {
      // Not the samples scaled first: the trace is scaled anew, whole.
      const CheckedViewOptions o = CheckedViewOptions::Of(*options_);
      const double globalPeak = (o.Mode == kNormalize && o.GlobalScaling)
                                    ? GlobalPeak(traces, o.RemoveDCOffset)
                                    : 0.0;
      ScaleWith(o, trace, work.pixels, globalPeak, work, &memos_[i]);
      out.Assign(work.pixels.data(), work.pixels.size());
      return;
    }
    out.FillNarrow([&](NarrowPixels& pixels) {
      WriteLinear(trace.Samples, l.decimation, RowSpan{l.offset, l.kBegin, l.kEnd}, l.mean,
                  l.gain, l.limit, pixels);
    });
  };
  ForEachTrace(count, samples, finishOne);
}

template <class ScaleOne>
void TraceScaler::ForEachTrace(unsigned count, std::size_t samples, ScaleOne&& scaleOne) {
  // Threads pay off from about a million samples. Each takes the next trace not yet taken, so
  // that traces of unequal length, and a thread the machine holds back, share out evenly.
  const unsigned cores = std::max(std::thread::hardware_concurrency(), 1u);
  const unsigned threads = samples < kSamplesPerThread
                               ? 1u
                               : static_cast<unsigned>(std::min<std::size_t>(
                                     {cores, kMaxThreads, count, samples / kSamplesPerThread}));
  if (threads <= 1) {
    for (unsigned i = 0; i < count; ++i) scaleOne(i, work_);
    return;
  }
  // The helpers' work space is kept from one rescale to the next, as the caller's is.
  if (helperWorks_.size() < threads - 1) helperWorks_.resize(threads - 1);
  std::atomic<unsigned> next{0};
  auto scaleShare = [&](Work& work) {
    for (unsigned i = next.fetch_add(1); i < count; i = next.fetch_add(1)) scaleOne(i, work);
  };
  // A helper's failure (no memory) is handed back to the caller once all have finished; the
  // traces no thread could be started for are the others'.
  std::vector<std::exception_ptr> failures(threads - 1);
  std::vector<std::thread> helpers;
  helpers.reserve(threads - 1);
  for (unsigned t = 1; t < threads; ++t) {
    try {
      helpers.emplace_back([&, t] {
        try {
          scaleShare(helperWorks_[t - 1]);
        } catch (...) {
          failures[t - 1] = std::current_exception();
        }
      });
    } catch (const std::system_error&) {
      break;
    }
  }
  std::exception_ptr failure;
  try {
    scaleShare(work_);
  } catch (...) {
    failure = std::current_exception();
  }
  for (std::thread& helper : helpers) helper.join();
  for (const std::exception_ptr& f : failures) {
    if (!failure) failure = f;
  }
  if (failure) std::rethrow_exception(failure);
}

struct TraceScaler::StatisticsAhead::Work {
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable done;
  std::deque<KnownStats> queued;
  std::vector<KnownStats> made;
  std::vector<std::thread> threads;
  unsigned busy = 0;
  bool stop = false;

  void Run() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      wake.wait(lock, [&] { return stop || !queued.empty(); });
      if (queued.empty()) return;
      KnownStats k = queued.front();
      queued.pop_front();
      ++busy;
      lock.unlock();
      const SampleStats stats = StatisticsOf<true>(k.samples, k.count);
      k.mean = stats.mean;
      k.min = stats.min;
      k.max = stats.max;
      k.finite = stats.finite;
      lock.lock();
      made.push_back(k);
      --busy;
      if (queued.empty() && busy == 0) done.notify_all();
    }
  }
};

TraceScaler::StatisticsAhead::StatisticsAhead() : work_(std::make_unique<Work>()) {}

TraceScaler::StatisticsAhead::~StatisticsAhead() {
  {
    std::lock_guard<std::mutex> lock(work_->mutex);
    work_->stop = true;
    work_->queued.clear();
  }
  work_->wake.notify_all();
  for (std::thread& t : work_->threads) t.join();
}

void TraceScaler::StatisticsAhead::Add(const Trace& trace) {
  if (trace.Samples.empty()) return;
  // A thread for each processor but the reader's, at most four; none where none can start
  // (the rescale then reads the samples itself).
  if (work_->threads.empty()) {
    const unsigned cores = std::max(std::thread::hardware_concurrency(), 2u);
    for (unsigned t = 0; t < std::min(cores - 1, 4u); ++t) {
      try {
        work_->threads.emplace_back([work = work_.get()] { work->Run(); });
      } catch (const std::system_error&) {
        break;
      }
    }
    if (work_->threads.empty()) return;
  }
  KnownStats k;
  k.samples = trace.Samples.data();
  k.count = trace.Samples.size();
  {
    std::lock_guard<std::mutex> lock(work_->mutex);
    work_->queued.push_back(k);
  }
  work_->wake.notify_one();
}

void TraceScaler::StatisticsAhead::Finish() {
  std::unique_lock<std::mutex> lock(work_->mutex);
  work_->done.wait(lock, [&] { return work_->queued.empty() && work_->busy == 0; });
}

void TraceScaler::UseStatisticsAhead(StatisticsAhead& ahead) {
  ahead.Finish();
  std::lock_guard<std::mutex> lock(ahead.work_->mutex);
  known_ = std::move(ahead.work_->made);
  ahead.work_->made.clear();
}

void TraceScaler::ScaleTrace(Trace* trace, PixelVector& pixels, double globalPeak) {
  if (trace == nullptr) {
    pixels.clear();
    return;
  }
  ScaleWith(CheckedViewOptions::Of(*options_), *trace, pixels, globalPeak, work_, nullptr);
}

template <class Pixels>
void TraceScaler::ScaleWith(const CheckedViewOptions& o, const Trace& trace, Pixels& pixels,
                            double globalPeak, Work& work, AgcMemo* memo, std::size_t firstRows,
                            RowsToWrite* left, const KnownStats* known) const {
  const ViewContext& c = *context_;
  const std::size_t count = static_cast<std::size_t>(std::max(c.sampleCount, 0));
  if (trace.StackCount == 0) {
    pixels.assign(count, 0);
    return;
  }
  if (o.Mode < kEnhanced || o.Mode > kHyperbolic) {
    pixels.clear();
    return;
  }
  const int d = o.DecimationFactor;
  const SampleVector& x = trace.Samples;
  const std::size_t m = x.size() / static_cast<std::size_t>(d);
  const std::int64_t offset = static_cast<std::int64_t>(TraceDelayIndex(trace, d)) + c.sampleOffset;
  RowSpan span;
  if (!PrepareRows(pixels, count, m, offset, &span)) return;

  const double amplitude = std::max(c.amplitude, 0);
  const double limit =
      std::min(static_cast<double>(o.Clipping) * amplitude, static_cast<double>(INT32_MAX));
  auto* out = pixels.data() + span.offset;
  auto zeros = [&] { std::fill(out + span.kBegin, out + span.kEnd, 0); };
  // The linear modes' rows: those below firstRows now, the others noted for FinishAll.
  auto writeLinear = [&](double mean, double gain) {
    RowSpan now = span;
    const std::int64_t split =
        static_cast<std::int64_t>(std::min<std::size_t>(firstRows, count)) - span.offset;
    if (left != nullptr && split < static_cast<std::int64_t>(span.kEnd)) {
      now.kEnd = static_cast<std::size_t>(
          std::max<std::int64_t>(split, static_cast<std::int64_t>(span.kBegin)));
      *left = RowsToWrite{true, x.data(), x.size(), d, span.offset, now.kEnd, span.kEnd,
                          count, mean, gain, limit};
    }
    WriteLinear(x, d, now, mean, gain, limit, pixels);
  };

  switch (o.Mode) {
    case kEnhanced: {
      // p = y / s x g, as one gain per trace.
      const SampleStats stats = Statistics(x, o.RemoveDCOffset, false, known);
      const double stacks = o.AverageMode ? static_cast<double>(trace.StackCount) : 1.0;
      const double g = FiniteGain(std::pow(10.0, -static_cast<double>(o.LevelAttenuation) / 20.0));
      writeLinear(stats.mean, FiniteGain(g / stacks));
      return;
    }
    case kNormalize: {
      // The peak is the trace's own largest value as drawn (after DC removal), or the record's.
      const SampleStats stats = Statistics(x, o.RemoveDCOffset, !o.GlobalScaling, known);
      const double peak = o.GlobalScaling ? std::fabs(FiniteOrZero(globalPeak))
                                          : std::max(std::fabs(stats.min - stats.mean),
                                                     std::fabs(stats.max - stats.mean));
      if (!(peak > 0.0)) return zeros();
      writeLinear(stats.mean, FiniteGain(amplitude / peak * o.ScaleFactor));
      return;
    }
    case kAgc: {
      // At D = 1 the samples serve as they are unless one is NaN or infinite.
      const SampleStats stats = Statistics(x, true, false, known);
      const double* values = x.data();
      double mean = o.RemoveDCOffset ? stats.mean : 0.0;
      if (d != 1 || !stats.finite) {
        DecimatedValues(x, d, mean, work.values);
        values = work.values.data();
        mean = 0.0;
      }
      // Window in decimated samples, at most half the trace.
      const std::int64_t n = static_cast<std::int64_t>(x.size());
      std::int64_t window = display::ClipToInt(o.AGC_Window / (d * 1000.0 * trace.SampleInterval));
      if (window < 0) window = 0;
      if (static_cast<std::int64_t>(d) * window > n / 2)
        window = n / (2 * static_cast<std::int64_t>(d));
      std::int64_t h = window / 2;
      const std::int64_t rows = static_cast<std::int64_t>(m);
      if (2 * h + 1 > rows) h = (rows - 1) / 2;
      using Pixel = typename Pixels::value_type;
      const AgcKey key{x.data(), x.size(), stats.mean, stats.finite, d, o.RemoveDCOffset, h};
      if (memo && memo->valid && memo->key == key) {
        // Samples as at the last rescale: the deflections straight from the levels, with the
        // gain of the largest level found then, kept when the largest is the same again.
        const double f = FiniteGain(o.ScaleFactor * amplitude / memo->largest);
        const std::int64_t begin = static_cast<std::int64_t>(span.kBegin);
        const std::int64_t end = static_cast<std::int64_t>(span.kEnd);
        double again = 0.0;
        if (begin == 0 && end == rows) {
          Deflections<Pixel, true> direct{out, begin, end, f, limit};
          again = AgcWalk(values, mean, rows, h, kAgcTargetLevel, direct);
        } else {
          Deflections<Pixel, false> direct{out, begin, end, f, limit};
          again = AgcWalk(values, mean, rows, h, kAgcTargetLevel, direct);
        }
        if (again == memo->largest) return;
      }
      work.levels.resize(static_cast<std::size_t>(rows));
      KeepLevels keep{work.levels.data()};
      const double largest = AgcWalk(values, mean, rows, h, kAgcTargetLevel, keep);
      if (memo) *memo = AgcMemo{largest > 0.0, key, largest};
      if (!(largest > 0.0)) return zeros();
      const double f = FiniteGain(o.ScaleFactor * amplitude / largest);
      WriteLevels(work.levels, span, f, limit, pixels);
      return;
    }
    case kHyperbolic: {
      const SampleStats stats = Statistics(x, o.RemoveDCOffset, false, known);
      DecimatedValues(x, d, stats.mean, work.values);
      const double* y = work.values.data();
      double peak = 0.0;
      for (std::size_t k = 0; k < m; ++k) peak = std::max(peak, std::fabs(y[k]));
      const bool logarithmic = o.LogarithmicMode;
      const double range =
          peak / 100.0 * o.LinearRangeMode * (logarithmic ? kAsinhRange : kTanhRange);
      const double top = logarithmic ? std::asinh(peak / range) : std::tanh(peak / range);
      if (!(peak > 0.0) || !(range > 0.0) || !std::isfinite(range) || !(top > 0.0)) {
        return zeros();
      }
      // F(y / R) / F(P / R) x A: before truncation the peak maps to exactly `amplitude`.
      if (logarithmic) {
        for (std::size_t k = span.kBegin; k < span.kEnd; ++k) {
          out[k] = Deflection(std::asinh(y[k] / range) / top * amplitude, amplitude);
        }
      } else {
        for (std::size_t k = span.kBegin; k < span.kEnd; ++k) {
          out[k] = Deflection(std::tanh(y[k] / range) / top * amplitude, amplitude);
        }
      }
      return;
    }
  }
}

unsigned TraceScaler::ScaleSpectrum(Trace* trace, std::vector<double>& spectrum,
                                    PixelVector& pixels) {
  if (trace == nullptr) {
    spectrum.clear();
    pixels.clear();
    return 0;
  }
  const CheckedViewOptions o = CheckedViewOptions::Of(*options_);
  const double amplitude = std::max(context_->amplitude, 0);
  const SampleVector& x = trace->Samples;
  const std::size_t n = x.size();
  auto flat = [&] {
    spectrum.assign(n, 0.0);
    pixels.assign(n, static_cast<std::int32_t>(amplitude));
    return 0u;
  };
  if (trace->StackCount == 0) {
    // A trace without data is shown before its first shot: the transform's tables and work
    // arrays for its length are made now, once per length on this thread, and not after the
    // trigger when the first spectrum is wanted.
    thread_local std::size_t prepared = 0;
    if (n > 0 && prepared != n) {
      prepared = n;
      spectrum.assign(n, 0.0);
      FFT().AmplitudeSpectrum(spectrum, static_cast<unsigned>(o.FFTWindowFunc));
    }
    return flat();
  }

  // The values that go into the transform, in one pass: NaN and infinities as 0, less the mean
  // (only the DC goes: any filter in front of the transform would tilt the levels), divided by
  // the stack count. The mean of the samples as they are is that of their finite values.
  const double mean = o.RemoveDCOffset ? Statistics(x, true, false).mean : 0.0;
  const double stacks = static_cast<double>(trace->StackCount);
  spectrum.resize(n);
  double* y = spectrum.data();
  const Double2 mean2 = Splat2(mean), stacks2 = Splat2(stacks);
  Mask2 nonzero = {0, 0};
  std::size_t k = 0;
  for (; k + 2 <= n; k += 2) {
    const Double2 v = Finite2(Load2(x.data() + k));
    nonzero |= v != Splat2(0.0);
    Double2 w = v - mean2;
    if (stacks != 1.0) w /= stacks2;
    std::memcpy(y + k, &w, sizeof w);
  }
  bool silent = (nonzero[0] | nonzero[1]) == 0;
  for (; k < n; ++k) {
    const double v = FiniteOrZero(x[k]);
    silent = silent && v == 0.0;
    y[k] = (v - mean) / stacks;
  }
  if (silent) return flat();

  FFT fft;
  fft.AmplitudeSpectrum(spectrum, static_cast<unsigned>(o.FFTWindowFunc));

  std::size_t peakIndex = 0;
  double peak = spectrum[0];
  for (std::size_t j = 1; j <= n / 2; ++j) {
    if (spectrum[j] >= peak) {
      peak = spectrum[j];
      peakIndex = j;
    }
  }
  if (!(peak > 0.0) || !std::isfinite(peak)) return flat();

  pixels.resize(n);
  display::DecibelLevels(spectrum.data(), n, peak, amplitude, o.FFTDynamicRange, pixels.data());
  return static_cast<unsigned>(peakIndex);
}
