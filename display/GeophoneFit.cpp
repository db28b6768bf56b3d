// The geophone test's fit of one channel's free response: the swing of the phone released by the
// test relay, fitted by least squares together with the boards' baseline, their drift and the
// mains hum.
#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "display/GeophoneAnalysis.h"


namespace GeophoneAnalysis {
namespace {

constexpr double kTwoPi = 6.283185307179586;
// The finest sample interval the fit works at (seconds): a faster trace is fitted on the means of
// blocks of its samples.
constexpr double kFitInterval = 100e-6;
// The baseline: a straight line for the slow wander of the boards' offsets and one steady
// oscillation of 0.5 to 3 Hz for their drift, fitted together with the swing. Steady over the
// whole trace, the oscillation cannot take up a swing that dies away, however slow and heavily
// damped the phone.
constexpr int kBaselineDegree = 1;
// A baseline that leaves more than this part of the noise's energy again beyond the noise (a slow
// background it does not describe: a settling or a step of the offset, a wander, a second drift)
// is widened, its line to a cubic and its hum to the one mains the trace holds more of, and the
// fit made again.
constexpr double kUndescribed = 0.1;
constexpr int kWiderDegree = 3;
// The wider baseline is also tried with an offset that settles, e^(-t / tau) from the first sample
// on, beside the cubic: taken where it leaves at most this part of what the cubic alone leaves
// undescribed.
constexpr double kSettledShare = 0.6;
// ... unless it finds a phone at another frequency than the cubic alone, whose swing leaves this
// many times more where it lives: the settling took a part of the phone and bent the rest.
constexpr double kBentByTheSettling = 10.0;
// A swing found over the wider baseline stands this many times the samples' noise out of it at
// its largest: a smaller one is not told from the rest of the slow background the wider baseline
// was made for.
constexpr double kWiderStandsOut = 10.0;
// ... and one found over the line this many times.
constexpr double kFirstStandsOut = 5.0;
constexpr double kDriftLowHz = 0.5;
constexpr double kDriftHighHz = 3.0;
// The drifts a search keeps made at each resolution: a refinement returns to the frequencies it
// tried last.
constexpr std::size_t kDriftsKept = 4;
// The drift's frequencies tried alone, and under the swing.
constexpr double kDriftStepHz = 0.1;
constexpr double kProfileStepHz = 0.25;
// The slowest phone sought: above the drift, which a lightly damped swing slower still would pass
// for.
constexpr double kLowestPhoneHz = 3.5;
// A channel responds when the energy its swing explains is this many times the variance of what
// the whole fit leaves: a swing that stands well out of the noise, however short.
constexpr double kStandsOut = 100.0;
// ... and this many times what the fit leaves beyond the noise where the swing lives.
constexpr double kAboveRest = 4.0;
// A swing stands out of the differences of neighbouring blocks when it explains this many times
// the variance of their noise: the best of the many swings a search tries fitted to noise alone
// does not reach it.
constexpr double kStandsOutOfDifferences = 50.0;
// A swing refined onto the damping's limit within this much of its frequency's logarithm is the
// swing found...
constexpr double kSameSwing = 0.05;
// ... and one found on a limit, within this much.
constexpr double kSameRefined = 0.2;
// A swing that explains this many times what the fit leaves beyond the noise where it lives
// leaves nothing that a slower swing could be.
constexpr double kNothingLeft = 1000.0;
// A swing in the range is a part of a slower one when, fitted together with it, it adds less
// than this part of what it explains alone.
constexpr double kPartOfSlower = 0.5;
// A swing has died away to this part of its start at the trace's end.
constexpr double kDiedAway = 0.3;
// ... or, slower than the range, leaves at most this part of what the steady oscillation that
// describes the trace best leaves.
constexpr double kNotSteady = 0.5;
// ... and, with its drift, leaves at most this part of what the two steady oscillations up to the
// range that describe the trace best leave: a second drift tone is no phone.
constexpr double kNotTwoTones = 0.75;
// The part of the trace a swing slower than the range searched explains at least.
constexpr double kBelowShare = 0.5;
// The grid works on block means with at least this many samples to the phone's period, the
// refinement with at least `kRefineSamplesPerPeriod`, never on fewer than `kFewestSamples`.
// Block means of a damped oscillation, of a steady one and of a line are again such (the swing's
// columns are the exact means of its blocks), so the coarser samples fit the same model.
constexpr double kSamplesPerPeriod = 16.0;
constexpr double kRefineSamplesPerPeriod = 64.0;
constexpr std::size_t kFewestSamples = 64;
// The weakest part of a mains tone that block means still leave for the fit.
constexpr double kWeakestHum = 0.1;
// A swing's column ends where its envelope has fallen below this.
constexpr double kEnvelopeEnd = 1e-8;

// The baseline's polynomial, the hum and up to two steps of the offset (at most `kMaxColumns`)
// side by side in one row a block, unused slots zero, so that a column's products with all of
// them are had in one pass.
constexpr std::size_t kMaxColumns = 1 + kBaselineDegree + 2 * 6 + 2;
static_assert(1 + kWiderDegree + 2 * 3 <= kMaxColumns, "the wider baseline with one mains fits in the rows");
// Sines and cosines go from block to block by rotation, taken afresh from the angle every this
// many blocks.
constexpr std::size_t kRotationRun = 64;

// Two and four values taken together by the processor's vector instructions.
typedef double Pair __attribute__((vector_size(2 * sizeof(double))));
typedef double Quad __attribute__((vector_size(4 * sizeof(double))));
constexpr std::size_t kColumnPairs = kMaxColumns / 2;
constexpr std::size_t kColumnQuads = (kMaxColumns + 3) / 4;
constexpr std::size_t kWidth = 4 * kColumnQuads;
static_assert(kMaxColumns % 2 == 0, "rows are read in pairs");

Pair LoadPair(const double* p) {
  Pair v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The products of the sines and of the cosines of `wave` with every slot of the rows.
__attribute__((target_clones("avx2", "default"))) void WaveProducts(const double* rows, const double* wave,
                                                                    std::size_t n, double sines[kWidth],
                                                                    double cosines[kWidth]) {
  Quad withSine[kColumnQuads] = {}, withCosine[kColumnQuads] = {};
  for (std::size_t k = 0; k < n; ++k) {
    const double* row = rows + k * kWidth;
    const Quad sine = {wave[2 * k], wave[2 * k], wave[2 * k], wave[2 * k]};
    const Quad cosine = {wave[2 * k + 1], wave[2 * k + 1], wave[2 * k + 1], wave[2 * k + 1]};
#pragma GCC unroll 8
    for (std::size_t j = 0; j < kColumnQuads; ++j) {
      Quad q;
      std::memcpy(&q, row + 4 * j, sizeof q);
      withSine[j] += q * sine;
      withCosine[j] += q * cosine;
    }
  }
  std::memcpy(sines, withSine, sizeof withSine);
  std::memcpy(cosines, withCosine, sizeof withCosine);
}

// A swing's column over blocks `from` to `end` - 1: the first block's value, then from the next
// block on two runs side by side, odd and even blocks, each going on by two blocks' factor (one
// alone would wait on each product before it), each value times its block's count.
struct ColumnRun {
  std::size_t from = 0, end = 0;
  double first = 0;
  double oddRe = 0, oddIm = 0, evenRe = 0, evenIm = 0, twoRe = 0, twoIm = 0;
};

// use(k, value) for every block of the run, in block order.
template <typename Use>
__attribute__((always_inline)) inline void Run(const ColumnRun& run, const double* counts, const Use& use) {
  if (run.from >= run.end) return;
  use(run.from, run.first);
  // The odd run's and the even run's values side by side.
  Pair re = {run.oddRe, run.evenRe}, im = {run.oddIm, run.evenIm};
  const Pair twoRe = {run.twoRe, run.twoRe}, twoIm = {run.twoIm, run.twoIm};
  std::size_t k = run.from + 1;
  for (; k + 1 < run.end; k += 2) {
    use(k, im[0] * counts[k]);
    use(k + 1, im[1] * counts[k + 1]);
    const Pair turned = re * twoRe - im * twoIm;
    im = re * twoIm + im * twoRe;
    re = turned;
  }
  if (k < run.end) use(k, im[0] * counts[k]);
}

// The run's values into u, and their products with every slot of the rows (`out`), with `rest`
// and with the sines and cosines of `wave` (sine and cosine side by side a block; none when
// null), and with themselves, in the same pass: each summed in block order (so alike on every
// processor), four slots at a time where the processor can.
template <bool kWave>
__attribute__((always_inline)) inline void RunProductsOf(const ColumnRun& run, const double* counts, double* u,
                                                         const double* rows, const double* rest, const double* wave,
                                                         double out[kWidth], double& withRest, double withWave[2],
                                                         double& squares) {
  Quad sums[kColumnQuads] = {};
  Pair restAndSquare = {0, 0}, waveSum = {0, 0};
  Run(run, counts, [&](std::size_t k, double value) __attribute__((always_inline)) {
    u[k] = value;
    const double* row = rows + k * kWidth;
    const Quad both = {value, value, value, value};
#pragma GCC unroll 8
    for (std::size_t j = 0; j < kColumnQuads; ++j) {
      Quad q;
      std::memcpy(&q, row + 4 * j, sizeof q);
      sums[j] += q * both;
    }
    const Pair two = {value, value};
    restAndSquare += Pair{rest[k], value} * two;
    if (kWave) waveSum += LoadPair(wave + 2 * k) * two;
  });
  std::memcpy(out, sums, sizeof sums);
  withRest = restAndSquare[0];
  squares = restAndSquare[1];
  withWave[0] = waveSum[0];
  withWave[1] = waveSum[1];
}

__attribute__((target_clones("avx2", "default"))) void RunProducts(const ColumnRun& run, const double* counts,
                                                                   double* u, const double* rows,
                                                                   const double* rest, const double* wave,
                                                                   double out[kWidth], double& withRest,
                                                                   double withWave[2], double& squares) {
  if (wave) {
    RunProductsOf<true>(run, counts, u, rows, rest, wave, out, withRest, withWave, squares);
  } else {
    RunProductsOf<false>(run, counts, u, rows, rest, wave, out, withRest, withWave, squares);
  }
}

// use(k, sin, cos) of phase + k turn for k = 0 .. n - 1.
template <typename Use>
void Rotate(double phase, double turn, std::size_t n, const Use& use) {
  const double turnCos = std::cos(turn), turnSin = std::sin(turn);
  double sine = 0, cosine = 1;
  for (std::size_t k = 0; k < n; ++k) {
    if (k % kRotationRun == 0) {
      const double angle = phase + turn * static_cast<double>(k);
      sine = std::sin(angle);
      cosine = std::cos(angle);
    } else {
      const double turned = sine * turnCos + cosine * turnSin;
      cosine = cosine * turnCos - sine * turnSin;
      sine = turned;
    }
    use(k, sine, cosine);
  }
}

// e^z - 1, accurate for small z.
std::complex<double> ExpMinusOne(std::complex<double> z) {
  const double half = std::sin(0.5 * z.imag());
  return {std::expm1(z.real()) * std::cos(z.imag()) - 2.0 * half * half, std::exp(z.real()) * std::sin(z.imag())};
}

double Dot(const double* a, const double* b, std::size_t from, std::size_t to) {
  // Four sums side by side: one would wait on each addition before it.
  double sum[4] = {};
  std::size_t k = from;
  for (; k + 4 <= to; k += 4) {
    sum[0] += a[k] * b[k];
    sum[1] += a[k + 1] * b[k + 1];
    sum[2] += a[k + 2] * b[k + 2];
    sum[3] += a[k + 3] * b[k + 3];
  }
  for (; k < to; ++k) sum[0] += a[k] * b[k];
  return (sum[0] + sum[1]) + (sum[2] + sum[3]);
}

// The least squares of up to three columns from their products with each other (`gram`) and
// with the samples (`rhs`): the energy each column adds to those before it (`added`) and the
// coefficients. A column that adds nothing new to those before it is left out (coefficient 0).
void SolveColumns(int m, const double gram[3][3], const double rhs[3], double added[3], double coef[3]) {
  double lower[3][3] = {}, pivot[3] = {}, reduced[3] = {};
  bool used[3] = {};
  for (int k = 0; k < m; ++k) {
    double d = gram[k][k];
    for (int j = 0; j < k; ++j) {
      if (used[j]) d -= lower[k][j] * lower[k][j] * pivot[j];
    }
    added[k] = 0;
    if (!(gram[k][k] > 0) || !(d > 1e-9 * gram[k][k])) continue;
    used[k] = true;
    pivot[k] = d;
    for (int i = k + 1; i < m; ++i) {
      double s = gram[i][k];
      for (int j = 0; j < k; ++j) {
        if (used[j]) s -= lower[i][j] * lower[k][j] * pivot[j];
      }
      lower[i][k] = s / d;
    }
    double y = rhs[k];
    for (int j = 0; j < k; ++j) {
      if (used[j]) y -= lower[k][j] * reduced[j];
    }
    reduced[k] = y;
    added[k] = y * y / d;
  }
  for (int k = m - 1; k >= 0; --k) {
    coef[k] = 0;
    if (!used[k]) continue;
    double x = reduced[k] / pivot[k];
    for (int i = k + 1; i < m; ++i) {
      if (used[i]) x -= lower[i][k] * coef[i];
    }
    coef[k] = x;
  }
}

// The baseline's polynomial and the hum as orthonormal columns over the counted blocks of a
// resolution, and the same values as rows, `kWidth` a block.
struct ColumnSet {
  std::vector<std::vector<double>> columns;
  std::vector<double> rows;
};

// The trace at one resolution: the means of blocks of `Block()` of its samples, `Step()` seconds
// apart, whether each block counts (none of its samples clipped), and the baseline's polynomial and
// the mains hum as orthonormal columns over the blocks that count, with the samples less their
// part in them.
class Resolution {
 public:
  using Columns = std::vector<std::vector<double>>;

  // `hum`: the sine and cosine of every mains tone at this resolution, unmasked; `degree`: the
  // baseline polynomial's.
  Resolution(std::vector<double> x, std::vector<double> mask, double step, std::size_t block, Columns hum, int degree)
      : x_(std::move(x)), mask_(std::move(mask)), hum_(std::move(hum)), step_(step), block_(block), degree_(degree) {
    const std::size_t n = x_.size();
    auto basis = std::make_shared<ColumnSet>();
    Columns& columns = basis->columns;
    std::vector<double> previous(n, 0.0), current(n, 1.0), column(n);
    Add(columns, current);
    // Legendre polynomials of t scaled to -1 .. 1, by their recurrence.
    for (int k = 1; k <= degree_; ++k) {
      for (std::size_t i = 0; i < n; ++i) {
        const double t = n > 1 ? 2.0 * static_cast<double>(i) / static_cast<double>(n - 1) - 1.0 : 0.0;
        column[i] = ((2.0 * k - 1.0) * t * current[i] - (k - 1.0) * previous[i]) / k;
      }
      previous.swap(current);
      current = column;
      Add(columns, current);
    }
    // A tone that the blocks all but cancel is left out: little of it is left, and its column,
    // aliased to a slow oscillation, would take up drift and swing.
    for (const std::vector<double>& tone : hum_) {
      if (Dot(tone.data(), tone.data(), 0, n) >= 0.5 * kWeakestHum * kWeakestHum * static_cast<double>(n)) {
        Add(columns, tone);
      }
    }
    basis->rows.assign(n * kWidth, 0.0);
    for (std::size_t k = 0; k < n; ++k) {
      for (std::size_t j = 0; j < columns.size(); ++j) basis->rows[k * kWidth + j] = columns[j][k];
    }
    basis_ = std::move(basis);
    Finish();
  }

  // The columns made before for another trace of the same length, interval and mask.
  Resolution(std::vector<double> x, std::vector<double> mask, double step, std::size_t block,
             std::shared_ptr<const ColumnSet> basis)
      : x_(std::move(x)), mask_(std::move(mask)), step_(step), block_(block), basis_(std::move(basis)) {
    Finish();
  }

  // Means of pairs of blocks; a pair counts when both count. The columns made afresh, or
  // `basis`, made before.
  Resolution Coarser(std::shared_ptr<const ColumnSet> basis = nullptr) const {
    const std::size_t n = x_.size() / 2;
    std::vector<double> x(n), mask(n);
    for (std::size_t k = 0; k < n; ++k) {
      x[k] = 0.5 * (x_[2 * k] + x_[2 * k + 1]);
      mask[k] = mask_[2 * k] * mask_[2 * k + 1];
    }
    if (basis) return Resolution(std::move(x), std::move(mask), step_, 2 * block_, std::move(basis));
    // The hum's block means: aliased and weakened as the samples' own hum is.
    Columns hum(hum_.size(), std::vector<double>(n));
    for (std::size_t j = 0; j < hum_.size(); ++j) {
      for (std::size_t k = 0; k < n; ++k) hum[j][k] = 0.5 * (hum_[j][2 * k] + hum_[j][2 * k + 1]);
    }
    return Resolution(std::move(x), std::move(mask), step_, 2 * block_, std::move(hum), degree_);
  }

  std::shared_ptr<const ColumnSet> Shared() const { return basis_; }
  const Columns& Basis() const { return basis_->columns; }

 private:
  // The rest of the samples.
  void Finish() {
    const std::size_t n = x_.size();
    rest_.resize(n);
    for (std::size_t k = 0; k < n; ++k) rest_[k] = x_[k] * mask_[k];
    ProjectOut(rest_);
    restEnergy_ = Dot(rest_.data(), rest_.data(), 0, n);
    for (double m : mask_) counted_ += m;
  }

 public:
  std::size_t Size() const { return x_.size(); }
  // The trace's own sample interval, and how many of its samples a block holds.
  double Step() const { return step_; }
  std::size_t Block() const { return block_; }
  double Interval() const { return step_ * static_cast<double>(block_); }
  // The middle of block k lies at Origin() + k Interval(), the trace's first sample at 0.
  double Origin() const { return 0.5 * static_cast<double>(block_ - 1) * step_; }
  const std::vector<double>& Mask() const { return mask_; }
  const std::vector<double>& Rest() const { return rest_; }
  double RestEnergy() const { return restEnergy_; }
  double Counted() const { return counted_; }
  std::size_t ColumnCount() const { return basis_->columns.size(); }
  // The columns row by row, `kWidth` values a block.
  const double* Rows() const { return basis_->rows.data(); }

  // v less its part in the columns.
  void ProjectOut(std::vector<double>& v) const { ProjectOut(basis_->columns, v); }

 private:
  static void ProjectOut(const Columns& columns, std::vector<double>& v) {
    for (const std::vector<double>& q : columns) {
      const double sum = Dot(q.data(), v.data(), 0, v.size());
      for (std::size_t k = 0; k < v.size(); ++k) v[k] -= sum * q[k];
    }
  }

  // Gram-Schmidt over the counted blocks, twice for accuracy; a column that adds nothing new is
  // left out.
  void Add(Columns& columns, const std::vector<double>& raw) const {
    std::vector<double> v(raw.size());
    for (std::size_t k = 0; k < v.size(); ++k) v[k] = raw[k] * mask_[k];
    const double before = Dot(v.data(), v.data(), 0, v.size());
    for (int pass = 0; pass < 2; ++pass) ProjectOut(columns, v);
    const double norm = std::sqrt(Dot(v.data(), v.data(), 0, v.size()));
    if (!(norm > 1e-6 * std::sqrt(before)) || columns.size() == kMaxColumns) return;
    for (double& value : v) value /= norm;
    columns.push_back(std::move(v));
  }

  std::vector<double> x_, mask_;
  Columns hum_;
  double step_;
  std::size_t block_;
  int degree_ = kBaselineDegree;
  std::shared_ptr<const ColumnSet> basis_;
  std::vector<double> rest_;
  double restEnergy_ = 0, counted_ = 0;
};

// The drift's oscillation at one resolution: the sine and cosine of `hz` over the counted blocks
// less their part in the baseline's polynomial and the hum (side by side a block, `wave`), their
// products with each other and with the rest of the samples. `hz` 0: no drift.
struct Drift {
  double hz = 0;
  double gram[2][2] = {};
  double rest[2] = {};
  std::vector<double> wave;
  unsigned long used = 0;  // when it was last used, 0: never made
};

// The drift of `hz` at resolution `r`, made in `d` (whose memory it reuses).
void MakeDrift(const Resolution& r, double hz, Drift& d) {
  d.hz = hz;
  d.gram[0][0] = d.gram[0][1] = d.gram[1][0] = d.gram[1][1] = 0;
  d.rest[0] = d.rest[1] = 0;
  if (!(hz > 0)) return;
  const std::size_t n = r.Size();
  const double* mask = r.Mask().data();
  d.wave.resize(2 * n);
  double* wave = d.wave.data();
  // The sine and cosine at the middles of the blocks, and their products with the columns.
  Rotate(kTwoPi * hz * r.Origin(), kTwoPi * hz * r.Interval(), n, [&](std::size_t k, double sine, double cosine) {
    wave[2 * k] = sine * mask[k];
    wave[2 * k + 1] = cosine * mask[k];
  });
  double sineProducts[kWidth], cosineProducts[kWidth];
  WaveProducts(r.Rows(), wave, n, sineProducts, cosineProducts);
  Pair qs[kColumnPairs], qc[kColumnPairs];
  std::memcpy(qs, sineProducts, sizeof qs);
  std::memcpy(qc, cosineProducts, sizeof qc);
  // Less their part in the columns.
  const double* rows = r.Rows();
  const double* rest = r.Rest().data();
  // The pairs of slots the columns fill; those after them are zero.
  const std::size_t pairs = (r.ColumnCount() + 1) / 2;
  double ss = 0, sc = 0, cc = 0, sr = 0, cr = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const double* row = rows + k * kWidth;
    Pair ps = {0, 0}, pc = {0, 0};
#pragma GCC unroll 16
    for (std::size_t j = 0; j < pairs; ++j) {
      const Pair q = LoadPair(row + 2 * j);
      ps += qs[j] * q;
      pc += qc[j] * q;
    }
    const double s = wave[2 * k] - (ps[0] + ps[1]), c = wave[2 * k + 1] - (pc[0] + pc[1]);
    wave[2 * k] = s;
    wave[2 * k + 1] = c;
    ss += s * s;
    sc += s * c;
    cc += c * c;
    sr += s * rest[k];
    cr += c * rest[k];
  }
  d.gram[0][0] = ss;
  d.gram[0][1] = d.gram[1][0] = sc;
  d.gram[1][1] = cc;
  d.rest[0] = sr;
  d.rest[1] = cr;
}

// The energy the drift explains alone.
double DriftAlone(const Drift& drift) {
  double added[3] = {}, coef[3] = {};
  const double gram[3][3] = {{drift.gram[0][0], drift.gram[0][1]}, {drift.gram[1][0], drift.gram[1][1]}};
  const double rhs[3] = {drift.rest[0], drift.rest[1]};
  SolveColumns(2, gram, rhs, added, coef);
  return added[0] + added[1];
}

// The drift's frequency that explains the most alone at a resolution: the best of a grid, then
// the top of a parabola through it and its neighbours.
double SteadyDrift(const Resolution& r) {
  std::vector<double> energy;
  Drift drift;
  for (double hz = kDriftLowHz; hz <= kDriftHighHz + 1e-9; hz += kDriftStepHz) {
    MakeDrift(r, hz, drift);
    energy.push_back(DriftAlone(drift));
  }
  const std::size_t best = static_cast<std::size_t>(std::max_element(energy.begin(), energy.end()) - energy.begin());
  const double hz = kDriftLowHz + kDriftStepHz * static_cast<double>(best);
  if (best == 0 || best + 1 == energy.size()) return hz;
  const double curvature = energy[best - 1] - 2 * energy[best] + energy[best + 1];
  if (!(curvature < 0)) return hz;
  return hz + 0.5 * kDriftStepHz * (energy[best - 1] - energy[best + 1]) / curvature;
}

// The swing of a phone released from rest: its velocity, and so its output, starts from zero,
// A e^(-h w0 t) sin(w0 sqrt(1 - h^2) t) with t from `start` (seconds from the trace's first
// sample), zero before; w0 = 2 pi hz.
struct Swing {
  double hz = 0, h = 0, start = 0;
};

// What a fit of drift and swing explains of the rest of the samples.
struct Explained {
  double drift = 0;  // the drift alone
  double swing = 0;  // the swing beyond the drift
  double Total() const { return drift + swing; }
};

// The least-squares fit of the drift and the swing together, on what is left of the samples
// after the baseline's polynomial and the hum, with which they are fitted jointly.
class JointFit {
 public:
  explicit JointFit(const Resolution& r) : r_(r), u_(r.Size(), 0.0) {}

