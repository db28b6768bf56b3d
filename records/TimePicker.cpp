// Automatic first-break picking: a Kalman filter of the trace's background (offset and drift as a
// local trend, the mains as rotating oscillators, white noise), the break where the filter's
// standardized innovations stop being white noise, placed by Akaike's split of the trace less the
// background predicted on from just before it.
#include "records/TimePicker.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "dsp/DcRemover.h"
#include "records/FFT.h"
#include "records/ScalePicker.h"

namespace {

constexpr double kDcCoefficient = 0.999;
constexpr double kPi = 3.14159265358979323846;

// No pick on a trace shorter than this.
constexpr long kShortestTrace = 32;

// The mains: 50 or 60 Hz, its fundamental and third harmonic, its frequency refined within
// kMainsSpread of either on the quiet stretch before the first excursion where that holds
// kMainsPeriods of it (one at the edge of that search is none found). A refined frequency is kept
// while it puts the excursion no earlier, up to kMainsRounds times, until it moves by less than
// kMainsSettled of itself.
constexpr double kMainsHz[] = {50.0, 60.0};
constexpr double kMainsSpread = 0.06;
constexpr double kMainsPeriods = 2.0;
constexpr int kMainsRounds = 3;
constexpr double kMainsSettled = 1e-4;
// A fit of the mains takes the drift as a quadratic of its own over parts of kFitPeriods periods,
// and takes at most kLongestFit periods.
constexpr double kFitPeriods = 2.0;
constexpr double kLongestFit = 40.0;
// On a trace recorded through a mains notch, the notch's ringing of the mains, started with the
// recording: two tones at the mains's frequency over and times one of kRingingRatios (a notch's
// ringing lies within a fifth of the frequency it takes out), fading at one of kFadeRates per
// second, sought on a quiet stretch of kRingingPeriods periods or more. It is taken where,
// frozen where the excursion begins and run on over kRingingAhead periods, it leaves less than
// kRingingTakes of what the steady mains leaves there, and, frozen kRingingBack periods earlier
// (before an arrival it could take up), no more than kRingingEarlier times what the steady mains
// leaves.
constexpr double kRingingRatios[] = {1.04, 1.07, 1.10, 1.13, 1.16, 1.19};
constexpr double kFadeRates[] = {5.0, 10.0, 20.0, 40.0, 80.0};
constexpr double kRingingPeriods = 0.5;
constexpr double kRingingAhead = 0.5;
constexpr double kRingingTakes = 0.25;
constexpr double kRingingBack = 0.5;
constexpr double kRingingEarlier = 1.0;
// The mains is carried from the quiet end of the trace where that holds kCarryPeriods of it; the
// phase so carried is taken as kCarryMargin times as uncertain as the fit allows at best.
constexpr double kCarryPeriods = 4.0;
constexpr double kCarryMargin = 10.0;

// The background's size: the spread of the quietest of kBlocks parts of the trace. The trend
// starts within kPriorSpan times that size, with the slope and curvature of a drift that size
// no faster than kDriftHz, whose curvature changes by as much each sample (the trend's process
// noise); the oscillators' components wander by kToneWander times that size per square root of
// a second (a mains not quite steady, or not quite at the frequency found).
constexpr long kBlocks = 16;
constexpr double kPriorSpan = 10.0;
constexpr double kDriftHz = 3.0;
constexpr double kToneWander = 0.03;

// Detection: a CUSUM of the squared standardized innovations less kCusumDrift, alarmed at
// kCusumAlarm; the excursion begins where the CUSUM last was zero. None within the last
// kShortestSplit samples.
constexpr double kCusumDrift = 4.0;
constexpr double kCusumAlarm = 60.0;

// Placing the break: Akaike's split of the residual from kBefore seconds before the excursion to
// kAfter seconds after it begins (at least to the alarm, and over kShortestSplit samples).
constexpr double kBefore = 0.030;
constexpr double kAfter = 0.005;
constexpr long kShortestSplit = 8;
constexpr long kWeakStart = 3;
// Where samples lie kSlowSample or more apart, a break rises within a sample or two: the pick is
// moved back to the first of the samples before it that leave the background by more than
// kRiseNoise times its spread, on the break's side, where that background is known within
// kKnownBackground times the noise's variance.
constexpr double kSlowSample = 0.002;
constexpr double kRiseNoise = 3.0;
constexpr double kKnownBackground = 10.0;
// How quiet the samples before a break in the record's first samples must lie (in the noise's
// spread) for the break to be placed on the samples themselves.
constexpr double kRawQuiet = 4.0;
// Sampled below twice the mains (no tones in the background), a break near the record's start
// is also sought against a straight line fitted to the samples before it: at least kRawLine of
// them, their misfit to the line no more than white noise leaves but one time in a hundred (the
// normal quantile kRawLineZ), and only where the background's size lies within kRawDrift times
// the noise (a background drifting far beyond the noise bends within a few samples). The line's
// slope counts only where it exceeds kRawSlopeZ times its own spread; the prediction is taken as
// uncertain as the line's either way.
constexpr long kRawLine = 3;
constexpr double kRawLineZ = 2.326;
constexpr double kRawDrift = 30.0;
constexpr double kRawSlopeZ = 2.0;

// A finely sampled trace is also picked averaged over blocks of about 1 / kCoarseHz seconds; a
// break found there with nothing after it is judged over kCoarseSpan seconds. Through a notch,
// whose ringing the fine filter may leave in part, such a break is taken only where the trace
// leaves the fine filter's foresight by far more than that ringing does: its squared misses,
// each in units of its own spread, kNotchSurprise on average (ten times the noise).
constexpr double kCoarseHz = 2000.0;
constexpr double kCoarseSpan = 0.005;
constexpr double kNotchSurprise = 100.0;
// A trace sampled at kCoarseHz or slower is also picked averaged over blocks of about
// 1 / kSlowCoarseHz seconds (a weak arrival of a few tens of hertz under strong white noise
// stands out there where one sample ahead it does not); such a break is taken where the
// full-rate filter, frozen at it, foresees the next kSlowCoarseSpan seconds no better than the
// CUSUM's drift allows.
constexpr double kSlowCoarseHz = 500.0;
constexpr double kSlowCoarseSpan = 0.010;

constexpr int kTones = 4;       // the most oscillators
constexpr int kMaxStates = 3 + 2 * kTones;  // level, slope, curvature; the oscillators' two components
using Vector = std::array<double, kMaxStates>;
using Matrix = std::array<Vector, kMaxStates>;

// The background's state-space model.
struct Model {
  int tones = 0;                    // oscillators
  std::array<double, kTones> omega{};  // their radians per sample
  std::array<double, kTones> fade{1.0, 1.0, 1.0, 1.0};  // what each keeps of its size from one sample to the next
  double curvatureNoise = 0.0;      // variance per sample of the curvature's change
  double toneNoise = 0.0;           // variance per sample of each oscillator component's change
  double measurementNoise = 1.0;    // variance of the white noise
  double levelPrior = 1.0, slopePrior = 1.0, curvaturePrior = 1.0, tonePrior = 1.0;  // initial variances
  Vector toneStart{};               // the oscillators' components at the first sample
  int States() const { return 3 + 2 * tones; }
};

class BackgroundFilter {
 public:
  explicit BackgroundFilter(const Model& m) : m_(m), n_(m.States()) {
    for (int i = 0; i < kTones; ++i) {
      cos_[i] = m.fade[i] * std::cos(m.omega[i]);
      sin_[i] = m.fade[i] * std::sin(m.omega[i]);
    }
  }