  // The swing's column's products with the columns, the rest and a drift, and with itself less
  // its part in the columns.
  struct Products {
    double rest = 0, drift[2] = {}, own = 0;
  };

  // The column of `swing` and its products, with the drift's sine and cosine when it has them.
  Products Column(const Swing& swing, const Drift& drift) {
    // All in one pass with the column's making.
    const ColumnRun run = Start(swing);
    double sums[kWidth];
    Products p;
    RunProducts(run, r_.Mask().data(), u_.data(), r_.Rows(), r_.Rest().data(),
                drift.hz > 0 ? drift.wave.data() : nullptr, sums, p.rest, p.drift, p.own);
    Clear();
    for (std::size_t j = 0; j < kMaxColumns; ++j) p.own -= sums[j] * sums[j];
    return p;
  }

  // coef (optional): the drift's sine and cosine and the swing's amplitude.
  Explained Fit(const Swing& swing, const Drift& drift, double coef[3] = nullptr) {
    return Solve(Column(swing, drift), drift, coef);
  }

  // The fit of the drift and the swing from the column's products: with `drift`, or with none
  // (its products unused) when it has no frequency.
  static Explained Solve(const Products& p, const Drift& drift, double coef[3] = nullptr) {
    // The drift first, then the swing: the energy the swing adds is what it explains beyond the
    // drift.
    double gram[3][3] = {}, rhs[3] = {}, added[3] = {}, solved[3] = {};
    Explained explained;
    if (drift.hz > 0) {
      gram[0][0] = drift.gram[0][0];
      gram[0][1] = gram[1][0] = drift.gram[0][1];
      gram[1][1] = drift.gram[1][1];
      gram[2][0] = gram[0][2] = p.drift[0];
      gram[2][1] = gram[1][2] = p.drift[1];
      gram[2][2] = p.own;
      rhs[0] = drift.rest[0];
      rhs[1] = drift.rest[1];
      rhs[2] = p.rest;
      SolveColumns(3, gram, rhs, added, solved);
      explained = {added[0] + added[1], added[2]};
    } else {
      gram[0][0] = p.own;
      rhs[0] = p.rest;
      SolveColumns(1, gram, rhs, added, solved);
      explained = {0.0, added[0]};
      solved[2] = solved[0];
      solved[0] = 0;
    }
    if (coef) std::copy(solved, solved + 3, coef);
    return explained;
  }