  void Start(double first) {
    x_.fill(0.0);
    for (auto& row : p_) row.fill(0.0);
    for (int i = 3; i < n_; ++i) x_[i] = m_.toneStart[i];
    x_[0] = first - Observed(x_) + x_[0];
    p_[0][0] = m_.levelPrior;
    p_[1][1] = m_.slopePrior;
    p_[2][2] = m_.curvaturePrior;
    for (int i = 3; i < n_; ++i) p_[i][i] = m_.tonePrior;
  }

  // The state moved on one sample.
  void Advance(Vector& v) const {
    v[0] += v[1];
    v[1] += v[2];
    for (int t = 0; t < m_.tones; ++t) {
      const int a = 3 + 2 * t;
      const double c = v[a], s = v[a + 1];
      v[a] = cos_[t] * c - sin_[t] * s;
      v[a + 1] = sin_[t] * c + cos_[t] * s;
    }
  }

  double Observed(const Vector& v) const {
    double y = v[0];
    for (int t = 0; t < m_.tones; ++t) y += v[3 + 2 * t];
    return y;
  }

  // Predicts the next sample: its value and variance (the noise's included).
  void Predict(double& value, double& variance) {
    Advance(x_);
    // F P F': the rows combined as Advance combines a state's entries, then each row advanced.
    for (int j = 0; j < n_; ++j) {
      p_[0][j] += p_[1][j];
      p_[1][j] += p_[2][j];
    }
    for (int t = 0; t < m_.tones; ++t) {
      Vector& c = p_[3 + 2 * t];
      Vector& s = p_[4 + 2 * t];
      for (int j = 0; j < n_; ++j) {
        const double a = c[j], b = s[j];
        c[j] = cos_[t] * a - sin_[t] * b;
        s[j] = sin_[t] * a + cos_[t] * b;
      }
    }
    for (int i = 0; i < n_; ++i) Advance(p_[i]);
    p_[2][2] += m_.curvatureNoise;
    for (int i = 3; i < n_; ++i) p_[i][i] += m_.toneNoise;
    for (int i = 0; i < n_; ++i) {
      ph_[i] = p_[i][0];
      for (int t = 0; t < m_.tones; ++t) ph_[i] += p_[i][3 + 2 * t];
    }
    value = Observed(x_);
    variance = Observed(ph_) + m_.measurementNoise;
    s_ = variance;
  }

  // Takes in the sample after Predict.
  void Update(double innovation) {
    for (int i = 0; i < n_; ++i) x_[i] += ph_[i] / s_ * innovation;
    for (int i = 0; i < n_; ++i) {
      for (int j = i; j < n_; ++j) {
        const double v = p_[i][j] - ph_[i] * ph_[j] / s_;
        p_[i][j] = v;
        p_[j][i] = v;
      }
    }
  }

  const Vector& State() const { return x_; }

 private:
  Model m_;
  int n_;
  std::array<double, kTones> cos_{}, sin_{};
  Vector x_{}, ph_{};
  Matrix p_{};
  double s_ = 1.0;
};


// The peak of f over [lo, hi] sought in steps, then refined by a parabola through the best step
// and its neighbours.
template <typename F>
double Peak(F f, double lo, double hi, double step) {
  const int count = std::max(2, static_cast<int>(std::ceil((hi - lo) / step)));
  step = (hi - lo) / count;
  std::vector<double> values(static_cast<std::size_t>(count) + 1);
  for (int i = 0; i <= count; ++i) values[static_cast<std::size_t>(i)] = f(lo + step * i);
  const auto best = static_cast<int>(std::max_element(values.begin(), values.end()) - values.begin());
  if (best == 0 || best == count) return lo + step * best;
  const double a = values[static_cast<std::size_t>(best) - 1], b = values[static_cast<std::size_t>(best)],
               c = values[static_cast<std::size_t>(best) + 1];
  const double denominator = a - 2 * b + c;
  const double shift = denominator < 0 ? 0.5 * (a - c) / denominator : 0.0;
  return lo + step * (best + std::clamp(shift, -0.5, 0.5));
}

double Mean(const std::vector<double>& x) {
  double sum = 0.0;
  for (double v : x) sum += v;
  return sum / static_cast<double>(x.size());
}

// The filter that takes off a polynomial of degree `differences - 1` and steady tones at
// `omegas` radians per sample: its coefficients.
std::vector<double> Annihilator(int differences, const std::vector<double>& omegas) {
  std::vector<double> c{1.0};
  auto times = [&](const std::vector<double>& factor) {
    std::vector<double> product(c.size() + factor.size() - 1, 0.0);
    for (std::size_t i = 0; i < c.size(); ++i)
      for (std::size_t j = 0; j < factor.size(); ++j) product[i + j] += c[i] * factor[j];
    c = product;
  };
  for (int d = 0; d < differences; ++d) times({1.0, -1.0});
  for (double omega : omegas) times({1.0, -2.0 * std::cos(omega), 1.0});
  return c;
}

// The samples [from, to) through a filter (those it reaches back before `from` for left out).
std::vector<double> Through(const std::vector<double>& c, const std::vector<double>& x, long from, long to) {
  std::vector<double> y;
  const long order = static_cast<long>(c.size()) - 1;
  for (long k = std::max(from, order); k < to; ++k) {
    double v = 0.0;
    for (long i = 0; i <= order; ++i) v += c[static_cast<std::size_t>(i)] * x[static_cast<std::size_t>(k - i)];
    y.push_back(v);
  }
  return y;
}

// The spread of values that are mostly white noise: their median magnitude over that of a normal
// variable.
double RobustSpread(std::vector<double> y) {
  if (y.empty()) return 0.0;
  for (double& v : y) v = std::fabs(v);
  std::nth_element(y.begin(), y.begin() + static_cast<long>(y.size() / 2), y.end());
  return y[y.size() / 2] / 0.6745;
}

std::vector<double> Mains(double omega) {
  std::vector<double> tones{omega};
  if (3 * omega < kPi) tones.push_back(3 * omega);
  return tones;
}

// A tone: radians per sample, and what it keeps of its size from one sample to the next.
struct Tone {
  double omega = 0.0, fade = 1.0;
};

// How much of the stretch [0, to) tones explain beyond a quadratic of its own in each part of
// `part` samples (the drift): the least-squares fit's share of the sum of squares. The `fixed`
// tones are always in the fit, and others are tried with them, the fixed ones' columns worked
// out once.
class ToneFit {
 public:
  ToneFit(const std::vector<double>& x, long to, const std::vector<Tone>& fixed, long part) : fixed_(fixed.size()) {
    for (long from = 0; from < to;) {
      const long end = to - from < 2 * part ? to : from + part;
      parts_.push_back(MakePart(from, end - from));
      Part& p = parts_.back();
      // The fixed tones' columns, then the samples, each with the part's quadratic taken off.
      for (const Tone& tone : fixed) {
        std::vector<double> c, s;
        ToneColumns(p, tone, c, s);
        p.columns.push_back(std::move(c));
        p.columns.push_back(std::move(s));
      }
      p.columns.emplace_back(x.begin() + from, x.begin() + end);
      for (auto& column : p.columns) TakeOffQuadratic(p, column);
      const std::size_t n = p.columns.size();
      for (std::size_t a = 0; a < n; ++a)
        for (std::size_t b = a; b < n; ++b) AddProducts(fixedNormal_[a][b], p.columns[a], p.columns[b], p.count);
      from = end;
    }
  }

  // The share of the sum of squares the fixed tones and `extra` explain.
  double Explained(const std::vector<Tone>& extra = {}) const {
    const std::size_t fixedColumns = 2 * fixed_, extraColumns = 2 * extra.size();
    const std::size_t columns = fixedColumns + extraColumns;  // the tones' columns; then the samples
    Normal normal{};
    for (std::size_t a = 0; a <= fixedColumns; ++a) {
      for (std::size_t b = a; b <= fixedColumns; ++b) {
        normal[Index(a, fixedColumns, columns)][Index(b, fixedColumns, columns)] = fixedNormal_[a][b];
      }
    }
    for (const Part& p : parts_) {
      // The extra tones' columns as they are, and their products with the part's quadratic: the
      // fixed columns and the samples have that quadratic taken off already, so their products
      // with a column are those with the column less its quadratic; the extra columns' products
      // with one another are those less what the quadratic holds of both.
      std::vector<std::vector<double>> more;
      std::vector<std::array<double, 3>> onQuadratic;
      for (const Tone& tone : extra) {
        std::vector<double> c, s;
        ToneColumns(p, tone, c, s);
        more.push_back(std::move(c));
        more.push_back(std::move(s));
      }
      for (const auto& column : more) {
        std::array<double, 3> q{};
        for (std::size_t d = 0; d < 3; ++d) AddProducts(q[d], column, p.basis[d], p.count);
        onQuadratic.push_back(q);
      }
      const std::vector<double>& samples = p.columns[fixedColumns];
      for (std::size_t e = 0; e < extraColumns; ++e) {
        for (std::size_t f = 0; f < fixedColumns; ++f) AddProducts(normal[f][fixedColumns + e], p.columns[f], more[e], p.count);
        for (std::size_t g = e; g < extraColumns; ++g) {
          double product = 0.0;
          AddProducts(product, more[e], more[g], p.count);
          for (std::size_t d = 0; d < 3; ++d) product -= onQuadratic[e][d] * onQuadratic[g][d];
          normal[fixedColumns + e][fixedColumns + g] += product;
        }
        AddProducts(normal[fixedColumns + e][columns], more[e], samples, p.count);
      }
    }
    for (std::size_t i = 0; i <= columns; ++i)
      for (std::size_t j = 0; j < i; ++j) normal[i][j] = normal[j][i];
    // Gaussian elimination: what the fit explains is the sum of each pivot's share.
    double explained = 0.0;
    for (std::size_t i = 0; i < columns; ++i) {
      const auto& pivot = normal[i];
      if (pivot[i] <= 1e-9) continue;
      explained += pivot[columns] * pivot[columns] / pivot[i];
      for (std::size_t r = i + 1; r <= columns; ++r) {
        const double f = normal[r][i] / pivot[i];
        for (std::size_t j = i; j <= columns; ++j) normal[r][j] -= f * pivot[j];
      }
    }
    return explained;
  }

 private:
  static constexpr std::size_t kColumns = 2 * kTones + 1;
  using Normal = std::array<std::array<double, kColumns>, kColumns>;
  struct Part {
    long from = 0, count = 0;
    std::array<std::vector<double>, 3> basis;  // the part's quadratic, orthonormal
    std::vector<std::vector<double>> columns;  // the fixed tones' columns and the samples
  };

  // The products of two columns' first `count` entries added to `sum` (four running sums, so that
  // the additions need not wait on one another).
  static void AddProducts(double& sum, const std::vector<double>& a, const std::vector<double>& b, long count) {
    const auto n = static_cast<std::size_t>(count);
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
      s0 += a[i] * b[i];
      s1 += a[i + 1] * b[i + 1];
      s2 += a[i + 2] * b[i + 2];
      s3 += a[i + 3] * b[i + 3];
    }
    for (; i < n; ++i) s0 += a[i] * b[i];
    sum += (s0 + s1) + (s2 + s3);
  }

  // Where the fixed fit's column `a` (the samples last) lies among `columns` tone columns.
  static std::size_t Index(std::size_t a, std::size_t fixedColumns, std::size_t columns) {
    return a == fixedColumns ? columns : a;
  }

  static Part MakePart(long from, long count) {
    Part p;
    p.from = from;
    p.count = count;
    const double half = std::max(0.5 * static_cast<double>(count - 1), 1.0);
    for (int d = 0; d < 3; ++d) {
      std::vector<double>& b = p.basis[static_cast<std::size_t>(d)];
      b.resize(static_cast<std::size_t>(count));
      for (long i = 0; i < count; ++i) {
        const double t = (static_cast<double>(i) - half) / half;
        b[static_cast<std::size_t>(i)] = d == 0 ? 1.0 : (d == 1 ? t : t * t);
      }
      for (int e = 0; e < d; ++e) {
        const std::vector<double>& q = p.basis[static_cast<std::size_t>(e)];
        double dot = 0.0;
        for (std::size_t i = 0; i < b.size(); ++i) dot += b[i] * q[i];
        for (std::size_t i = 0; i < b.size(); ++i) b[i] -= dot * q[i];
      }
      double norm = 0.0;
      for (double v : b) norm += v * v;
      norm = std::sqrt(std::max(norm, 1e-300));
      for (double& v : b) v /= norm;
    }
    return p;
  }

  // A tone over the part: from its values at the part's first two samples, turned (and faded)
  // two samples at a time, the even and the odd samples side by side.
  static void ToneColumns(const Part& p, const Tone& tone, std::vector<double>& cosine, std::vector<double>& sine) {
    const double start = static_cast<double>(p.from), omega = tone.omega, fade = tone.fade;
    const double size = fade != 1.0 ? std::pow(fade, start) : 1.0;
    double c = size * std::cos(omega * start), s = size * std::sin(omega * start);
    double c1 = fade * size * std::cos(omega * (start + 1)), s1 = fade * size * std::sin(omega * (start + 1));
    const double stepC = fade * fade * std::cos(2 * omega), stepS = fade * fade * std::sin(2 * omega);
    const auto count = static_cast<std::size_t>(p.count);
    cosine.resize(count + 1);
    sine.resize(count + 1);
    for (std::size_t i = 0; i < count; i += 2) {
      cosine[i] = c;
      sine[i] = s;
      cosine[i + 1] = c1;
      sine[i + 1] = s1;
      const double next = stepC * c - stepS * s, next1 = stepC * c1 - stepS * s1;
      s = stepS * c + stepC * s;
      s1 = stepS * c1 + stepC * s1;
      c = next;
      c1 = next1;
    }
    cosine.resize(count);
    sine.resize(count);
  }

  // The part's quadratic taken off a column by Gram-Schmidt.
  static void TakeOffQuadratic(const Part& p, std::vector<double>& column) {
    for (const auto& b : p.basis) {
      double dot = 0.0;
      for (long i = 0; i < p.count; ++i) dot += column[static_cast<std::size_t>(i)] * b[static_cast<std::size_t>(i)];
      for (long i = 0; i < p.count; ++i) column[static_cast<std::size_t>(i)] -= dot * b[static_cast<std::size_t>(i)];
    }
  }

  std::size_t fixed_;
  std::vector<Part> parts_;
  Normal fixedNormal_{};
};