  // The swing's column at the resolution's blocks: zero before `From()` and from `To()` on.
  void MakeColumn(const Swing& swing) {
    double* u = u_.data();
    Run(Start(swing), r_.Mask().data(), [u](std::size_t k, double value) { u[k] = value; });
    Clear();
  }

 private:
  // What makes the column of `swing`: where it starts and ends and its values' rotation. Each
  // block holds the mean of Im e^(rate (t - start)) over its samples from the start on: a
  // geometric sum, by the same factor for every whole block, by rotation from block to block
  // until the envelope has died away. What depends on the frequency and damping alone is kept
  // for the next swing of the same.
  ColumnRun Start(const Swing& swing) {
    const std::vector<double>& mask = r_.Mask();
    const std::size_t n = r_.Size();
    const std::size_t block = r_.Block();
    const double step = r_.Step();
    const double b = static_cast<double>(block);
    if (!(rated_ && swing.hz == ratedHz_ && swing.h == ratedH_)) {
      rated_ = true;
      ratedHz_ = swing.hz;
      ratedH_ = swing.h;
      decay_ = swing.h * kTwoPi * swing.hz;
      rate_ = {-decay_, kTwoPi * swing.hz * std::sqrt(std::max(0.0, 1.0 - swing.h * swing.h))};
      stepLess1_ = ExpMinusOne(rate_ * step);
      blockSum_ = Sum(b);
      blockStep_ = std::exp(rate_ * (step * b));
      twoBlocks_ = blockStep_ * blockStep_;
      // The blocks before the envelope has fallen below `kEnvelopeEnd`: it falls by a factor
      // e^(-decay step b) a block.
      lasting_ = decay_ * step * b > 0 ? std::floor(-std::log(kEnvelopeEnd) / (decay_ * step * b)) + 1.0 : -1.0;
    }
    ColumnRun run;
    const double firstSample = std::max(0.0, std::ceil(swing.start / step - 1e-9));
    from_ = static_cast<std::size_t>(std::min(std::floor(firstSample / b), static_cast<double>(n)));
    std::size_t end = from_;
    if (from_ < n) {
      const double firstBlock = static_cast<double>(from_ + 1) * b;
      const std::complex<double> value =
          std::exp(rate_ * (firstSample * step - swing.start)) * Sum(firstBlock - firstSample) / b;
      const std::complex<double> next = std::exp(rate_ * (firstBlock * step - swing.start)) * blockSum_ / b;
      double blocks = static_cast<double>(n - from_);
      if (lasting_ >= 0) blocks = std::min(blocks, lasting_);
      end = from_ + static_cast<std::size_t>(blocks);
      run.first = value.imag() * mask[from_];
      const std::complex<double> second = next * blockStep_;
      run.oddRe = next.real();
      run.oddIm = next.imag();
      run.evenRe = second.real();
      run.evenIm = second.imag();
      run.twoRe = twoBlocks_.real();
      run.twoIm = twoBlocks_.imag();
    }
    run.from = from_;
    run.end = end;
    to_ = end;
    return run;
  }

  // The sum of e^(rate step j) for j < m.
  std::complex<double> Sum(double m) const { return ExpMinusOne(rate_ * (r_.Step() * m)) / stepLess1_; }

  // Where the last column reached beyond this one's, it is zero now: the column is read whole
  // afterwards (Column()), not only between From() and To().
  void Clear() {
    const std::size_t oldFrom = std::min(lastFrom_, lastTo_);
    for (std::size_t k = oldFrom; k < std::min(lastTo_, from_); ++k) u_[k] = 0.0;
    for (std::size_t k = std::max(oldFrom, to_); k < lastTo_; ++k) u_[k] = 0.0;
    lastFrom_ = from_;
    lastTo_ = to_;
  }

 public:
  // The swing's column of the last fit, and where it is not zero.
  const std::vector<double>& Column() const { return u_; }
  std::size_t From() const { return from_; }
  std::size_t To() const { return to_; }

 private:
  const Resolution& r_;
  std::vector<double> u_;
  std::size_t from_ = 0, to_ = 0;
  // Where the column was written last: zero everywhere else.
  std::size_t lastFrom_ = 0, lastTo_ = 0;
  // The frequency and damping of the last column, and what depends on them alone.
  bool rated_ = false;
  double ratedHz_ = 0, ratedH_ = 0, decay_ = 0, lasting_ = 0;
  std::complex<double> rate_, stepLess1_, blockSum_, blockStep_, twoBlocks_;
};

// Nelder-Mead: the point of least cost from `point`, first steps `step`, until the simplex is
// smaller than `tolerance` in every direction.
template <std::size_t N, typename Cost>
std::array<double, N> Minimise(const Cost& cost, const std::array<double, N>& point,
                               const std::array<double, N>& step, const std::array<double, N>& tolerance) {
  struct Vertex {
    std::array<double, N> p;
    double value;
  };
  std::array<Vertex, N + 1> simplex;
  for (std::size_t i = 0; i <= N; ++i) {
    simplex[i].p = point;
    if (i > 0) simplex[i].p[i - 1] += step[i - 1];
    simplex[i].value = cost(simplex[i].p);
  }
  auto byValue = [](const Vertex& a, const Vertex& b) { return a.value < b.value; };
  for (int iteration = 0; iteration < 300; ++iteration) {
    std::sort(simplex.begin(), simplex.end(), byValue);
    bool small = true;
    for (std::size_t d = 0; d < N; ++d) {
      for (std::size_t i = 1; i <= N; ++i) {
        if (std::fabs(simplex[i].p[d] - simplex[0].p[d]) >= tolerance[d]) small = false;
      }
    }
    if (small) break;
    std::array<double, N> centre{};
    for (std::size_t i = 0; i < N; ++i) {
      for (std::size_t d = 0; d < N; ++d) centre[d] += simplex[i].p[d] / N;
    }
    auto along = [&](double t) {
      Vertex v;
      for (std::size_t d = 0; d < N; ++d) v.p[d] = centre[d] + t * (simplex[N].p[d] - centre[d]);
      v.value = cost(v.p);
      return v;
    };
    const Vertex reflected = along(-1.0);
    if (reflected.value < simplex[0].value) {
      const Vertex expanded = along(-2.0);
      simplex[N] = expanded.value < reflected.value ? expanded : reflected;
    } else if (reflected.value < simplex[N - 1].value) {
      simplex[N] = reflected;
    } else {
      const Vertex contracted = along(reflected.value < simplex[N].value ? -0.5 : 0.5);
      if (contracted.value < std::min(reflected.value, simplex[N].value)) {
        simplex[N] = contracted;
      } else {
        for (std::size_t i = 1; i <= N; ++i) {
          for (std::size_t d = 0; d < N; ++d) simplex[i].p[d] = (simplex[i].p[d] + simplex[0].p[d]) / 2;
          simplex[i].value = cost(simplex[i].p);
        }
      }
    }
  }
  return std::min_element(simplex.begin(), simplex.end(), byValue)->p;
}

// The search for the swing and the drift over the trace at every resolution, from the fit's
// samples to the coarsest: each frequency at the coarsest resolution that has enough samples to
// its period.
class SwingSearch {
 public:
  // Natural frequencies from `low` to `high` Hz.
  SwingSearch(const std::vector<Resolution>& levels, double low, double high)
      : levels_(levels), drifts_(levels.size()), current_(levels.size(), nullptr), low_(low), high_(high) {
    fits_.reserve(levels_.size());
    for (const Resolution& r : levels_) fits_.emplace_back(r);
    for (std::vector<Drift>& made : drifts_) made.reserve(kDriftsKept);
  }

  std::size_t LevelFor(double hz, double samplesPerPeriod) const {
    std::size_t level = 0;
    while (level + 1 < levels_.size() && levels_[level + 1].Interval() * samplesPerPeriod * hz <= 1.0) ++level;
    return level;
  }

  Explained Fit(std::size_t level, const Swing& swing, double driftHz, double coef[3] = nullptr) {
    return fits_[level].Fit(swing, DriftAt(level, driftHz), coef);
  }

  // The drift of the last fit at a resolution.
  const Drift& LastDrift(std::size_t level) const { return *current_[level]; }

  // Coarse grid of frequency and damping over the given starts, under no drift and under a drift
  // of a fixed frequency, both at once (a column's products serve both): for each the swing that
  // explains the most beyond its drift, energies compared on the finest resolution's scale (a
  // block mean holds its block's energy divided by its length); whether one was found.
  std::array<bool, 2> Grid(double driftHz, const std::vector<double>& starts, std::array<Swing, 2>& best) {
    double most[2] = {0, 0};
    for (double hz = low_; hz <= high_; hz *= 1.06) {
      const std::size_t level = LevelFor(hz, kSamplesPerPeriod);
      const double scale = levels_[level].Interval() / levels_.front().Interval();
      const Drift& drift = DriftAt(level, driftHz);
      for (double h = 0.05; h < 1.0; h += 0.15) {
        for (double start : starts) {
          const JointFit::Products p = fits_[level].Column({hz, h, start}, drift);
          const double e[2] = {JointFit::Solve(p, none_).swing * scale, JointFit::Solve(p, drift).swing * scale};
          for (int i = 0; i < 2; ++i) {
            if (e[i] > most[i]) {
              most[i] = e[i];
              best[i] = {hz, h, start};
            }
          }
        }
      }
    }
    return {most[0] > 0, most[1] > 0};
  }

  // The swing and the drift from a swing of the grid: at the grid's resolution the start that
  // explains it best and the drift whose swing explains the most with it; then, finer, the four
  // refined together, the start again and the four again, twice at most.
  void Finish(Swing& swing, double& driftHz) {
    std::size_t level = LevelFor(swing.hz, kSamplesPerPeriod);
    swing.start = BestStart(level, swing, driftHz);
    driftHz = DriftProfile(level, swing);
    level = LevelFor(swing.hz, kRefineSamplesPerPeriod);
    Refine(level, swing, driftHz);
    for (int round = 0; round < 2; ++round) {
      level = LevelFor(swing.hz, kRefineSamplesPerPeriod);
      const double moved = BestStart(level, swing, driftHz);
      if (std::fabs(moved - swing.start) < levels_[level].Interval()) break;
      swing.start = moved;
      Refine(level, swing, driftHz);
    }
  }

  const JointFit& FitAt(std::size_t level) const { return fits_[level]; }

 private:
  // The start that explains the most at a resolution, among its block edges from the first up to
  // half a period after the current start.
  double BestStart(std::size_t level, const Swing& swing, double driftHz) {
    const Resolution& r = levels_[level];
    const double dt = r.Interval();
    const std::size_t quarter = static_cast<std::size_t>(0.25 / swing.hz / dt) + 1;
    const std::size_t current = static_cast<std::size_t>(std::round(swing.start / dt));
    const std::size_t last = std::min(r.Size() / 2, current + 2 * quarter);
    double best = swing.start;
    double most = Fit(level, swing, driftHz).Total();
    const std::size_t step = std::max<std::size_t>(1, quarter / 16);
    auto scan = [&](std::size_t from, std::size_t to, std::size_t by) {
      for (std::size_t k = from; k <= to; k += by) {
        const double start = static_cast<double>(k) * dt;
        const double e = Fit(level, {swing.hz, swing.h, start}, driftHz).Total();
        if (e > most) {
          most = e;
          best = start;
        }
      }
    };
    scan(0, last, step);
    const std::size_t centre = static_cast<std::size_t>(std::round(best / dt));
    scan(centre > step ? centre - step : 0, std::min(last, centre + step), 1);
    return best;
  }

  // Frequency, damping and start refined at a resolution under a drift of a fixed frequency:
  // the energy explained.
  double RefineSwing(std::size_t level, Swing& swing, double driftHz, double tolerance) {
    const double high = std::min(high_, 0.45 / levels_[level].Interval());
    const double latest = 0.5 * static_cast<double>(levels_[level].Size()) * levels_[level].Interval();
    auto cost = [&](const std::array<double, 3>& p) {
      const double hz = std::exp(p[0]);
      if (hz < low_ || hz > high || p[1] < 0.01 || p[1] > 0.99 || p[2] < 0 || p[2] > latest) return 0.0;
      return -Fit(level, {hz, p[1], p[2]}, driftHz).Total();
    };
    const double period = 1.0 / swing.hz;
    const std::array<double, 3> best = Minimise<3>(cost, {std::log(swing.hz), swing.h, swing.start},
                                                   {0.03, 0.05, 0.02 * period}, {tolerance, tolerance, tolerance * period});
    swing = {std::exp(best[0]), best[1], best[2]};
    return -cost(best);
  }

  // The drift's frequency, among a grid, whose swing, refined under it, explains the most
  // together with it: a slow phone and a drift can trade places, and the swing found over one
  // drift need not be the one that goes with another.
  double DriftProfile(std::size_t level, Swing& swing) {
    double most = -1, best = kDriftLowHz;
    Swing found = swing;
    for (double hz = kDriftLowHz; hz <= kDriftHighHz + 1e-9; hz += kProfileStepHz) {
      Swing trial = swing;
      const double e = RefineSwing(level, trial, hz, 1e-3);
      if (e > most) {
        most = e;
        best = hz;
        found = trial;
      }
    }
    swing = found;
    return best;
  }

  // Frequency, damping, start and drift refined together at a resolution: the swing under the
  // drift, then the drift under the swing, until the drift stays.
  void Refine(std::size_t level, Swing& swing, double& driftHz) {
    for (int round = 0; round < 4; ++round) {
      RefineSwing(level, swing, driftHz, 1e-4);
      const std::array<double, 1> best = Minimise<1>(
          [&](const std::array<double, 1>& p) {
            if (p[0] < kDriftLowHz || p[0] > kDriftHighHz) return 0.0;
            return -Fit(level, swing, p[0]).Total();
          },
          {driftHz}, {0.05}, {1e-3});
      const double moved = std::fabs(best[0] - driftHz);
      driftHz = best[0];
      if (moved < 1e-3) break;
    }
    RefineSwing(level, swing, driftHz, 1e-4);
  }

  // The drift of `hz` at a resolution: one of the last made there, or made afresh in place of the
  // one used longest ago.
  const Drift& DriftAt(std::size_t level, double hz) {
    if (!(hz > 0)) return *(current_[level] = &none_);
    std::vector<Drift>& made = drifts_[level];
    const Drift* current = current_[level];
    if (current && current->hz == hz) return *current;
    for (Drift& d : made) {
      if (d.hz == hz && d.used > 0) {
        d.used = ++uses_;
        return *(current_[level] = &d);
      }
    }
    if (made.size() < kDriftsKept) made.emplace_back();
    Drift* oldest = &made.front();
    for (Drift& d : made) {
      if (d.used < oldest->used) oldest = &d;
    }
    MakeDrift(levels_[level], hz, *oldest);
    oldest->used = ++uses_;
    return *(current_[level] = oldest);
  }

  const std::vector<Resolution>& levels_;
  std::vector<JointFit> fits_;
  std::vector<std::vector<Drift>> drifts_;  // the last drifts made at each resolution
  std::vector<const Drift*> current_;      // the drift of the last fit at each resolution
  unsigned long uses_ = 0;
  const Drift none_;
  double low_, high_;
};

// The swing's frequency, damping and start refined on the differences of neighbouring blocks, at
// a resolution of at least `kSamplesPerPeriod` blocks to the phone's period: the baseline's polynomial,
// the hum, the drift and the swing, differenced alike, fitted by least squares to the differenced
// samples. A slow background the fit does not describe (an offset settling, a wander, a second
// drift) changes little from block to block, and a step of the offset only in one difference,
// while the swing changes most as it starts; on the samples themselves such a background bends
// the swing's damping towards itself. Refined last, the differences are weighed by the inverse
// of their noise's covariance as what the fit leaves shows it (Whiten): the white noise of the
// blocks and the wander of the offset. Weighed alike, the differences of white noise would lose
// most of a short swing's information to the fastest of them.
class DifferencedFit {
 public:
  DifferencedFit(const Resolution& r, double driftHz) : r_(r), joint_(r) {
    const std::size_t n = r.Size();
    const std::vector<double>& mask = r.Mask();
    const Resolution::Columns& columns = r.Basis();
    for (std::size_t k = 1; k < n; ++k) {
      if (mask[k] > 0 && mask[k - 1] > 0) pairs_.push_back(k);
    }
    // The columns but the swing, differenced, one row of `width_` values a difference.
    width_ = columns.size() + (driftHz > 0 ? 2 : 0);
    rows_.assign(pairs_.size() * width_, 0.0);
    y_.resize(pairs_.size());
    std::vector<double> sine(n), cosine(n);
    if (driftHz > 0) {
      Rotate(kTwoPi * driftHz * r.Origin(), kTwoPi * driftHz * r.Interval(), n,
             [&](std::size_t k, double s, double c) {
               sine[k] = s;
               cosine[k] = c;
             });
    }
    for (std::size_t i = 0; i < pairs_.size(); ++i) {
      const std::size_t k = pairs_[i];
      double* row = &rows_[i * width_];
      for (std::size_t j = 0; j < columns.size(); ++j) row[j] = columns[j][k] - columns[j][k - 1];
      if (driftHz > 0) {
        row[columns.size()] = sine[k] - sine[k - 1];
        row[columns.size() + 1] = cosine[k] - cosine[k - 1];
      }
      y_[i] = r.Rest()[k] - r.Rest()[k - 1];
    }
    used_.assign(pairs_.size(), 1);
    Products();
  }

  // The products of those columns with each other and with the differences, over the
  // differences used.
  void Products() {
    const std::size_t m = width_ + 1;
    gram_.assign(m * m, 0.0);
    rhs_.assign(m, 0.0);
    squares_ = 0;
    for (std::size_t i = 0; i < pairs_.size(); ++i) {
      if (!used_[i]) continue;
      const double* row = &rows_[i * width_];
      for (std::size_t a = 0; a < width_; ++a) {
        rhs_[a] += row[a] * y_[i];
        for (std::size_t b = 0; b <= a; ++b) gram_[a * m + b] += row[a] * row[b];
      }
      squares_ += y_[i] * y_[i];
    }
  }

  // What the fit with the swing leaves of the differences.
  double Left(const Swing& swing, std::vector<double>* coefficients = nullptr) {
    joint_.MakeColumn(swing);
    const std::vector<double>& u = joint_.Column();
    const std::size_t m = width_ + 1;
    std::vector<double> gram(gram_), rhs(rhs_);
    double* last = &gram[width_ * m];
    double uy = 0;
    // The differences of the column: none but from its first block to the block after its last;
    // once whitened, what they carry beyond it from the sums kept for the purpose.
    const std::size_t first =
        static_cast<std::size_t>(std::lower_bound(pairs_.begin(), pairs_.end(), joint_.From()) - pairs_.begin());
    double before = 0;
    std::size_t lastUsed = pairs_.size();
    for (std::size_t i = first; i < pairs_.size() && pairs_[i] <= joint_.To(); ++i) {
      const std::size_t k = pairs_[i];
      if (!used_[i]) {
        before = 0;
        continue;
      }
      double d = u[k] - u[k - 1];
      if (whitened_) d = (d - (Follows(i) ? below_[i] * before : 0.0)) / pivot_[i];
      before = d;
      lastUsed = i;
      if (d == 0) continue;
      const double* row = &rows_[i * width_];
      for (std::size_t a = 0; a < width_; ++a) last[a] += d * row[a];
      last[width_] += d * d;
      uy += d * y_[i];
    }
    if (whitened_ && lastUsed < pairs_.size() && before != 0) {
      const double* tail = &tail_[lastUsed * (width_ + 2)];
      for (std::size_t a = 0; a < width_; ++a) last[a] += before * tail[a];
      last[width_] += before * before * tail[width_];
      uy += before * tail[width_ + 1];
    }
    rhs[width_] = uy;
    // Cholesky of the lower triangle; a column that adds nothing new is left out.
    std::vector<double> lower(m * m, 0.0), reduced(m, 0.0);
    double explained = 0;
    for (std::size_t a = 0; a < m; ++a) {
      double d = gram[a * m + a];
      for (std::size_t c = 0; c < a; ++c) d -= lower[a * m + c] * lower[a * m + c];
      if (!(d > 1e-12 * gram[a * m + a]) || !(gram[a * m + a] > 0)) continue;
      const double root = std::sqrt(d);
      lower[a * m + a] = root;
      for (std::size_t b = a + 1; b < m; ++b) {
        double s = gram[b * m + a];
        for (std::size_t c = 0; c < a; ++c) s -= lower[b * m + c] * lower[a * m + c];
        lower[b * m + a] = s / root;
      }
      double z = rhs[a];
      for (std::size_t c = 0; c < a; ++c) z -= lower[a * m + c] * reduced[c];
      reduced[a] = z / root;
      explained += reduced[a] * reduced[a];
    }
    if (coefficients) {
      coefficients->assign(m, 0.0);
      for (std::size_t a = m; a-- > 0;) {
        if (lower[a * m + a] == 0) continue;
        double x = reduced[a];
        for (std::size_t b = a + 1; b < m; ++b) x -= lower[b * m + a] * (*coefficients)[b];
        (*coefficients)[a] = x / lower[a * m + a];
      }
    }
    return squares_ - explained;
  }

  // Leaves out the differences that the fit of `swing` leaves far more of than of the others (six
  // times their typical size, from the median): a step of the offset shows in one or two.
  void LeaveOutSteps(const Swing& swing) {
    std::vector<double> coef;
    Left(swing, &coef);
    SwingDifferences();
    std::vector<double> left(pairs_.size()), sizes;
    for (std::size_t i = 0; i < pairs_.size(); ++i) {
      const double* row = &rows_[i * width_];
      double r = y_[i] - coef[width_] * w_[i];
      for (std::size_t a = 0; a < width_; ++a) r -= coef[a] * row[a];
      left[i] = std::fabs(r);
      sizes.push_back(left[i]);
    }
    if (sizes.empty()) return;
    std::nth_element(sizes.begin(), sizes.begin() + static_cast<long>(sizes.size() / 2), sizes.end());
    const double typical = sizes[sizes.size() / 2] / 0.6745;
    for (std::size_t i = 0; i < pairs_.size(); ++i) used_[i] = left[i] <= 6.0 * typical;
    Products();
  }