// The same for the mains at `omega`: its fundamental and third harmonic, steady over the stretch.
double MainsExplained(const std::vector<double>& x, long to, double omega, long part) {
  std::vector<Tone> tones;
  for (double w : Mains(omega)) tones.push_back({w, 1.0});
  return ToneFit(x, to, tones, part).Explained();
}

// The mains found in the quiet stretch [0, to) where that holds at least `periods` of it: the
// frequency within `spread` of the nominal one that explains the most of the stretch, in
// parts of kFitPeriods periods each with its own quadratic.
double RefinedMains(const std::vector<double>& x, long to, double current, double nominalHz, double interval,
                    double spread, double periods) {
  const double span = static_cast<double>(to) * interval;
  const double lo = nominalHz * (1 - spread), hi = nominalHz * (1 + spread);
  if (span * nominalHz < periods || 2 * kPi * hi * interval >= kPi) return current;
  const long part = std::max(8L, static_cast<long>(kFitPeriods / (nominalHz * interval)));
  // At most kLongestFit periods of the stretch are fitted.
  const long length = std::min(to, static_cast<long>(kLongestFit / (nominalHz * interval)) + 1);
  // The stretch's parts and their quadratics worked out once for every frequency tried.
  const ToneFit drift(x, length, {}, part);
  auto explained = [&](double f) {
    std::vector<Tone> tones;
    for (double w : Mains(2 * kPi * f * interval)) tones.push_back({w, 1.0});
    return drift.Explained(tones);
  };
  const double step = 0.125 / (static_cast<double>(length) * interval);
  const double best = Peak(explained, lo, hi, step);
  // A frequency at the edge of the search is none found there.
  if (best <= lo + step || best >= hi - step) return current;
  return 2 * kPi * interval * best;
}