  // What `swing` explains of the differences used, and the variance of their noise (had from
  // the median size of what the fit with it leaves).
  struct Judgement {
    double explained = 0, noise = 0;
  };
  Judgement Judge(const Swing& swing) {
    Judgement j;
    const double without = Left({swing.hz, swing.h, std::numeric_limits<double>::infinity()});
    std::vector<double> coef;
    j.explained = without - Left(swing, &coef);
    SwingDifferences();
    std::vector<double> sizes;
    for (std::size_t i = 0; i < pairs_.size(); ++i) {
      if (!used_[i]) continue;
      const double* row = &rows_[i * width_];
      double r = y_[i] - coef[width_] * w_[i];
      for (std::size_t a = 0; a < width_; ++a) r -= coef[a] * row[a];
      sizes.push_back(std::fabs(r));
    }
    if (sizes.empty()) return j;
    std::nth_element(sizes.begin(), sizes.begin() + static_cast<long>(sizes.size() / 2), sizes.end());
    const double typical = sizes[sizes.size() / 2] / 0.6745;
    j.noise = typical * typical;
    return j;
  }

  // From here on the differences are weighed by the inverse of their noise's covariance, had from
  // what the fit of `swing` leaves: white noise of the blocks, whose differences are correlated
  // (-1/2 from one to the next), and a random wander of the offset, whose differences are not.
  // On white noise alone the fit then weighs as the samples themselves do, on a wander as the
  // differences; a difference left out (a step) parts the differences on either side.
  void Whiten(const Swing& swing) {
    std::vector<double> coef;
    Left(swing, &coef);
    SwingDifferences();
    double lag0 = 0, lag1 = 0, count0 = 0, count1 = 0, previous = 0;
    for (std::size_t i = 0; i < pairs_.size(); ++i) {
      if (!used_[i]) continue;
      const double* row = &rows_[i * width_];
      double r = y_[i] - coef[width_] * w_[i];
      for (std::size_t a = 0; a < width_; ++a) r -= coef[a] * row[a];
      lag0 += r * r;
      count0 += 1;
      if (Follows(i)) {
        lag1 += r * previous;
        count1 += 1;
      }
      previous = r;
    }
    if (!(count0 > 0 && count1 > 0)) return;
    lag0 /= count0;
    lag1 /= count1;
    // lag0 = 2 v + 2/3 q and lag1 = -v + q / 6, v the blocks' white noise, q the wander's a block.
    const double q = std::max(0.0, lag0 + 2 * lag1);
    const double v = std::max(1e-6 * lag0, lag0 / 6 - 2 * lag1 / 3);
    const double diagonal = 2 * v + 2.0 / 3.0 * q, off = -v + q / 6;
    if (!(diagonal > 0)) return;
    // The covariance's Cholesky factor, run by run of neighbouring differences used.
    pivot_.assign(pairs_.size(), 0.0);
    below_.assign(pairs_.size(), 0.0);
    for (std::size_t i = 0; i < pairs_.size(); ++i) {
      if (!used_[i]) continue;
      if (Follows(i)) {
        below_[i] = off / pivot_[i - 1];
        pivot_[i] = std::sqrt(std::max(1e-12 * diagonal, diagonal - below_[i] * below_[i]));
      } else {
        pivot_[i] = std::sqrt(diagonal);
      }
    }
    for (std::size_t a = 0; a < width_; ++a) {
      double before = 0;
      for (std::size_t i = 0; i < pairs_.size(); ++i) {
        if (!used_[i]) continue;
        double& value = rows_[i * width_ + a];
        value = (value - (Follows(i) ? below_[i] * before : 0.0)) / pivot_[i];
        before = value;
      }
    }
    double before = 0;
    for (std::size_t i = 0; i < pairs_.size(); ++i) {
      if (!used_[i]) continue;
      y_[i] = (y_[i] - (Follows(i) ? below_[i] * before : 0.0)) / pivot_[i];
      before = y_[i];
    }
    // For a weighed column that ends with value 1 at difference i: what it carries on to the
    // differences after i, as long as they follow each other, with every row, with itself and
    // with the differences (`width_` + 2 sums a difference), from the last difference back.
    const std::size_t stride = width_ + 2;
    tail_.assign(pairs_.size() * stride, 0.0);
    for (std::size_t i = pairs_.size(); i-- > 0;) {
      if (!(i + 1 < pairs_.size() && Follows(i + 1))) continue;
      const double carried = -below_[i + 1] / pivot_[i + 1];
      const double* next = &tail_[(i + 1) * stride];
      const double* row = &rows_[(i + 1) * width_];
      double* sums = &tail_[i * stride];
      for (std::size_t a = 0; a < width_; ++a) sums[a] = carried * (row[a] + next[a]);
      sums[width_] = carried * carried * (1.0 + next[width_]);
      sums[width_ + 1] = carried * (y_[i + 1] + next[width_ + 1]);
    }
    whitened_ = true;
    Products();
  }

  // The swing that leaves least, from `swing`, within the limits of the search, to `tolerance`
  // (of the frequency's logarithm, the damping, and the start in periods).
  Swing Refine(const Swing& swing, double low, double high, double tolerance) {
    const double latest = 0.5 * static_cast<double>(r_.Size()) * r_.Interval();
    auto cost = [&](const std::array<double, 3>& p) {
      const double hz = std::exp(p[0]);
      if (hz < low || hz > high || p[1] < 0.01 || p[1] > 0.99 || p[2] < 0 || p[2] > latest) return squares_;
      return Left({hz, p[1], p[2]});
    };
    const double period = 1.0 / swing.hz;
    const std::array<double, 3> best = Minimise<3>(cost, {std::log(swing.hz), swing.h, swing.start},
                                                   {0.01, 0.02, 0.01 * period}, {tolerance, tolerance, tolerance * period});
    return {std::exp(best[0]), best[1], best[2]};
  }

 private:
  // Whether difference i is used and follows the one before it, used too.
  bool Follows(std::size_t i) const {
    return i > 0 && used_[i] && used_[i - 1] && pairs_[i] == pairs_[i - 1] + 1;
  }

  // The differences of the swing's last column (weighed, once whitened) into `w_`, every one.
  void SwingDifferences() {
    const std::vector<double>& u = joint_.Column();
    w_.assign(pairs_.size(), 0.0);
    double before = 0;
    for (std::size_t i = 0; i < pairs_.size(); ++i) {
      if (!used_[i]) continue;
      const std::size_t k = pairs_[i];
      double d = u[k] - u[k - 1];
      if (whitened_) d = (d - (Follows(i) ? below_[i] * before : 0.0)) / pivot_[i];
      w_[i] = d;
      before = d;
    }
  }