// Akaike's split of [from, to): the k of least (k - from) log var(before) + (to - k) log var(after).
long AicSplit(const std::vector<double>& r, long from, long to) {
  const long count = to - from;
  if (count < 8) return -1;
  std::vector<double> sum(static_cast<std::size_t>(count) + 1, 0.0), squares(sum.size(), 0.0);
  for (long i = 0; i < count; ++i) {
    const double v = r[static_cast<std::size_t>(from + i)];
    sum[static_cast<std::size_t>(i) + 1] = sum[static_cast<std::size_t>(i)] + v;
    squares[static_cast<std::size_t>(i) + 1] = squares[static_cast<std::size_t>(i)] + v * v;
  }
  auto variance = [&](long a, long b) {
    const double n = static_cast<double>(b - a);
    const double mean = (sum[static_cast<std::size_t>(b)] - sum[static_cast<std::size_t>(a)]) / n;
    const double power = (squares[static_cast<std::size_t>(b)] - squares[static_cast<std::size_t>(a)]) / n;
    return std::max(power - mean * mean, 1e-30);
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

// The first excursion of the standardized innovations from white noise: where the CUSUM of their
// squares alarms, and where it last was zero before that.
struct Excursion {
  std::vector<Vector> state;  // where asked for, the filter's state after each sample, up to the alarm
  long begins = 0, alarm = -1;
};

Excursion Detect(const Model& m, const std::vector<double>& x, long startUp, bool keepStates = false) {
  Excursion e;
  const long n = static_cast<long>(x.size());
  if (keepStates) e.state.reserve(static_cast<std::size_t>(n));
  BackgroundFilter f(m);
  f.Start(x[0]);
  if (keepStates) e.state.push_back(f.State());
  double cusum = 0.0;
  e.begins = startUp;
  for (long k = 1; k < n; ++k) {
    double value = 0.0, variance = 1.0;
    f.Predict(value, variance);
    const double v = x[static_cast<std::size_t>(k)] - value;
    f.Update(v);
    if (keepStates) e.state.push_back(f.State());
    if (k < startUp) continue;
    cusum = std::max(0.0, cusum + v * v / variance - kCusumDrift);
    if (cusum == 0.0) e.begins = k + 1;
    if (cusum > kCusumAlarm) {
      e.alarm = k;
      break;
    }
  }
  if (e.alarm < 0) e.begins = n;
  return e;
}

// The filter run over [0, to), frozen at `freeze`: the sum of the squares of its predictions'
// misses over [freeze, to), each in units of its own spread where `ownSpread`.
double FrozenSquares(const Model& m, const std::vector<double>& x, long freeze, long to, bool ownSpread) {
  BackgroundFilter f(m);
  f.Start(x[0]);
  double sum = 0.0;
  for (long k = 1; k < to; ++k) {
    double value = 0.0, variance = 1.0;
    f.Predict(value, variance);
    const double v = x[static_cast<std::size_t>(k)] - value;
    if (k < freeze) {
      f.Update(v);
    } else {
      sum += ownSpread ? v * v / variance : v * v;
    }
  }
  return sum;
}

// What the filter, frozen at `freeze`, leaves of [freeze, to) in units of the noise's variance,
// per sample.
double FrozenMisfit(const Model& m, const std::vector<double>& x, long freeze, long to) {
  return FrozenSquares(m, x, freeze, to, false) /
         (static_cast<double>(std::max(1L, to - freeze)) * m.measurementNoise);
}

// The mean square of the filter's predictions of [freeze, to), frozen at `freeze`, each in units
// of its own spread.
double FrozenSurprise(const Model& m, const std::vector<double>& x, long freeze, long to) {
  return FrozenSquares(m, x, freeze, to, true) / static_cast<double>(std::max(1L, to - freeze));
}

void SetTones(Model& m, const std::vector<double>& omegas) {
  m.tones = 0;
  for (double omega : omegas) {
    if (m.tones < static_cast<int>(m.omega.size())) m.omega[static_cast<std::size_t>(m.tones++)] = omega;
  }
}

struct Picked {
  long pick = -1;      // the break; -1 for none
  long freeze = -1;    // where the background was frozen; -1 where none was followed
  Model model;         // the background's model, where one was followed
  long startUp = 0;    // the samples the filter takes to start
  bool quietBefore = false;  // the pick is the last sample before the break rises
};

// The break of an excursion that begins at `begins` and alarms at `alarm`: the trace less the
// background predicted on from the state before the excursion, and before it the innovations, each
// in units of the noise by its own spread (a prediction's spread grows with its reach), split by
// Akaike's criterion.
void Place(Picked& out, const std::vector<double>& x, double dt, long begins, long alarm) {
  const long n = static_cast<long>(x.size());
  const Model& m = out.model;
  const long startUp = out.startUp;
  const long freeze = std::min(begins, alarm);
  const long before = static_cast<long>(kBefore / dt);
  const long after = static_cast<long>(kAfter / dt);
  const long from = std::max(startUp, freeze - before);
  const long to = std::min(n, std::max({begins + after, alarm, from + kShortestSplit}) + 1);
  std::vector<double> residual(static_cast<std::size_t>(n));
  const double sigma = std::sqrt(m.measurementNoise);
  BackgroundFilter f(m);
  f.Start(x[0]);
  for (long k = 1; k < to; ++k) {
    double value = 0.0, variance = 1.0;
    f.Predict(value, variance);
    const double v = x[static_cast<std::size_t>(k)] - value;
    residual[static_cast<std::size_t>(k)] = sigma * v / std::sqrt(variance);
    if (k < freeze) f.Update(v);
  }
  // Never well before where the CUSUM last was zero: the innovations before then were those of
  // the background (a break's first kWeakStart samples may be too weak to lift it).
  const long pick = std::max(AicSplit(residual, from, to), begins - kWeakStart);
  out.freeze = freeze;
  out.pick = pick >= 0 && pick < n - 1 ? pick : -1;
}

// A slowly sampled break in the record's first samples placed on the samples themselves: where
// the samples before the excursion lie within kRawQuiet times the noise's spread of their mean (the
// filter, still starting, may follow a trend it made of them), Akaike's split of the samples from
// the first up to `to`, taken where it lies between kWeakStart samples before the excursion and
// `pick`, and the sample there leaves that mean by more than kRiseNoise times the noise's spread.
long RawSplit(const std::vector<double>& x, double noiseVariance, long begins, long to, long pick) {
  if (begins < 2) return pick;
  double sum = 0.0, squares = 0.0;
  for (long k = 0; k < begins; ++k) {
    sum += x[static_cast<std::size_t>(k)];
    squares += x[static_cast<std::size_t>(k)] * x[static_cast<std::size_t>(k)];
  }
  const double mean = sum / static_cast<double>(begins);
  if (squares / static_cast<double>(begins) - mean * mean > kRawQuiet * kRawQuiet * noiseVariance) return pick;
  const long raw = AicSplit(x, 0, to);
  if (raw < std::max(1L, begins - kWeakStart) || raw >= pick) return pick;
  return std::fabs(x[static_cast<std::size_t>(raw)] - mean) > kRiseNoise * std::sqrt(noiseVariance) ? raw : pick;
}

// The break of an excursion that begins within a start-up's length of the filter's start-up: the
// record leaves little or no quiet stretch before it (a break in its first samples, as where the
// sampling is slow). Where the CUSUM never was zero after the start-up and alarmed within another
// start-up's length, the excursion is sought again from the second sample (the filter's
// predictions still wide there, each innovation in units of its own spread) and taken where it
// alarms no later. Akaike's split then looks at least kShortestSplit samples past where the
// excursion begins (a few samples would end within the arrival's first swing), and the break
// lies no later than the alarm, or, where a sample is longer than kAfter (longer than the wait
// for a break's first swing), than the last sample before the excursion.
void PlaceFromStart(Picked& out, const std::vector<double>& x, double dt, long begins, long alarm) {
  if (begins <= out.startUp && alarm < 2 * out.startUp) {
    const Excursion early = Detect(out.model, x, 1);
    if (early.alarm >= 0 && early.alarm <= alarm) {
      begins = early.begins;
      alarm = early.alarm;
      out.startUp = 1;
    }
  }
  Place(out, x, dt, begins, std::max(alarm, begins + kShortestSplit));
  if (dt >= kSlowSample - 1e-9 && out.pick > begins) {
    const long to = std::min(static_cast<long>(x.size()), std::max(alarm, begins + kShortestSplit) + 1);
    out.pick = RawSplit(x, out.model.measurementNoise, begins, to, out.pick);
  }
  const long last = dt > kAfter ? std::max(0L, begins - 1) : alarm;
  if (out.pick > last) {
    out.pick = last;
    out.quietBefore = dt > kAfter;
  }
}

// The earliest of the kShortestSplit samples before the pick from which the background, followed
// up to that sample and predicted on from there (known there within kKnownBackground times the
// noise's variance), misses every sample before the pick by more than kRiseNoise times its
// prediction's spread, all on one side, and the pick's own sample by as much on the same side or,
// with `swingsBack`, on the other; -1 where there is none.
long EarliestDeparture(const Picked& out, const std::vector<double>& x, bool swingsBack) {
  if (out.pick < 2) return -1;
  const double known = kKnownBackground * out.model.measurementNoise;
  for (long from = std::max(1L, out.pick - kShortestSplit); from < out.pick; ++from) {
    BackgroundFilter f(out.model);
    f.Start(x[0]);
    double side = 0.0;
    bool rises = true;
    for (long k = 1; k <= out.pick && rises; ++k) {
      double value = 0.0, variance = 1.0;
      f.Predict(value, variance);
      const double v = x[static_cast<std::size_t>(k)] - value;
      if (k < from) {
        f.Update(v);
        continue;
      }
      if (k == from) {
        side = v;
        rises = variance <= known;
      }
      const bool sameSide = k < out.pick || !swingsBack;
      rises = rises && std::fabs(v) > kRiseNoise * std::sqrt(variance) && (sameSide ? v * side > 0 : v * side < 0);
    }
    if (rises) return from;
  }
  return -1;
}

// A slowly sampled break moved back to where it rises: to the earliest sample from which the
// background misses every sample up to the break on one side (EarliestDeparture).
void BackToRise(Picked& out, const std::vector<double>& x) {
  const long from = EarliestDeparture(out, x, false);
  if (from < 0) return;
  out.pick = from;
  out.quietBefore = false;
}

// A slowly sampled break near the record's start moved back to where it rises on the samples
// themselves: to the earliest of the kShortestSplit samples before it (and at least kRawLine
// samples into the record) from which every sample up to the break leaves, all on one side, the
// straight line fitted to the samples before it by more than kRiseNoise times the spread of that
// line's prediction, where those samples fit the line as white noise would. The filter, still
// starting there, knows its trend too poorly to tell such a rise: its prediction's spread is
// wide, and its trend has followed the last samples' noise.
void RawRise(Picked& out, const std::vector<double>& x) {
  const double sigma = std::sqrt(out.model.measurementNoise);
  const long pick = out.pick;
  if (pick < kRawLine || std::sqrt(out.model.levelPrior) / kPriorSpan > kRawDrift * sigma) return;
  for (long from = std::max(kRawLine, pick - kShortestSplit); from <= pick; ++from) {
    // The line through [0, from): its mean and slope about the middle.
    const double count = static_cast<double>(from), middle = 0.5 * (count - 1);
    double mean = 0.0, moment = 0.0, spread = 0.0;
    for (long k = 0; k < from; ++k) mean += x[static_cast<std::size_t>(k)];
    mean /= count;
    for (long k = 0; k < from; ++k) {
      const double t = static_cast<double>(k) - middle;
      moment += t * (x[static_cast<std::size_t>(k)] - mean);
      spread += t * t;
    }
    // A slope the samples do not tell from none (within kRawSlopeZ times its spread) is none: on
    // a level background a slope from a few samples would only lead the prediction astray.
    const bool sloped = std::fabs(moment) / std::sqrt(spread) > kRawSlopeZ * sigma;
    const double slope = sloped ? moment / spread : 0.0;
    double misfit = 0.0;
    for (long k = 0; k < from; ++k) {
      const double r = x[static_cast<std::size_t>(k)] - mean - slope * (static_cast<double>(k) - middle);
      misfit += r * r;
    }
    // The samples' misfit to the line no more than white noise leaves but one time in a hundred
    // (the chi-square quantile by Wilson and Hilferty's approximation): a drift that bends
    // within the stretch is no line.
    const double freedom = count - (sloped ? 2 : 1), w = 2.0 / (9.0 * freedom);
    const double quantile = freedom * std::pow(1.0 - w + kRawLineZ * std::sqrt(w), 3);
    if (misfit > quantile * out.model.measurementNoise) continue;
    double side = 0.0;
    bool rises = true;
    for (long k = from; k <= pick && rises; ++k) {
      const double t = static_cast<double>(k) - middle;
      const double v = x[static_cast<std::size_t>(k)] - mean - slope * t;
      const double reach = sigma * std::sqrt(1.0 + 1.0 / count + t * t / spread);
      if (k == from) side = v;
      rises = std::fabs(v) > kRiseNoise * reach && v * side > 0;
    }
    if (rises) {
      out.pick = from;
      out.quietBefore = false;
      return;
    }
  }
}

Picked PickWith(const std::vector<double>& x, double interval, int notchHz) {
  Picked out;
  const long n = static_cast<long>(x.size());
  if (n < kShortestTrace) return out;
  const double dt = interval;
  const double mainsSpread = kMainsSpread;
  const double mainsPeriods = kMainsPeriods;

  Model m;
  // The background's size: the spread about the trace's mean of the quietest of kBlocks parts
  // of it (an arrival makes the parts it reaches louder).
  const double mean = Mean(x);
  double spread = HUGE_VAL;
  const long part = n / kBlocks;
  for (long b = 0; b + part <= n; b += part) {
    double sum = 0.0;
    for (long k = b; k < b + part; ++k) {
      const double v = x[static_cast<std::size_t>(k)] - mean;
      sum += v * v;
    }
    spread = std::min(spread, std::sqrt(sum / static_cast<double>(part)));
  }
  if (!(spread > 0.0)) return out;
  const double driftStep = spread * std::pow(2 * kPi * kDriftHz * dt, 3);
  m.curvatureNoise = driftStep * driftStep;
  m.toneNoise = kToneWander * kToneWander * spread * spread * dt;
  // The trend starts anywhere within kPriorSpan times the background's size, its slope and
  // curvature those of a drift that size; the oscillators within twice that size.
  const double drift = kPriorSpan * spread, turn = 2 * kPi * kDriftHz * dt;
  m.levelPrior = drift * drift;
  m.slopePrior = drift * turn * drift * turn;
  m.curvaturePrior = drift * turn * turn * drift * turn * turn;
  m.tonePrior = 4.0 * spread * spread;
  auto noise = [&](const Model& model) {
    const std::vector<double> c =
        Annihilator(3, std::vector<double>(model.omega.begin(), model.omega.begin() + model.tones));
    double gain = 0.0;
    for (double v : c) gain += v * v;
    const double sigma = RobustSpread(Through(c, x, 0, n));
    return std::max(sigma * sigma / gain, 1e-18 * spread * spread);
  };

  long startUp = 0;
  Excursion found, back;
  const std::vector<double> reversed(x.rbegin(), x.rend());
  {
    // The mains, 50 or 60 Hz, each with its frequency refined on the quiet stretch before the
    // excursion, and read forward from the first sample and backward from the last.
    struct Candidate {
      Model m;
      Excursion e, end;
      long start = 0;
    };
    std::vector<Candidate> choices;
    for (double hz : kMainsHz) {
      // A trace recorded through the notch of a mains holds that mains.
      if (notchHz > 0 && hz != notchHz) continue;
      double mains = 2 * kPi * hz * dt;
      if (mains >= kPi) continue;
      Model candidate = m;
      SetTones(candidate, Mains(mains));
      candidate.measurementNoise = noise(candidate);
      const long start = 2L * candidate.States();
      Excursion e = Detect(candidate, x, start);
      for (int round = 0; round < kMainsRounds; ++round) {
        const double refined = RefinedMains(x, e.begins, mains, hz, dt, mainsSpread, mainsPeriods);
        if (std::fabs(refined - mains) <= kMainsSettled * mains) break;
        Model tried = candidate;
        SetTones(tried, Mains(refined));
        Excursion again = Detect(tried, x, start);
        if ((again.alarm < 0 ? n : again.alarm) < (e.alarm < 0 ? n : e.alarm)) break;
        // Slowly sampled, the quiet stretch holds few samples a period: a frequency refined on it
        // that moves where the excursion begins earlier follows the background there less well.
        if (dt >= kSlowSample - 1e-9 && again.begins < e.begins) break;
        mains = refined;
        candidate = tried;
        e = std::move(again);
      }
      // Through a notch, its ringing: the pair of fading tones that explains the most of the
      // quiet stretch, where it foresees the excursion that the steady mains does not, kept while
      // it puts the excursion later.
      for (int round = 0; notchHz > 0 && round < kMainsRounds && Mains(mains).size() + 2 <= kTones; ++round) {
        const double span = static_cast<double>(e.begins) * dt;
        if (span * hz < kRingingPeriods) break;
        const long fitPart = std::max(8L, static_cast<long>(kFitPeriods / (hz * dt)));
        const long length = std::min(e.begins, static_cast<long>(kLongestFit / (hz * dt)) + 1);
        std::vector<Tone> tones;
        for (double w : Mains(mains)) tones.push_back({w, 1.0});
        const ToneFit fit(x, length, tones, fitPart);
        const double plain = fit.Explained();
        double most = plain, bestRatio = 0.0, bestFade = 1.0;
        for (double ratio : kRingingRatios) {
          for (double rate : kFadeRates) {
            const double fade = std::exp(-rate * dt);
            const double explained = fit.Explained({{mains / ratio, fade}, {mains * ratio, fade}});
            if (explained > most) {
              most = explained;
              bestRatio = ratio;
              bestFade = fade;
            }
          }
        }
        if (bestRatio == 0.0) break;
        Model tried = candidate;
        SetTones(tried, Mains(mains));
        tried.omega[static_cast<std::size_t>(tried.tones)] = mains / bestRatio;
        tried.fade[static_cast<std::size_t>(tried.tones++)] = bestFade;
        tried.omega[static_cast<std::size_t>(tried.tones)] = mains * bestRatio;
        tried.fade[static_cast<std::size_t>(tried.tones++)] = bestFade;
        const long to =
            std::min(n, e.begins + std::max(kShortestSplit, static_cast<long>(kRingingAhead / (hz * dt))));
        const double steadyMisfit = FrozenMisfit(candidate, x, e.begins, to);
        const double ringingMisfit = FrozenMisfit(tried, x, e.begins, to);
        if (!(ringingMisfit < kRingingTakes * steadyMisfit)) break;
        const long earlier = std::max(start, e.begins - static_cast<long>(kRingingBack / (hz * dt)));
        const double steadyEarlier = FrozenMisfit(candidate, x, earlier, to);
        const double ringingEarlier = FrozenMisfit(tried, x, earlier, to);
        if (!(ringingEarlier < kRingingEarlier * steadyEarlier)) break;
        Excursion again = Detect(tried, x, start);
        if ((again.alarm < 0 ? n : again.alarm) <= (e.alarm < 0 ? n : e.alarm)) break;
        candidate = tried;
        e = std::move(again);
      }
      Model steady = candidate;
      steady.fade.fill(1.0);
      Excursion end = Detect(steady, reversed, start);
      choices.push_back({candidate, std::move(e), std::move(end), start});
    }
    // Where both stay quiet over kMainsPeriods of the slower one, the mains is the one whose
    // tones explain more of the stretch quiet under both (each as found, in parts of the same
    // length); else the one under which more of the trace stays white.
    std::size_t chosen = 0;
    if (choices.size() == 2) {
      const long quiet = std::min(choices[0].e.begins, choices[1].e.begins);
      const double slowest = kMainsHz[0];
      const long length = std::min(quiet, static_cast<long>(kLongestFit / (slowest * dt)) + 1);
      const long fitPart = std::max(8L, static_cast<long>(kFitPeriods / (slowest * dt)));
      if (static_cast<double>(quiet) * dt * slowest >= kMainsPeriods) {
        chosen = MainsExplained(x, length, choices[1].m.omega[0], fitPart) >
                         MainsExplained(x, length, choices[0].m.omega[0], fitPart)
                     ? 1
                     : 0;
      } else {
        chosen = choices[1].e.begins + choices[1].end.begins > choices[0].e.begins + choices[0].end.begins ? 1 : 0;
      }
    }
    if (!choices.empty()) {
      Candidate& c = choices[chosen];
      m = c.m;
      found = std::move(c.e);
      back = std::move(c.end);
      startUp = c.start;
    } else {
      // Sampled at less than twice the mains, the instrument's anti-alias filter has taken it
      // off: the background is the trend and the noise.
      m.measurementNoise = noise(m);
      startUp = 2L * m.States();
      found = Detect(m, x, startUp);
    }
  }
  if (m.tones > 0 && m.tones == static_cast<int>(Mains(m.omega[0]).size())) {
    // The mains carried from the quiet end of the trace, where the arrivals have died away: the
    // filter run backward from the last sample finds it; where that end holds kCarryPeriods of
    // the mains, the frequency is refined on it and the oscillators' state there, turned back to
    // the first sample, starts the filter with the spread of the noise.
    const double hz = m.omega[0] / (2 * kPi * dt);
    if (static_cast<double>(back.begins) * dt * hz >= kCarryPeriods && back.begins > found.begins) {
      const double refined = RefinedMains(reversed, back.begins, m.omega[0], hz, dt, mainsSpread, mainsPeriods);
      Model carried = m;
      SetTones(carried, Mains(refined));
      back = Detect(carried, reversed, startUp, true);
      if (static_cast<double>(back.begins) * dt * hz >= kCarryPeriods) {
        const long middle = back.begins / 2;
        const Vector& end = back.state[static_cast<std::size_t>(middle - 1)];
        const double at = static_cast<double>(n - middle);
        for (int t = 0; t < carried.tones; ++t) {
          const std::size_t i = 3 + 2 * static_cast<std::size_t>(t);
          const double a = end[i], b = -end[i + 1], turn = carried.omega[static_cast<std::size_t>(t)] * at;
          carried.toneStart[i] = std::cos(turn) * a + std::sin(turn) * b;
          carried.toneStart[i + 1] = -std::sin(turn) * a + std::cos(turn) * b;
        }
        // The turned phase is as uncertain as the frequency fitted on `quiet` samples, kCarryMargin
        // times the least that noise allows, times the samples it is turned over.
        const double quiet = std::min(static_cast<double>(back.begins), kLongestFit / (hz * dt));
        const double drift = kCarryMargin * std::sqrt(12.0) * at / std::pow(quiet, 1.5);
        carried.tonePrior = carried.measurementNoise * (1.0 + drift * drift);
        const long start = 2L * 3;
        Excursion e = Detect(carried, x, start);
        found = std::move(e);
        m = carried;
        startUp = start;
      }
    }
  }
  out.model = m;
  out.startUp = startUp;
  if (found.alarm < 0 || found.begins > n - kShortestSplit) {
    out.freeze = n;
    return out;
  }
  if (found.begins < 2 * startUp) {
    PlaceFromStart(out, x, dt, found.begins, found.alarm);
  } else {
    Place(out, x, dt, found.begins, found.alarm);
  }
  if (dt >= kSlowSample - 1e-9) BackToRise(out, x);
  // Without tones (the mains above half the sampling rate), the samples near the start hold only
  // the trend and the noise: a line tells where they rise.
  if (dt >= kSlowSample - 1e-9 && out.model.tones == 0) RawRise(out, x);
  // Samples longer than kAfter: the break lies at the last sample before the one it rises at.
  if (dt > kAfter && out.pick > 1 && !out.quietBefore) --out.pick;
  return out;
}

// A slowly sampled break placed on the second swing of its arrival moved back to the first: to
// the earliest sample from which the background misses every sample before the break on one side
// and the break's own sample on the other (EarliestDeparture).
void SwingBefore(Picked& out, const std::vector<double>& x) {
  const long from = EarliestDeparture(out, x, true);
  if (from >= 0) out.pick = from;
}

// Whether the filter, frozen at `freeze`, misses the samples from `from` on one side, standing out
// of the background there (their squares in units of their spreads more than the CUSUM's drift on
// average), then, up to and at `to`, on the other side.
bool SwingRunsInto(const Model& m, const std::vector<double>& x, long freeze, long from, long to) {
  BackgroundFilter f(m);
  f.Start(x[0]);
  double side = 0.0, swing = 0.0;
  long crossed = -1;
  for (long k = 1; k <= to; ++k) {
    double value = 0.0, variance = 1.0;
    f.Predict(value, variance);
    const double v = x[static_cast<std::size_t>(k)] - value;
    if (k < freeze) f.Update(v);
    if (k < from) continue;
    if (k == from) side = v;
    if (v * side < 0) {
      if (crossed < 0) crossed = k;
    } else if (crossed >= 0) {
      return false;
    } else {
      swing += v * v / variance;
    }
  }
  return crossed >= 0 && swing > kCusumDrift * static_cast<double>(crossed - from);
}

// A slowly sampled break whose arrival's first swing the filter took up before it alarmed (the
// break then placed on the second): the background frozen kShortestSplit samples before the
// break (not in the filter's start-up) and Akaike's split placed anew on the samples before the
// break; taken where the filter, frozen at that split, foresees the samples up to the break no
// better than the CUSUM's drift allows, and, frozen there and frozen where the split was sought
// from, sees a first swing running into the break's.
void FrozenEarlier(Picked& out, const std::vector<double>& x, double dt) {
  if (out.pick < 0) return;
  const long freeze = std::max(out.startUp, out.pick - kShortestSplit);
  if (freeze >= out.pick) return;
  Picked fine = out;
  Place(fine, x, dt, freeze, out.pick - 1);
  const long candidate = fine.pick;
  if (candidate < freeze || candidate >= out.pick) return;
  if (!(FrozenSurprise(out.model, x, candidate, out.pick) > kCusumDrift)) return;
  // The swing is seen so from the background frozen at the split and frozen where it was sought
  // from (a filter little past its start-up may turn a trend it made of the last samples' noise
  // into a swing).
  if (!SwingRunsInto(out.model, x, candidate, candidate, out.pick)) return;
  if (!SwingRunsInto(out.model, x, freeze, candidate, out.pick)) return;
  out.pick = candidate;
}

// The trace averaged over blocks of `block` samples.
std::vector<double> Averaged(const std::vector<double>& x, long block) {
  std::vector<double> coarse(x.size() / static_cast<std::size_t>(block));
  for (std::size_t j = 0; j < coarse.size(); ++j) {
    double sum = 0.0;
    const std::size_t first = j * static_cast<std::size_t>(block);
    for (std::size_t k = 0; k < static_cast<std::size_t>(block); ++k) sum += x[first + k];
    coarse[j] = sum / static_cast<double>(block);
  }
  return coarse;
}

// The break of a trace sampled at kCoarseHz or slower as the same picker finds it on the trace
// averaged over blocks of about 1 / kSlowCoarseHz, placed at the full rate from the first block
// of the averaged trace's excursion (its split may lie kWeakStart blocks before that, many
// samples at the full rate): taken where it lies before the full-rate pick, the averaged trace's
// excursion begins past its filter's start-up (before then the filter's start on the averaged
// samples is a poorer guess of the background than the full rate's), and the full-rate filter,
// frozen at it, is surprised over the next kSlowCoarseSpan by more than the CUSUM's drift on
// average. -1 where none is so taken.
long SlowCoarseBreak(const std::vector<double>& x, double dt, int notch, const Picked& full) {
  const long block = std::lround(1.0 / (kSlowCoarseHz * dt));
  const long n = static_cast<long>(x.size());
  if (block < 2 || full.freeze < 0) return -1;
  const Picked early = PickWith(Averaged(x, block), dt * static_cast<double>(block), notch);
  // (A break placed from the start leaves the start-up as it was sought from: one sample.)
  if (early.pick < 0 || early.startUp <= 1 || early.freeze < 2 * early.startUp) return -1;
  const long begins = early.freeze * block;
  if (full.pick >= 0 && begins - kWeakStart >= full.pick) return -1;
  Picked fine = full;
  Place(fine, x, dt, begins, (early.pick + 1) * block);
  const long candidate = fine.pick;
  if (candidate < 0 || (full.pick >= 0 && candidate >= full.pick)) return -1;
  const long to = std::min({n, full.pick < 0 ? n : full.freeze, candidate + static_cast<long>(kSlowCoarseSpan / dt)});
  if (to > candidate && FrozenSurprise(full.model, x, candidate, to) > kCusumDrift) return candidate;
  return -1;
}

// Through a notch, where the filter on the averaged trace holds the notch's ringing and the
// full-rate one does not, the full-rate excursion may be that ringing: the full-rate filter given
// the ringing's tones (turned to the full rate, each starting as uncertain as an oscillator not
// carried from the trace's end) is taken where, frozen where the excursion begins and run on over
// kRingingAhead periods, it leaves less than kRingingTakes of what the full-rate model leaves
// there, frozen kRingingBack periods earlier no more than that model, and it puts the excursion
// later; the break is then placed anew (none where it finds none).
Picked WithCoarseRinging(const Picked& full, const Picked& early, const std::vector<double>& x, double dt, long block) {
  if (full.pick < 0 || early.model.tones <= full.model.tones) return full;
  Model m = full.model;
  for (int t = m.tones; t < early.model.tones; ++t) {
    const auto i = static_cast<std::size_t>(t);
    m.omega[i] = early.model.omega[i] / static_cast<double>(block);
    m.fade[i] = std::pow(early.model.fade[i], 1.0 / static_cast<double>(block));
    m.toneStart[3 + 2 * i] = 0.0;
    m.toneStart[4 + 2 * i] = 0.0;
  }
  m.tones = early.model.tones;
  m.tonePrior = std::max(m.tonePrior, 4.0 * m.levelPrior / (kPriorSpan * kPriorSpan));
  const long n = static_cast<long>(x.size());
  const double hz = full.model.omega[0] / (2 * kPi * dt);
  const long to = std::min(n, full.freeze + std::max(kShortestSplit, static_cast<long>(kRingingAhead / (hz * dt))));
  if (!(FrozenMisfit(m, x, full.freeze, to) < kRingingTakes * FrozenMisfit(full.model, x, full.freeze, to))) return full;
  const long earlier = std::max(full.startUp, full.freeze - static_cast<long>(kRingingBack / (hz * dt)));
  if (!(FrozenMisfit(m, x, earlier, to) < kRingingEarlier * FrozenMisfit(full.model, x, earlier, to))) return full;
  const Excursion e = Detect(m, x, full.startUp);
  if (e.alarm >= 0 && (e.begins <= full.freeze || e.begins < 2 * full.startUp || e.begins > n - kShortestSplit)) {
    return full;
  }
  Picked out = full;
  out.model = m;
  if (e.alarm < 0) {
    out.pick = -1;
    out.freeze = n;
    return out;
  }
  Place(out, x, dt, e.begins, e.alarm);
  return out;
}

}  // namespace

int TimePicker::DominantPeriod(std::vector<double>& samples) {
  const std::size_t n = samples.size();
  std::vector<double> spectrum = samples;
  dsp::RemoveDc(samples.data(), n, kDcCoefficient);

  std::size_t index = 1;
  FFT fft;
  if (fft.AmplitudeSpectrum(spectrum, FFT::WINDOW_NONE) == STATUS_OK) {
    double largest = 0.0;
    for (std::size_t k = 1; k < n / 2; ++k) {  // entries 1 .. n/2-1; 0 is the mean
      if (spectrum[k] > largest) {
        largest = spectrum[k];
        index = k;
      }
    }
  }
  return static_cast<int>((2 * static_cast<unsigned long>(n)) / index);
}

int TimePicker::Pick(const std::vector<double>& samples) { return PickAtScales(samples); }

int TimePicker::Pick(std::span<const double> samples, double sampleInterval, int notchHz) {
  std::vector<double> x(samples.begin(), samples.end());
  if (!(sampleInterval > 0) || !std::isfinite(sampleInterval)) return PickAtScales(x);
  // A sample that is not a number counts as none.
  for (double& v : x) {
    if (!std::isfinite(v)) v = 0.0;
  }
  const int notch = notchHz == 50 || notchHz == 60 ? notchHz : 0;
  Picked full = PickWith(x, sampleInterval, notch);
  // Sampled finely, the filter predicts one sample ahead, where a smooth arrival is nearly as
  // foreseeable as the drift: the same picker on the trace averaged over blocks of about
  // 1 / kCoarseHz finds such a break, and its pick (the last sample of the block it splits at) is
  // taken where it is the earlier one and the trace is no background there: the fine filter,
  // frozen at it, foresees the stretch up to its own freeze (or kCoarseSpan where it found
  // nothing) no better than the CUSUM's drift allows, or, through a notch, than kNotchSurprise.
  const long block = std::lround(1.0 / (kCoarseHz * sampleInterval));
  const long n = static_cast<long>(x.size());
  if (block < 2) {
    // Samples 2 to 5 ms apart: a break placed on its arrival's second swing moved to the first.
    if (sampleInterval >= kSlowSample - 1e-9 && sampleInterval <= kAfter) {
      SwingBefore(full, x);
      FrozenEarlier(full, x, sampleInterval);
    }
    const long slow = SlowCoarseBreak(x, sampleInterval, notch, full);
    return static_cast<int>(slow >= 0 ? slow : full.pick);
  }
  if (full.freeze >= 0) {
    const std::vector<double> coarse = Averaged(x, block);
    const Picked early = PickWith(coarse, sampleInterval * static_cast<double>(block), notch);
    if (notch > 0) full = WithCoarseRinging(full, early, x, sampleInterval, block);
    const long begins = std::max(0L, early.pick - 1) * block;
    // Placed at the full rate, the break lies no more than kWeakStart samples before `begins`.
    if (early.pick >= 0 && (full.pick < 0 || begins - kWeakStart < full.pick)) {
      Picked fine = full;
      Place(fine, x, sampleInterval, begins, (early.pick + 1) * block);
      const long candidate = fine.pick;
      if (candidate >= 0 && (full.pick < 0 || candidate < full.pick)) {
        const long to =
            std::min(n, full.pick < 0 ? candidate + static_cast<long>(kCoarseSpan / sampleInterval) : full.freeze);
        if (to > candidate && FrozenSurprise(full.model, x, candidate, to) > (notch > 0 ? kNotchSurprise : kCusumDrift))
          return static_cast<int>(candidate);
      }
    }
  }
  return static_cast<int>(full.pick);
}