  const Resolution& r_;
  JointFit joint_;
  std::vector<std::size_t> pairs_;
  std::vector<double> w_, pivot_, below_, tail_;
  bool whitened_ = false;
  std::vector<char> used_;
  std::size_t width_ = 0;
  std::vector<double> rows_, y_, gram_, rhs_;
  double squares_ = 0;
};

// The fits made again on a trace with a step of the offset taken off, at most: two steps, each
// estimated twice.
constexpr std::size_t kStepRounds = 4;
// Blocks on either side of a step whose means give its size.
constexpr std::size_t kStepSide = 8;
// A step stands this many times the noise of what the fit leaves.
constexpr double kStepStandsOut = 12.0;

// The step of the level of `left` (over the counted blocks) that stands out most: the mean of
// `kStepSide` blocks after it less that of as many before it, at least `kStepStandsOut` times the
// noise (had from the median difference of neighbouring blocks), and sharp: across the three
// blocks around it the level changes by most of the step, as a ramp or a slow bend does not.
bool FindStep(const std::vector<double>& left, const std::vector<double>& mask, std::size_t& at, double& size) {
  const std::size_t n = left.size();
  if (n < 4 * kStepSide) return false;
  std::vector<double> differences;
  for (std::size_t k = 1; k < n; ++k) {
    if (mask[k] > 0 && mask[k - 1] > 0) differences.push_back(std::fabs(left[k] - left[k - 1]));
  }
  if (differences.size() < 16) return false;
  std::nth_element(differences.begin(), differences.begin() + static_cast<long>(differences.size() / 2),
                   differences.end());
  const double noise = differences[differences.size() / 2] / 0.6745 / std::sqrt(2.0);
  if (!(noise > 0)) return false;
  // Running sums over the counted blocks.
  std::vector<double> sum(n + 1, 0.0), count(n + 1, 0.0);
  for (std::size_t k = 0; k < n; ++k) {
    sum[k + 1] = sum[k] + left[k] * mask[k];
    count[k + 1] = count[k] + mask[k];
  }
  double best = 0;
  for (std::size_t k = kStepSide; k + kStepSide <= n; ++k) {
    const double before = count[k] - count[k - kStepSide], after = count[k + kStepSide] - count[k];
    if (before < kStepSide || after < kStepSide) continue;
    const double change = (sum[k + kStepSide] - sum[k]) / after - (sum[k] - sum[k - kStepSide]) / before;
    if (std::fabs(change) > std::fabs(best)) {
      best = change;
      at = k;
    }
  }
  if (!(std::fabs(best) >= kStepStandsOut * noise)) return false;
  if (at < 2 || at + 1 >= n) return false;
  if (!(std::fabs(left[at + 1] - left[at - 2]) >= 0.7 * std::fabs(best))) return false;
  // Its size: the step of a line with a step at `at` fitted to the blocks on either side, so
  // that a slope of what the fit leaves there does not enter it.
  double gram[3][3] = {}, rhs[3] = {}, added[3] = {}, coef[3] = {};
  for (std::size_t k = at - kStepSide; k < at + kStepSide; ++k) {
    const double row[3] = {1.0, static_cast<double>(k) - static_cast<double>(at) + 0.5, k >= at ? 1.0 : 0.0};
    for (int a = 0; a < 3; ++a) {
      rhs[a] += row[a] * left[k] * mask[k];
      for (int b = 0; b < 3; ++b) gram[a][b] += row[a] * row[b] * mask[k];
    }
  }
  SolveColumns(3, gram, rhs, added, coef);
  size = coef[2];
  return size != 0;
}

// The energy of what `r`'s baseline leaves that the columns explain together.
double ExplainedBy(const Resolution& r, std::vector<std::vector<double>> columns) {
  const std::size_t n = r.Size();
  std::vector<std::vector<double>> made;
  double sum = 0;
  for (std::vector<double>& c : columns) {
    for (std::size_t k = 0; k < n; ++k) c[k] *= r.Mask()[k];
    const double before = std::sqrt(Dot(c.data(), c.data(), 0, n));
    r.ProjectOut(c);
    for (const std::vector<double>& q : made) {
      const double along = Dot(q.data(), c.data(), 0, n);
      for (std::size_t k = 0; k < n; ++k) c[k] -= along * q[k];
    }
    const double norm = std::sqrt(Dot(c.data(), c.data(), 0, n));
    if (!(norm > 1e-6 * before)) continue;
    for (double& v : c) v /= norm;
    const double along = Dot(c.data(), r.Rest().data(), 0, n);
    sum += along * along;
    made.push_back(std::move(c));
  }
  return sum;
}

// The time constant of an offset that settles, e^(-t / tau) from the first sample on whatever
// came before it, that explains the most of what the baseline at a resolution leaves, fitted
// together with the swing the line's fit found (when given: what that explains is no background):
// the best of a grid from three blocks to twice the trace, refined by the top of a parabola
// through it and its neighbours; 0 where none explains anything.
double SettlingTime(const Resolution& r, const Swing* swing) {
  const std::size_t n = r.Size();
  std::vector<std::vector<double>> known;
  if (swing && swing->hz > 0) {
    JointFit joint(r);
    joint.MakeColumn(*swing);
    known.push_back(joint.Column());
  }
  const double knownAlone = known.empty() ? 0.0 : ExplainedBy(r, known);
  const double length = static_cast<double>(n) * r.Interval();
  constexpr double kTauStep = 1.25;
  std::vector<double> times, energy;
  std::vector<double> column(n);
  for (double tau = 3.0 * r.Interval(); tau <= 2.0 * length; tau *= kTauStep) {
    for (std::size_t k = 0; k < n; ++k) column[k] = std::exp(-(r.Origin() + static_cast<double>(k) * r.Interval()) / tau);
    std::vector<std::vector<double>> columns(known);
    columns.push_back(column);
    times.push_back(tau);
    energy.push_back(ExplainedBy(r, std::move(columns)) - knownAlone);
  }
  if (energy.empty()) return 0;
  const std::size_t best = static_cast<std::size_t>(std::max_element(energy.begin(), energy.end()) - energy.begin());
  if (!(energy[best] > 0)) return 0;
  if (best == 0 || best + 1 == energy.size()) return times[best];
  const double curvature = energy[best - 1] - 2 * energy[best] + energy[best + 1];
  if (!(curvature < 0)) return times[best];
  return times[best] * std::pow(kTauStep, 0.5 * (energy[best - 1] - energy[best + 1]) / curvature);
}

// The most that two steady oscillations of frequencies from `lowHz` to `highHz` (a grid `stepHz`
// apart) explain together of what the baseline at a resolution leaves.
double TwoTones(const Resolution& r, double lowHz, double highHz, double stepHz) {
  const std::size_t n = r.Size();
  std::vector<std::vector<double>> columns;
  for (double hz = lowHz; hz <= highHz + 1e-9; hz += stepHz) {
    std::vector<double> sine(n), cosine(n);
    Rotate(kTwoPi * hz * r.Origin(), kTwoPi * hz * r.Interval(), n, [&](std::size_t k, double s, double c) {
      sine[k] = s * r.Mask()[k];
      cosine[k] = c * r.Mask()[k];
    });
    r.ProjectOut(sine);
    r.ProjectOut(cosine);
    columns.push_back(std::move(sine));
    columns.push_back(std::move(cosine));
  }
  const std::size_t m = columns.size();
  std::vector<double> gram(m * m), rhs(m);
  for (std::size_t a = 0; a < m; ++a) {
    rhs[a] = Dot(columns[a].data(), r.Rest().data(), 0, n);
    for (std::size_t b = 0; b <= a; ++b) gram[a * m + b] = gram[b * m + a] = Dot(columns[a].data(), columns[b].data(), 0, n);
  }
  double most = 0;
  for (std::size_t i = 0; i < m; i += 2) {
    for (std::size_t j = i + 2; j < m; j += 2) {
      // The four columns' least squares by Cholesky; a column that adds nothing new left out.
      const std::size_t index[4] = {i, i + 1, j, j + 1};
      double lower[4][4] = {}, reduced[4] = {}, explained = 0;
      for (int a = 0; a < 4; ++a) {
        double d = gram[index[a] * m + index[a]];
        for (int c = 0; c < a; ++c) d -= lower[a][c] * lower[a][c];
        if (!(d > 1e-9 * gram[index[a] * m + index[a]])) continue;
        const double root = std::sqrt(d);
        lower[a][a] = root;
        for (int b = a + 1; b < 4; ++b) {
          double t = gram[index[b] * m + index[a]];
          for (int c = 0; c < a; ++c) t -= lower[b][c] * lower[a][c];
          lower[b][a] = t / root;
        }
        double z = rhs[index[a]];
        for (int c = 0; c < a; ++c) z -= lower[a][c] * reduced[c];
        reduced[a] = z / root;
        explained += reduced[a] * reduced[a];
      }
      most = std::max(most, explained);
    }
  }
  return most;
}

// A step of the offset: from sample `at` on, the samples lie `size` counts off.
struct OffsetStep {
  std::size_t at = 0;
  double size = 0;
};

// How a swing found stands out: its largest excursion in parts of the samples' noise, and the
// energy it explains in parts of what the fit leaves beyond the noise where it lives.
struct Standing {
  double excursion = 0;
  double clean = 0;
};

// The fit of the samples less the steps of the offset found before. When `foundStep` is given,
// a step of the offset that the first search's fit leaves is reported there, and the fit ends.
// `settling`: an offset that settles fitted beside the baseline, its time constant sought once
// into `settlingTime` (negative: not yet sought) beside `lineSwing`, the swing the line's fit
// found, which a fit over the line reports there.
FreeResponse FitOnce(const std::vector<double>& samples, double interval, const std::vector<OffsetStep>& steps,
                     OffsetStep* foundStep, int degree, bool settling, double* settlingTime, double* undescribed,
                     Standing* strength, Swing* lineSwing, bool stepInRest = false) {
  FreeResponse fit;
  if (strength) *strength = Standing{};
  if (samples.size() < 16 || !(interval > 0) || !std::isfinite(interval)) return fit;
  // Samples held at the trace's extreme value (three or more of them) are clipped: they do not
  // count in the fit.
  double lowest = 0, highest = 0;
  bool any = false;
  for (double v : samples) {
    if (!std::isfinite(v)) continue;
    lowest = any ? std::min(lowest, v) : v;
    highest = any ? std::max(highest, v) : v;
    any = true;
  }
  const long atLowest = std::count(samples.begin(), samples.end(), lowest);
  const long atHighest = std::count(samples.begin(), samples.end(), highest);
  auto clipped = [&](double v) {
    return !std::isfinite(v) || (lowest < highest && ((v == lowest && atLowest >= 3) || (v == highest && atHighest >= 3)));
  };
  // Below 100 us the fit runs on the means of blocks of samples (100 us or just below): the
  // phones ring far below their rate. A block with a clipped sample does not count.
  const std::size_t block =
      std::max<std::size_t>(1, static_cast<std::size_t>(kFitInterval / interval + 1e-9));
  std::vector<double> x(samples.size() / block), mask(x.size(), 1.0), level(x.size());
  std::size_t nextStep = 0;
  double off = 0;
  for (std::size_t k = 0; k < x.size(); ++k) {
    double sum = 0, less = 0;
    for (std::size_t j = k * block; j < (k + 1) * block; ++j) {
      if (clipped(samples[j])) mask[k] = 0.0;
      while (nextStep < steps.size() && steps[nextStep].at <= j) off += steps[nextStep++].size;
      sum += std::isfinite(samples[j]) ? samples[j] : 0.0;
      less += off;
    }
    level[k] = sum / static_cast<double>(block);
    x[k] = (sum - less) / static_cast<double>(block);
  }
  const double dt = interval * static_cast<double>(block);
  const std::size_t n = x.size();
  if (n < 16) return fit;
  double mean = 0, counted = 0;
  for (std::size_t k = 0; k < n; ++k) {
    mean += level[k] * mask[k];
    counted += mask[k];
  }
  if (!(counted >= 16)) return fit;
  mean /= counted;
  fit.baseline = mean;

  std::vector<Resolution> levels;
  double tau = 0;  // the offset's settling time; 0: none fitted
  // The wider baseline's mains: the one of 50 and 60 Hz whose tones the samples hold more of (a
  // board hums at one), so that its columns leave room for the cubic's. Each half of the trace
  // is asked, and the one that holds less of them counts: the hum is steady, while a swing that
  // lies near a tone as the samples alias it (a fast phone at the longest intervals) shows in
  // one half only.
  double onlyMains = 0;
  if (degree != kBaselineDegree) {
    double most = -1;
    for (double mains : {50.0, 60.0}) {
      double halves[2] = {0, 0};
      for (int harmonic = 1; harmonic <= 3; ++harmonic) {
        const double hz = mains * harmonic;
        double re[2] = {0, 0}, im[2] = {0, 0};
        Rotate(kTwoPi * hz * 0.5 * static_cast<double>(block - 1) * interval, kTwoPi * hz * dt, n,
               [&](std::size_t k, double sine, double cosine) {
                 const int half = 2 * k < n ? 0 : 1;
                 re[half] += (x[k] - mean) * mask[k] * cosine;
                 im[half] += (x[k] - mean) * mask[k] * sine;
               });
        for (int half = 0; half < 2; ++half) halves[half] += re[half] * re[half] + im[half] * im[half];
      }
      const double power = std::min(halves[0], halves[1]);
      if (power > most) {
        most = power;
        onlyMains = mains;
      }
    }
  }
  auto make = [&] {
    // The mains hum: 50 and 60 Hz with their second and third harmonics at the middles of the
    // blocks, as the samples hold them: a tone above half the rate aliased to where it falls
    // (one that falls on another's, or on the Nyquist's sine, adds nothing and is left out).
    const double origin = 0.5 * static_cast<double>(block - 1) * interval;
    std::vector<std::vector<double>> hum;
    for (double mains : {50.0, 60.0}) {
      if (onlyMains > 0 && mains != onlyMains) continue;
      for (int harmonic = 1; harmonic <= 3; ++harmonic) {
        const double hz = mains * harmonic;
        std::vector<double> sine(n), cosine(n);
        Rotate(kTwoPi * hz * origin, kTwoPi * hz * dt, n, [&](std::size_t k, double s, double c) {
          sine[k] = s;
          cosine[k] = c;
        });
        hum.push_back(std::move(sine));
        hum.push_back(std::move(cosine));
      }
    }
    // Each step of the offset taken off: its first size had from the samples around it, with what
    // is left of it fitted together with the swing, as a column of the baseline: the part of each
    // block from the step on.
    for (const OffsetStep& step : steps) {
      std::vector<double> after(n, 0.0);
      for (std::size_t k = 0; k < n; ++k) {
        const std::size_t first = k * block, end = first + block;
        if (step.at <= first) {
          after[k] = 1.0;
        } else if (step.at < end) {
          after[k] = static_cast<double>(end - step.at) / static_cast<double>(block);
        }
      }
      hum.push_back(std::move(after));
    }
    // The wider baseline's offset settling.
    if (tau > 0) {
      std::vector<double> settles(n);
      for (std::size_t k = 0; k < n; ++k) settles[k] = std::exp(-(origin + static_cast<double>(k) * dt) / tau);
      hum.push_back(std::move(settles));
    }
    levels.emplace_back(x, mask, interval, block, std::move(hum), degree);
    while (levels.back().Size() / 2 >= kFewestSamples) levels.push_back(levels.back().Coarser());
  };
  if (counted == static_cast<double>(n) && steps.empty()) {
    // The columns of a trace with every block counted are those of any other of its length,
    // interval and baseline: made once for all threads (the others wait meanwhile) and held by
    // each thread that used them last, so they live while any may use them again; the line's and
    // the cubic's apart.
    struct Kept {
      std::size_t n = 0, block = 0;
      double interval = 0, mains = 0;
      std::vector<std::shared_ptr<const ColumnSet>> levels;
      bool For(std::size_t count, std::size_t size, double step, double only) const {
        return n == count && block == size && interval == step && mains == only;
      }
    };
    static std::mutex keptMutex;
    static std::weak_ptr<const Kept> sharedByBaseline[2];
    thread_local std::shared_ptr<const Kept> keptByBaseline[2];
    const int which = degree == kBaselineDegree ? 0 : 1;
    std::weak_ptr<const Kept>& shared = sharedByBaseline[which];
    std::shared_ptr<const Kept>& kept = keptByBaseline[which];
    if (!(kept && kept->For(n, block, interval, onlyMains))) {
      std::lock_guard<std::mutex> lock(keptMutex);
      std::shared_ptr<const Kept> found = shared.lock();
      if (!(found && found->For(n, block, interval, onlyMains))) {
        make();
        auto made = std::make_shared<Kept>(Kept{n, block, interval, onlyMains, {}});
        for (const Resolution& r : levels) made->levels.push_back(r.Shared());
        found = std::move(made);
        shared = found;
      }
      kept = std::move(found);
    }
    if (levels.empty()) {
      levels.emplace_back(x, mask, interval, block, kept->levels.front());
      while (levels.size() < kept->levels.size()) levels.push_back(levels.back().Coarser(kept->levels[levels.size()]));
    }
  } else {
    make();
  }
  if (settling) {
    // Sought once, over the cubic's columns; the fits made again with steps taken off keep it.
    if (*settlingTime < 0) *settlingTime = SettlingTime(levels.back(), lineSwing);
    tau = *settlingTime;
    if (tau > 0) {
      levels.clear();
      make();
    }
  }
  const Resolution& finest = levels.front();
  const double total = finest.RestEnergy();
  if (!(total > 0)) return fit;

  const double low = std::max(kLowestPhoneHz, 2.0 / (static_cast<double>(n) * dt));
  const double high = std::min(1000.0, 0.45 / dt);
  if (!(high > low)) return fit;

  // The swing's first guess of a start: where the samples, walked back from their largest
  // excursion from the median in the first half, come within a tenth of it of the median.
  auto walkBack = [&](const std::vector<double>& seen) {
    std::vector<double> values;
    for (std::size_t k = 0; k < n; ++k) {
      if (mask[k] > 0) values.push_back(seen[k]);
    }
    std::nth_element(values.begin(), values.begin() + static_cast<long>(values.size() / 2), values.end());
    const double median = values[values.size() / 2];
    std::size_t top = 0;
    for (std::size_t k = 0; k < n / 2; ++k) {
      if (mask[k] > 0 && std::fabs(seen[k] - median) > std::fabs(seen[top] - median)) top = k;
    }
    const double largest = std::fabs(seen[top] - median);
    std::size_t at = top;
    while (at > 0 && (mask[at - 1] == 0 || std::fabs(seen[at - 1] - median) > 0.1 * largest)) --at;
    return at;
  };
  const std::size_t guess = walkBack(x);

  // The swing sought over no drift, and over the drift that explains the most alone: a heavily
  // damped slow swing can pass for much of a drift, and a large drift for a slow swing. Each
  // search then fits the swing and the drift together; the one that explains more is kept.
  // The starts tried: that guess, the first sample, and the block before the steepest step between
  // neighbouring blocks in the first half,
  // at the resolution where that step stands farthest above the typical one (their median): a
  // phone released from rest moves fastest as it starts, an offset that settles or wanders slowly,
  // and the walk back does not find a swing that starts while the offset is still far from its
  // median.
  std::vector<double> starts{static_cast<double>(guess) * dt, 0.0};
  double steepest = 0, onset = 0, apart = 0;
  for (const Resolution& r : levels) {
    const std::vector<double>& rest = r.Rest();
    const std::vector<double>& counts = r.Mask();
    std::vector<double> steps;
    double step = 0;
    std::size_t at = 0;
    for (std::size_t k = 1; k < r.Size() / 2; ++k) {
      if (counts[k] == 0 || counts[k - 1] == 0) continue;
      const double v = std::fabs(rest[k] - rest[k - 1]);
      steps.push_back(v);
      if (v > step) {
        step = v;
        at = k;
      }
    }
    if (steps.size() < 8) continue;
    std::nth_element(steps.begin(), steps.begin() + static_cast<long>(steps.size() / 2), steps.end());
    const double typical = steps[steps.size() / 2];
    if (typical > 0 && step > steepest * typical) {
      steepest = step / typical;
      onset = static_cast<double>(at - 1) * r.Interval();
      apart = 2 * r.Interval();
    }
  }
  // Tried when it lies more than two of its blocks from the other two.
  if (std::fabs(onset - starts[0]) > apart && onset > apart) starts.push_back(onset);
  // Over the wider baseline, also the guess made on what the baseline leaves of the samples: a
  // slow background that the line leaves is then no longer the largest excursion.
  if (degree != kBaselineDegree) {
    const double again = static_cast<double>(walkBack(finest.Rest())) * dt;
    bool apartFromAll = again > apart;
    for (double start : starts) apartFromAll = apartFromAll && std::fabs(again - start) > apart;
    if (apartFromAll) starts.push_back(again);
  }
  const double steadyDrift = SteadyDrift(levels.back());
  auto seek = [&](SwingSearch& search, Swing& swing, double& driftHz, const std::vector<double>& from) {
    double most = -1;
    std::array<Swing, 2> candidates;
    const std::array<bool, 2> gridded = search.Grid(steadyDrift, from, candidates);
    for (int i = 0; i < 2; ++i) {
      Swing candidate = candidates[i];
      double drift = i == 0 ? 0.0 : steadyDrift;
      if (!gridded[i]) continue;
      search.Finish(candidate, drift);
      const double explained = search.Fit(0, candidate, drift).Total();
      if (explained > most) {
        most = explained;
        swing = candidate;
        driftHz = drift;
      }
    }
    return most > 0;
  };
  const double parameters = static_cast<double>(finest.ColumnCount()) + 7.0;
  // Whether a swing stands out: the energy it explains is well above the noise (`kStandsOut`
  // times the variance of what the whole fit leaves), and well above what the fit leaves beyond
  // the noise (`kAboveRest` times): a slow background that no part of the fit describes (a step
  // of the offset, an offset settling, a wander, a second drift) leaves much of itself behind
  // when a swing takes up a part of it, a phone's swing next to nothing. The noise is had from
  // the differences of neighbouring samples of what the fit leaves, their median, which a slow
  // background hardly moves.
  double clean = 0, blockNoise = 0;
  bool locally = false;
  auto standsOut = [&](SwingSearch& search, const Swing& swing, double driftHz) {
    double coef[3];
    const Explained explained = search.Fit(0, swing, driftHz, coef);
    if (!(explained.swing > 0)) return false;
    const double variance =
        std::max(0.0, total - explained.Total()) / std::max(1.0, finest.Counted() - parameters);
    if (!(explained.swing >= kStandsOut * variance)) return false;
    const JointFit& joint = search.FitAt(0);
    const double* wave = search.LastDrift(0).wave.data();
    std::vector<double> left(joint.Column());
    finest.ProjectOut(left);
    double energy = 0;
    for (std::size_t k = 0; k < n; ++k) {
      double r = finest.Rest()[k] - coef[2] * left[k];
      if (driftHz > 0) r -= coef[0] * wave[2 * k] + coef[1] * wave[2 * k + 1];
      left[k] = r * mask[k];
      energy += left[k] * left[k];
    }
    std::vector<double> steps;
    for (std::size_t k = 1; k < n; ++k) {
      if (mask[k] > 0 && mask[k - 1] > 0) steps.push_back(std::fabs(left[k] - left[k - 1]));
    }
    if (steps.empty()) return false;
    std::nth_element(steps.begin(), steps.begin() + static_cast<long>(steps.size() / 2), steps.end());
    // For normal noise of variance v the median of |difference| is 0.6745 sqrt(2 v).
    const double median = steps[steps.size() / 2] / 0.6745;
    const double noise = 0.5 * median * median;
    blockNoise = noise;
    // What the fit leaves beyond the noise where the swing lives: from a quarter period before its
    // start until its envelope has fallen to a tenth.
    const double lasts = std::max(1.0 / swing.hz, std::log(10.0) / (swing.h * kTwoPi * swing.hz));
    const std::size_t first = static_cast<std::size_t>(std::max(0.0, (swing.start - 0.25 / swing.hz) / dt));
    const std::size_t last = static_cast<std::size_t>(std::min(static_cast<double>(n), std::ceil((swing.start + lasts) / dt)));
    double inside = 0, counted = 0;
    for (std::size_t k = first; k < last; ++k) {
      inside += left[k] * left[k];
      counted += mask[k];
    }
    const double beyond = std::max(0.0, inside - counted * noise);
    clean = beyond > 0 ? explained.swing / beyond : 1e300;
    // Over the whole trace, or only where the swing lives; the latter to be confirmed on the
    // differences (`locally`).
    const double everywhere = std::max(0.0, energy - std::max(0.0, finest.Counted() - parameters) * noise);
    locally = !(explained.swing >= kAboveRest * everywhere);
    return explained.swing >= kAboveRest * beyond;
  };

  // A swing dies away within the trace: a steady oscillation is drift, not a phone.
  auto diesAway = [&](const Swing& swing) {
    const double left = static_cast<double>(n) * dt - swing.start;
    return std::exp(-swing.h * kTwoPi * swing.hz * left) <= kDiedAway;
  };

  // A swing turns back through its baseline within the trace: half a period of its damped
  // oscillation after its start.
  auto turnsBack = [&](const Swing& swing) {
    const double damped = swing.hz * std::sqrt(std::max(0.0, 1.0 - swing.h * swing.h));
    return 0.5 < damped * (static_cast<double>(n) * dt - swing.start);
  };

  // The largest excursion of a fitted swing within the trace, in parts of the samples' own noise
  // (that of the blocks, as the last judgement of a swing standing out had it, times the block's
  // length).
  auto excursion = [&](SwingSearch& s, const Swing& sw, double drift) {
    double coef[3];
    s.Fit(0, sw, drift, coef);
    const std::vector<double>& u = s.FitAt(0).Column();
    double out = 0;
    for (std::size_t k = 0; k < n; ++k) out = std::max(out, std::fabs(coef[2] * u[k]));
    const double sigma = std::sqrt(blockNoise * static_cast<double>(block));
    return sigma > 0 ? out / sigma : 0.0;
  };

  Swing swing;
  double driftHz = 0;
  SwingSearch search(levels, low, high);
  const bool found = seek(search, swing, driftHz, starts);
  if (lineSwing && degree == kBaselineDegree) *lineSwing = found ? swing : Swing{};
  // What the fit leaves of the samples: the baseline's rest less the swing found and its drift.
  std::vector<double> left;
  if (undescribed || foundStep) {
    left = finest.Rest();
    if (found) {
      double coef[3];
      search.Fit(0, swing, driftHz, coef);
      std::vector<double> column(search.FitAt(0).Column());
      finest.ProjectOut(column);
      const double* wave = search.LastDrift(0).wave.data();
      for (std::size_t k = 0; k < n; ++k) {
        left[k] -= coef[2] * column[k];
        if (driftHz > 0) left[k] -= coef[0] * wave[2 * k] + coef[1] * wave[2 * k + 1];
      }
    }
  }
  // How much of a slow background the baseline leaves undescribed: what the fit of the swing found
  // leaves beyond the noise over the whole trace, in parts of the noise's own energy there.
  if (undescribed) {
    double energy = 0;
    std::vector<double> differences;
    for (std::size_t k = 0; k < n; ++k) {
      energy += left[k] * left[k] * mask[k];
      if (k > 0 && mask[k] > 0 && mask[k - 1] > 0) differences.push_back(std::fabs(left[k] - left[k - 1]));
    }
    *undescribed = 0;
    if (!differences.empty()) {
      std::nth_element(differences.begin(), differences.begin() + static_cast<long>(differences.size() / 2),
                       differences.end());
      // For normal noise of variance v the median of |difference| is 0.6745 sqrt(2 v).
      const double median = differences[differences.size() / 2] / 0.6745;
      const double noise = 0.5 * median * median * finest.Counted();
      // In parts of the least that is taken for a background: `kUndescribed`, or three standard
      // deviations of what white noise alone leaves beyond its estimate by chance on a short trace.
      const double least = std::max(kUndescribed, 3.0 * std::sqrt(2.0 / finest.Counted()));
      if (noise > 0) *undescribed = (energy - noise) / noise / least;
    }
  }
  // A step of the offset that the fit leaves: the level of what it leaves changes at once by far
  // more than its noise, and stays changed. Such a step is no part of a phone's swing, which
  // starts from its baseline; the fit is made again on the samples less the step.
  // The step of `left` reported as the sample where it lies: the largest difference of
  // neighbouring samples in the step's sense around the block where it shows.
  auto reportStep = [&](std::size_t at, double size) {
    std::size_t sample = at * block;
    if (block > 1) {
      double largest = -1;
      const std::size_t from = (at > 0 ? at - 1 : 0) * block + 1;
      const std::size_t to = std::min(samples.size(), (at + 1) * block);
      for (std::size_t j = from; j < to; ++j) {
        if (clipped(samples[j]) || clipped(samples[j - 1])) continue;
        const double jump = (samples[j] - samples[j - 1]) * (size > 0 ? 1.0 : -1.0);
        if (jump > largest) {
          largest = jump;
          sample = j;
        }
      }
    }
    foundStep->at = sample;
    foundStep->size = size;
  };
  if (foundStep) {
    std::size_t at = 0;
    double size = 0;
    if (FindStep(left, mask, at, size) || (stepInRest && FindStep(finest.Rest(), mask, at, size))) {
      reportStep(at, size);
      return fit;
    }
  }
  // A phone in the range: one that stands out and dies away, not on a limit of the search.
  // The swing refined on the differences of neighbouring blocks, at first over all of them, then
  // over those that its fit leaves no step in. The swing must lie on no limit of the search as
  // found or as refined: on the samples themselves a slow background bends the damping towards
  // itself, up to the limit.
  auto onNoLimit = [&](const Swing& s) { return s.hz < high / 1.01 && s.h > 0.011 && s.h < 0.985; };
  // Whether a swing found is a phone in the range: it stands out and dies away, and lies on no
  // limit; refined when it does.
  auto isPhone = [&](Swing& s, double drift) {
    if (!(standsOut(search, s, drift) && diesAway(s))) return false;
    const bool local = locally;
    const bool searched = onNoLimit(s);
    const double hz0 = s.hz;
    const std::size_t level = search.LevelFor(s.hz, kSamplesPerPeriod);
    const double top = std::min(high, 0.45 / levels[level].Interval());
    DifferencedFit differenced(levels[level], drift);
    s = differenced.Refine(s, low, top, 1e-3);
    differenced.LeaveOutSteps(s);
    differenced.Whiten(s);
    s = differenced.Refine(s, low, top, 1e-4);
    // A swing that stands out only where it lives stands out of the differences as well: there
    // a random wander of the offset is noise like any other, which a swing fitted to one of its
    // bumps explains next to nothing of.
    const DifferencedFit::Judgement judged = differenced.Judge(s);
    if (local && !(judged.explained >= kStandsOutOfDifferences * judged.noise)) return false;
    // The swing refined is the one found, not another the differences prefer.
    if (!searched && !(std::fabs(std::log(s.hz / hz0)) < kSameRefined)) return false;
    // Refined onto the damping's limit, far from where it was found: a slow background that the
    // swing took up, not a phone.
    if (s.h >= 0.985 && !(searched && std::fabs(std::log(s.hz / hz0)) < kSameSwing)) return false;
    // Refined onto the frequency's upper limit: the swing is faster than the range, or its
    // frequency is not told by the samples; the limit is no measurement of it.
    if (!(s.hz < top / 1.01)) return false;
    return searched || onNoLimit(s);
  };
  // What the swing found in the range explains with its drift.
  const double inRange = found ? search.Fit(0, swing, driftHz).Total() : 0.0;
  bool phone = found && isPhone(swing, driftHz);
  const double clean0 = clean;
  // The swing slower than the range, sought from half a period in the trace up to the range's
  // lower end, once and only when asked for.
  const double slowest = 0.5 / (static_cast<double>(n) * dt);
  std::unique_ptr<SwingSearch> slow;
  Swing below;
  double belowDrift = 0;
  bool slowFound = false;
  auto seekSlow = [&] {
    if (!slow && slowest < low) {
      slow = std::make_unique<SwingSearch>(levels, slowest, low);
      slowFound = seek(*slow, below, belowDrift, starts);
    }
    return slowFound;
  };

  // Whether the slower swing is a phone: it stands out, dies away and lies on no limit of its
  // search, and two steady oscillations do not describe the trace as well. A slow background, an
  // offset settling or a drift, can pass for a part of a slow swing, never for a swing that turns
  // back through its baseline within the trace and explains alone `kBelowShare` of what the
  // baseline's polynomial and the hum leave.
  auto slowPhone = [&] {
    if (!(standsOut(*slow, below, belowDrift) && below.hz > slowest * 1.01 && below.h > 0.011 && below.h < 0.985 &&
          turnsBack(below))) {
      return false;
    }
    const double alone = slow->Fit(0, below, 0.0).swing;
    if (!(alone >= kBelowShare * total)) return false;
    const Resolution& coarsest = levels.back();
    const double scale = coarsest.Interval() / finest.Interval();
    // Nor is it a second steady oscillation beside the drift: with its drift it leaves at most
    // `kNotTwoTones` of what the two steady oscillations up to the range's frequency that describe
    // the trace best leave.
    const double tones = TwoTones(coarsest, 0.5 * slowest, low, kDriftStepHz) * scale;
    const double withDrift = slow->Fit(0, below, belowDrift).Total();
    if (!(total - withDrift <= kNotTwoTones * (total - tones))) return false;
    if (diesAway(below)) return true;
    // One that has not died away by the trace's end is no drift when a steady oscillation of any
    // frequency up to the range's leaves at least twice what it leaves: its start and its
    // damping are its own.
    double steady = 0;
    Drift tone;
    for (double hz = 0.5 * slowest; hz <= low; hz += 0.02) {
      MakeDrift(coarsest, hz, tone);
      steady = std::max(steady, DriftAlone(tone) * scale);
    }
    return total - alone <= kNotSteady * (total - steady);
  };

  // A swing in the range that is but a part of a slower one: fitted together with the slower
  // swing found below the range (and the drift), it adds less than `kPartOfSlower` of what it
  // explains alone, and less than the slower one adds to it. A phone slower than the range leaves a
  // faster swing a part of its own to take up; a phone in the range is not described by a
  // slower swing, whatever slow background it lies on. A part of a slower swing is no phone,
  // whether or not the slower one is (a heavily damped slow phone that never swings back, a slow
  // background); a swing that leaves next to nothing where it lives (`kNothingLeft`) and lies on no limit as
  // refined leaves no slower one to seek.
  if (phone && swing.hz > low * 1.01 && (clean0 < kNothingLeft || !onNoLimit(swing)) && seekSlow() &&
      below.hz < low / 1.01) {
    std::vector<std::vector<double>> columns;
    search.Fit(0, swing, driftHz);
    if (driftHz > 0) {
      const std::vector<double>& wave = search.LastDrift(0).wave;
      std::vector<double> sine(n), cosine(n);
      for (std::size_t k = 0; k < n; ++k) {
        sine[k] = wave[2 * k];
        cosine[k] = wave[2 * k + 1];
      }
      columns.push_back(std::move(sine));
      columns.push_back(std::move(cosine));
    }
    std::vector<double> fast(search.FitAt(0).Column());
    finest.ProjectOut(fast);
    slow->Fit(0, below, belowDrift);
    std::vector<double> slower(slow->FitAt(0).Column());
    finest.ProjectOut(slower);
    const std::vector<double>& rest = finest.Rest();
    // The energy `last` adds to `before`, each made orthogonal to those before it.
    auto adds = [&](std::vector<std::vector<double>> before, std::vector<double> last) {
      std::vector<std::vector<double>> made;
      before.push_back(std::move(last));
      double added = 0;
      for (std::vector<double>& v : before) {
        for (const std::vector<double>& q : made) {
          const double along = Dot(q.data(), v.data(), 0, n);
          for (std::size_t k = 0; k < n; ++k) v[k] -= along * q[k];
        }
        const double norm = std::sqrt(Dot(v.data(), v.data(), 0, n));
        added = 0;
        if (!(norm > 0)) continue;
        for (double& value : v) value /= norm;
        const double along = Dot(v.data(), rest.data(), 0, n);
        added = along * along;
        made.push_back(std::move(v));
      }
      return added;
    };
    const double alone = adds(columns, fast);
    std::vector<std::vector<double>> withSlower(columns);
    withSlower.push_back(slower);
    const double beyondSlower = adds(withSlower, fast);
    std::vector<std::vector<double>> withFast(columns);
    withFast.push_back(fast);
    const double slowerBeyond = adds(withFast, slower);
    if (beyondSlower < kPartOfSlower * alone && beyondSlower < slowerBeyond) phone = false;
  }

  if (!(phone && swing.hz > low * 1.01)) {
    // Else a phone that swings slower than the range.
    if (!seekSlow()) return fit;
    // The slower swing is the phone when it explains more than the swing found in the range: a
    // slow background that a slower swing takes up does not hide a phone in the range.
    const bool slower = slowPhone();
    // A swing slower than the range that is no phone may have taken up a part of a step of the
    // offset: the step is sought in what it leaves too.
    if (foundStep && !slower && slowFound) {
      double coef[3];
      slow->Fit(0, below, belowDrift, coef);
      std::vector<double> column(slow->FitAt(0).Column());
      finest.ProjectOut(column);
      const double* wave = slow->LastDrift(0).wave.data();
      std::vector<double> rest(finest.Rest());
      for (std::size_t k = 0; k < n; ++k) {
        rest[k] -= coef[2] * column[k];
        if (belowDrift > 0) rest[k] -= coef[0] * wave[2 * k] + coef[1] * wave[2 * k + 1];
      }
      std::size_t at = 0;
      double size = 0;
      if (FindStep(rest, mask, at, size)) {
        reportStep(at, size);
        return fit;
      }
    }
    // One found at the range's lower end from below only, where the range's own search found no
    // phone, swings below that end as far as the trace tells.
    if (slower && (below.hz < low / 1.01 || !phone) && slow->Fit(0, below, belowDrift).Total() > inRange) {
      fit.below = low;
      return fit;
    }
    // A phone found at the range's lower end from above and from below swings there: it belongs
    // to the range, not below it.
    if (!(slower && phone)) return fit;
  }
  fit.frequency = swing.hz;
  fit.damping = swing.h;
  fit.start = swing.start;
  if (strength) {
    standsOut(search, swing, driftHz);
    strength->excursion = excursion(search, swing, driftHz);
    strength->clean = clean;
  }

  // The baseline is the mean of the counted samples less the fitted swing.
  double coef[3];
  search.Fit(0, swing, driftHz, coef);
  const JointFit& joint = search.FitAt(0);
  const std::vector<double>& u = joint.Column();
  double response = 0;
  for (std::size_t k = joint.From(); k < joint.To(); ++k) response += coef[2] * u[k];
  fit.baseline = mean - response / counted;
  return fit;
}

// The fit with a baseline of the given degree, steps of the offset taken off one after the other;
// `undescribed` as the last fit made leaves it.
FreeResponse FitWith(const std::vector<double>& samples, double interval, int degree, bool settling,
                     double& undescribed, Standing& strength, Swing& lineSwing) {
  std::vector<OffsetStep> steps;
  std::size_t rounds = 0;
  bool soughtInRest = false;
  double settlingTime = -1;  // not yet sought
  for (;;) {
    OffsetStep step;
    FreeResponse fit =
        FitOnce(samples, interval, steps, rounds < kStepRounds ? &step : nullptr, degree, settling, &settlingTime,
                &undescribed, &strength, &lineSwing);
    // A trace where no phone in the range was found (none at all, or one slower than the range)
    // may hold a step that the swings tried took up: then the step is sought in the samples less
    // the baseline alone.
    if (step.size == 0 && !(fit.frequency > 0) && rounds < kStepRounds && !soughtInRest) {
      soughtInRest = true;
      fit = FitOnce(samples, interval, steps, &step, degree, settling, &settlingTime, &undescribed, &strength, &lineSwing,
                    true);
    }
    if (step.size == 0) return fit;
    // A step found again where one was taken off: what the first estimate of its size left.
    bool again = false;
    for (OffsetStep& known : steps) {
      if (known.at == step.at) {
        known.size += step.size;
        again = true;
      }
    }
    if (!again) steps.push_back(step);
    std::sort(steps.begin(), steps.end(), [](const OffsetStep& a, const OffsetStep& b) { return a.at < b.at; });
    ++rounds;
  }
}

}  // namespace

FreeResponse FitFreeResponse(const std::vector<double>& samples, double interval) {
  double undescribed = 0;
  Standing strength;
  Swing lineSwing;
  FreeResponse fit = FitWith(samples, interval, kBaselineDegree, false, undescribed, strength, lineSwing);
  // A swing that hardly stands out of the noise at its largest is no phone.
  if (fit.frequency > 0 && !(strength.excursion >= kFirstStandsOut)) fit.frequency = fit.damping = fit.start = 0;
  // A phone slower than the range is a slow signal that a wider baseline would take up in part;
  // a trace whose baseline leaves no slow background needs no wider one.
  if (fit.below > 0 || !(undescribed > 1.0)) return fit;
  FreeResponse wider = FitWith(samples, interval, kWiderDegree, false, undescribed, strength, lineSwing);
  // The wider baseline with an offset that settles beside the cubic: taken where it leaves at most
  // `kSettledShare` of what the cubic alone leaves undescribed, and does not lose the phone the
  // cubic found (a heavily damped swing from the first samples on passes for a part of a settling);
  // also where the cubic alone found nothing and the settled fit finds the phone the line's fit
  // found, at its frequency: a heavily damped swing over a step that the cubic took for a part of a
  // slower swing. Not where it finds a phone at another frequency than the cubic's whose swing
  // leaves `kBentByTheSettling` times more where it lives (the settling took a part of the phone).
  // A trace the cubic leaves without a slow background needs no settling beside it.
  if (undescribed > 1.0) {
    double settledUndescribed = 0;
    Standing settledStrength;
    const FreeResponse settled =
        FitWith(samples, interval, kWiderDegree, true, settledUndescribed, settledStrength, lineSwing);
    const bool lost = wider.frequency > 0 && !(settled.frequency > 0) && !(settled.below > 0);
    const bool kept = !(wider.frequency > 0) && !(wider.below > 0) && fit.frequency > 0 && settled.frequency > 0 &&
                      std::fabs(std::log(settled.frequency / fit.frequency)) < kSameSwing;
    const bool bent = wider.frequency > 0 && settled.frequency > 0 &&
                      !(std::fabs(std::log(settled.frequency / wider.frequency)) < kSameSwing) &&
                      settledStrength.clean * kBentByTheSettling < strength.clean;
    if (!lost && !bent && (kept || settledUndescribed < kSettledShare * undescribed)) {
      wider = settled;
      strength = settledStrength;
    }
  }
  if (wider.frequency > 0 && !(strength.excursion >= kWiderStandsOut)) {
    wider.frequency = wider.damping = wider.start = 0;
  }
  return wider;
}

}  // namespace GeophoneAnalysis
