// Automatic first-break picking: the mains hum of the whole trace found where nothing else stands
// out and taken off; then where something stands out of what is left, the background before it
// (offset, drift and what is left of the hum) as a model, and the sample from which the trace
// leaves that model.
#include "records/TimePicker.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include "dsp/DcRemover.h"
#include "dsp/Fft.h"
#include "records/FFT.h"

namespace {

constexpr double kDcCoefficient = 0.999;
constexpr double kPi = 3.14159265358979323846;

// No pick on a trace shorter than this.
constexpr long kShortestTrace = 32;
// The shortest window of the search for something that stands out; a window of a scale stands
// out when its energy reaches kRise times the loudest window before it (kRiseAtStart times the
// trace's lower quartile while no window lies before it). The scale where the first window that
// stands out does so most is the one taken.
constexpr double kShortestWindow = 16;
constexpr double kRise = 8.0;
constexpr double kRiseAtStart = 12.0;
// The break lies within the samples that reach kStrong times the background's spread first; it
// begins where the squared excursions, in units of the spread, stop adding up beyond kLevel
// each (an excursion of 3 spreads), read back from there.
constexpr double kStrong = 8.0;
constexpr double kLevel = 9.0;
// At most this many samples before the break make the background, and no more than this many
// windows of the scale where the break stands out (a line follows the drift over that much).
constexpr long kLongestBackground = 8192;
constexpr long kBackgroundWindows = 8;
// The first part of the stretch before the break, where an arrival is least likely to have
// begun already, sets the background's tone; a first part again sets its spread.
constexpr double kHead = 0.7;
constexpr double kSpreadPart = 0.6;
// A tone (the mains) is taken when its period is at least kShortestTone samples, the head holds
// at least one whole period of it, and it takes away more than half of what a line leaves (and
// clearly more than a random tone would).
constexpr double kShortestTone = 8.0;
constexpr double kToneGain = 0.5;
constexpr double kChanceFactor = 6.0;
constexpr int kToneCandidates = 3;
constexpr int kReweightings = 3;
// The spread of the trace's quieter windows of this length stands in for the background of a
// stretch too short to model, and is the least spread a line (which leaves the mains in) has.
constexpr long kQuietWindow = 64;
constexpr long kShortestModel = 16;

// The hum of the whole trace: a tone with its odd harmonics up to the 5th (while they lie below
// kHighestHarmonic radians per sample), found among the kToneCandidates strongest lines of the
// spectrum of the trace's quiet part whose period fits at least kTracePeriods times into the
// trace; windows whose variance exceeds kLoud times the lower quartile of them hold something
// else (an arrival) and are left out of its fit; those left must hold kFitPeriods periods. It
// is taken off where the stretch before the first thing that stands out of the trace keeps no
// more than kHumHolds of what it leaves about the drift's polynomial without it.
constexpr double kHighestHarmonic = 0.9 * kPi;
constexpr int kHarmonics[] = {1, 3, 5};
constexpr double kTracePeriods = 3.5;
constexpr double kLoud = 4.0;
constexpr double kFitPeriods = 1.0;
constexpr int kFrequencySteps = 4;
// A line of the spectrum is sought within kRoughRange of its place, in 2 kRoughSteps steps.
constexpr double kRoughRange = 0.25;
constexpr int kRoughSteps = 4;
constexpr double kHumHolds = 1.2;
// Before a break that comes within one period of the hum, it is taken off only where the quiet
// windows keep less than this share of their variance with it taken off.
constexpr double kTowering = 0.01;
// The hum's fundamental fitted to either half of the trace's quiet part lies within this part of
// its size of the one fitted to the whole.
constexpr double kHalvesApart = 0.35;
// A break found is sought again by Akaike's split of the kRefineBefore samples before it and
// kRefineAfter after it; the split is taken when the stretch from it to the end holds kRefineRatio
// times the variance of as long a stretch before it, from the first of two samples there that
// leave the line of the stretch before by kRefineLevel spreads on one side.
constexpr long kRefineBefore = 2048;
constexpr long kRefineAfter = 64;
constexpr double kRefineRatio = 4.0;
constexpr double kRefineLevel = 3.0;
constexpr int kMaxTerms = 4 + 2 * static_cast<int>(std::size(kHarmonics)) + 1;

// Running sums of the samples, their moments about the index and their squares: the variance of
// any stretch about the straight line through it, in constant time.
class Sums {
 public:
  explicit Sums(const std::vector<double>& x)
      : sum_(x.size() + 1, 0.0L), moment_(x.size() + 1, 0.0L), squares_(x.size() + 1, 0.0L) {
    for (std::size_t i = 0; i < x.size(); ++i) {
      sum_[i + 1] = sum_[i] + x[i];
      moment_[i + 1] = moment_[i] + static_cast<long double>(i) * x[i];
      squares_[i + 1] = squares_[i] + static_cast<long double>(x[i]) * x[i];
    }
  }

  // The variance of [from, to) about its mean.
  double AboutMean(long from, long to) const {
    const long double count = to - from;
    if (count < 1) return 0.0;
    const std::size_t a = Index(from), b = Index(to);
    const long double mean = (sum_[b] - sum_[a]) / count;
    const long double v = (squares_[b] - squares_[a]) / count - mean * mean;
    return v > 0 ? static_cast<double>(v) : 0.0;
  }

  // The straight line through [from, to): its value at the index `at`.
  double LineAt(long from, long to, long at) const {
    const long double count = to - from;
    if (count < 2) return 0.0;
    const std::size_t a = Index(from), b = Index(to);
    const long double mean = (sum_[b] - sum_[a]) / count;
    const long double centre = (from + to - 1) / 2.0L;
    const long double covariance = (moment_[b] - moment_[a]) / count - centre * mean;
    const long double spread = (count * count - 1) / 12.0L;
    return static_cast<double>(mean + covariance / spread * (at - centre));
  }

  // The variance of [from, to) about the straight line through it.
  double AboutLine(long from, long to) const {
    const long double count = to - from;
    if (count < 3) return 0.0;
    const std::size_t a = Index(from), b = Index(to);
    const long double mean = (sum_[b] - sum_[a]) / count;
    const long double centre = (from + to - 1) / 2.0L;
    const long double covariance = (moment_[b] - moment_[a]) / count - centre * mean;
    const long double spread = (count * count - 1) / 12.0L;
    const long double v = (squares_[b] - squares_[a]) / count - mean * mean - covariance * covariance / spread;
    return v > 0 ? static_cast<double>(v) : 0.0;
  }

 private:
  static std::size_t Index(long i) { return static_cast<std::size_t>(i); }
  std::vector<long double> sum_, moment_, squares_;
};

// The first window that stands out, at the scale where it stands out most.
struct Detection {
  long start = -1, length = 0;
};

Detection Detect(const Sums& sums, long n) {
  Detection best;
  double bestContrast = 0.0;
  for (double scale = kShortestWindow; scale <= n / 4.0; scale *= std::sqrt(2.0)) {
    const long length = std::lround(scale), windows = n - length + 1;
    std::vector<double> energy(static_cast<std::size_t>(windows));
    for (long m = 0; m < windows; ++m) energy[static_cast<std::size_t>(m)] = sums.AboutLine(m, m + length);
    std::vector<double> sorted = energy;
    const auto quartile = sorted.begin() + windows / 4;
    std::nth_element(sorted.begin(), quartile, sorted.end());
    const double loudest = *std::max_element(energy.begin(), energy.end());
    if (!(loudest > 0.0)) continue;
    const double floor = loudest * 1e-12;
    double before = 0.0, background = 0.0;
    long start = -1;
    for (long m = 0; m < windows; ++m) {
      double reference = *quartile, rise = kRiseAtStart;
      if (m >= length) {
        before = std::max(before, energy[static_cast<std::size_t>(m - length)]);
        reference = before;
        rise = kRise;
      }
      reference = std::max(reference, floor);
      if (energy[static_cast<std::size_t>(m)] > rise * reference) {
        start = m;
        background = reference;
        break;
      }
    }
    if (start < 0) continue;
    double peak = 0.0;
    for (long m = start; m < std::min(windows, start + length); ++m) peak = std::max(peak, energy[static_cast<std::size_t>(m)]);
    if (peak / background > bestContrast) {
      bestContrast = peak / background;
      best.start = start;
      best.length = length;
    }
  }
  return best;
}

// The split of [from, to) into a quiet and a loud part with the least length-weighted
// log-variance about their lines, no later than `last`; -1 when there is no room for one.
long SplitByVariance(const Sums& sums, long from, long to, long last) {
  double best = 0.0;
  long split = -1;
  for (long k = from + 4; k <= std::min(to - 4, last); ++k) {
    const double fit = static_cast<double>(k - from) * std::log(std::max(sums.AboutLine(from, k), 1e-30)) +
                       static_cast<double>(to - k) * std::log(std::max(sums.AboutLine(k, to), 1e-30));
    if (split < 0 || fit < best) {
      best = fit;
      split = k;
    }
  }
  return split;
}

// A background: a polynomial of the index about a centre (the drift, the offset) and the mains
// as a tone with its odd harmonics.
struct Model {
  double centre = 0.0, scale = 1.0;  // the polynomial's variable is (i - centre) * scale
  int degree = 1;
  double omega = 0.0;  // radians per sample of the tone's fundamental; 0 for none
  int tones = 0;       // how many of kHarmonics the tone holds
  unsigned present = ~0u;  // of those, the ones fitted (bit h for kHarmonics[h])
  double beta[kMaxTerms] = {};

  bool Has(int h) const { return (present >> h) & 1u; }
  int Terms() const {
    int terms = degree + 1;
    for (int h = 0; h < tones; ++h) terms += Has(h) ? 2 : 0;
    return terms;
  }

  // The tones' rows start at the index `from`: cosine and sine of each harmonic, turned on
  // sample by sample (and set afresh now and then so that no error builds up).
  class Rows {
   public:
    Rows(const Model& m, long from) : m_(m), i_(from) { Reset(); }
    void Next() {
      ++i_;
      if (++steps_ == 1024) {
        Reset();
        return;
      }
      for (int h = 0; h < m_.tones; ++h) {
        const double c = c_[h] * stepC_[h] - s_[h] * stepS_[h];
        s_[h] = c_[h] * stepS_[h] + s_[h] * stepC_[h];
        c_[h] = c;
      }
    }
    // The basis at the current index into f (Terms() entries).
    void Fill(double* f) const {
      const double u = (static_cast<double>(i_) - m_.centre) * m_.scale;
      double p = 1.0;
      int j = 0;
      for (int d = 0; d <= m_.degree; ++d, p *= u) f[j++] = p;
      for (int h = 0; h < m_.tones; ++h) {
        if (!m_.Has(h)) continue;
        f[j++] = c_[h];
        f[j++] = s_[h];
      }
    }
    // The derivative of the tones at the current index with respect to the fundamental
    // frequency.
    double ToneSlope() const {
      const double t = static_cast<double>(i_) - m_.centre;
      double v = 0.0;
      for (int h = 0; h < m_.tones; ++h) {
        v += kHarmonics[h] * t * (-m_.beta[m_.degree + 1 + 2 * h] * s_[h] + m_.beta[m_.degree + 2 + 2 * h] * c_[h]);
      }
      return v;
    }
    double Value() const {
      double f[kMaxTerms];
      Fill(f);
      double v = 0.0;
      for (int j = 0; j < m_.Terms(); ++j) v += m_.beta[j] * f[j];
      return v;
    }

   private:
    void Reset() {
      steps_ = 0;
      for (int h = 0; h < m_.tones; ++h) {
        const double w = kHarmonics[h] * m_.omega;
        c_[h] = std::cos(w * (static_cast<double>(i_) - m_.centre));
        s_[h] = std::sin(w * (static_cast<double>(i_) - m_.centre));
        stepC_[h] = std::cos(w);
        stepS_[h] = std::sin(w);
      }
    }
    const Model& m_;
    long i_;
    int steps_ = 0;
    double c_[3] = {}, s_[3] = {}, stepC_[3] = {}, stepS_[3] = {};
  };

  // The model over [from, to) into out.
  void Evaluate(long from, long to, std::vector<double>& out) const {
    out.resize(static_cast<std::size_t>(std::max(0L, to - from)));
    Rows rows(*this, from);
    for (long k = from; k < to; ++k, rows.Next()) out[static_cast<std::size_t>(k - from)] = rows.Value();
  }
};

// How many of the harmonics of a fundamental lie low enough to be fitted.
int TonesOf(double omega) {
  int tones = 0;
  for (int h : kHarmonics) {
    if (h * omega < kHighestHarmonic) ++tones;
  }
  return tones;
}

// Weighted least squares of the model over [from, to) (weights by sample from `from`, none for
// all 1), with one more column when `extra` is given (its coefficient to *extraBeta): the
// coefficients into the model, and the weighted mean square left. HUGE_VAL when the columns do
// not tell the terms apart.
double Fit(const std::vector<double>& x, long from, long to, const std::vector<double>* weight, Model& m,
           const std::vector<double>* extra = nullptr, double* extraBeta = nullptr) {
  const int terms = m.Terms() + (extra ? 1 : 0);
  double a[kMaxTerms][kMaxTerms + 1] = {};
  double f[kMaxTerms];
  Model::Rows rows(m, from);
  for (long k = from; k < to; ++k, rows.Next()) {
    const std::size_t r = static_cast<std::size_t>(k - from);
    const double w = weight ? (*weight)[r] : 1.0;
    if (w == 0.0) continue;
    rows.Fill(f);
    if (extra) f[terms - 1] = (*extra)[r];
    const double v = x[static_cast<std::size_t>(k)];
    for (int i = 0; i < terms; ++i) {
      const double wf = w * f[i];
      for (int j = i; j < terms; ++j) a[i][j] += wf * f[j];
      a[i][terms] += wf * v;
    }
  }
  for (int i = 0; i < terms; ++i)
    for (int j = 0; j < i; ++j) a[i][j] = a[j][i];
  double diagonal = 0.0;
  for (int i = 0; i < terms; ++i) diagonal = std::max(diagonal, a[i][i]);
  if (!(diagonal > 0.0)) return HUGE_VAL;
  // Gauss-Jordan elimination with partial pivoting; a pivot far below the largest diagonal entry
  // means the columns do not tell the terms apart.
  for (int p = 0; p < terms; ++p) {
    int pivot = p;
    for (int i = p + 1; i < terms; ++i)
      if (std::fabs(a[i][p]) > std::fabs(a[pivot][p])) pivot = i;
    for (int j = 0; j <= terms; ++j) std::swap(a[p][j], a[pivot][j]);
    if (!(std::fabs(a[p][p]) > 1e-11 * diagonal)) return HUGE_VAL;
    for (int i = 0; i < terms; ++i) {
      if (i == p) continue;
      const double factor = a[i][p] / a[p][p];
      if (factor == 0.0) continue;
      for (int j = p; j <= terms; ++j) a[i][j] -= factor * a[p][j];
    }
  }
  double beta[kMaxTerms];
  for (int i = 0; i < terms; ++i) beta[i] = a[i][terms] / a[i][i];
  // The pivoting swapped rows only: the unknowns keep their order.
  for (int j = 0; j < m.Terms(); ++j) m.beta[j] = beta[j];
  if (extra && extraBeta) *extraBeta = beta[terms - 1];
  for (int j = m.Terms(); j < kMaxTerms; ++j) m.beta[j] = 0.0;
  double left = 0.0, total = 0.0;
  Model::Rows again(m, from);
  for (long k = from; k < to; ++k, again.Next()) {
    const std::size_t r = static_cast<std::size_t>(k - from);
    const double w = weight ? (*weight)[r] : 1.0;
    if (w == 0.0) continue;
    double e = x[static_cast<std::size_t>(k)] - again.Value();
    if (extra) e -= beta[terms - 1] * (*extra)[r];
    left += w * e * e;
    total += w;
  }
  return left / std::max(total, 1e-300);
}

// The tone's frequency refined by Gauss-Newton steps from the model's own, with its
// coefficients fitted: the weighted mean square left (HUGE_VAL when the fit fails).
double FitTone(const std::vector<double>& x, long from, long to, const std::vector<double>* weight, Model& m) {
  double left = Fit(x, from, to, weight, m);
  if (m.tones == 0 || !(left < HUGE_VAL)) return left;
  const double limit = kPi / static_cast<double>(to - from);
  std::vector<double> slope(static_cast<std::size_t>(to - from));
  for (int step = 0; step < kFrequencySteps; ++step) {
    Model::Rows rows(m, from);
    for (long k = from; k < to; ++k, rows.Next()) slope[static_cast<std::size_t>(k - from)] = rows.ToneSlope();
    Model trial = m;
    double change = 0.0;
    if (!(Fit(x, from, to, weight, trial, &slope, &change) < HUGE_VAL) || !std::isfinite(change)) break;
    change = std::clamp(change, -limit, limit);
    trial.omega = m.omega + change;
    if (!(trial.omega > 0.0)) break;
    trial.tones = std::min(m.tones, TonesOf(trial.omega));
    const double trialLeft = Fit(x, from, to, weight, trial);
    if (!(trialLeft <= left)) break;
    m = trial;
    left = trialLeft;
    if (std::fabs(change) < 1e-12) break;
  }
  return left;
}

// The polynomial degree the drift gets over a stretch of `count` samples.
int DegreeFor(long count) { return count >= 48 ? 3 : (count >= 24 ? 2 : 1); }

Model PolynomialOver(long from, long to) {
  Model m;
  m.centre = static_cast<double>(from + to - 1) / 2.0;
  m.scale = 2.0 / std::max(1.0, static_cast<double>(to - from));
  m.degree = DegreeFor(to - from);
  return m;
}

// The strongest peaks of the spectrum of x[from, to) less `model` (periods from kShortestTone
// to `longest`), as radians per sample, strongest first.
std::vector<double> SpectrumPeaks(const std::vector<double>& x, long from, long to, const Model& model,
                                  double longest, const std::vector<double>* weight = nullptr) {
  std::vector<double> residual;
  model.Evaluate(from, to, residual);
  const long count = to - from;
  for (long k = from; k < to; ++k) {
    double& r = residual[static_cast<std::size_t>(k - from)];
    r = x[static_cast<std::size_t>(k)] - r;
    if (weight) r *= (*weight)[static_cast<std::size_t>(k - from)];
  }
  std::size_t size = 1;
  while (size < 4 * static_cast<std::size_t>(count)) size <<= 1;
  const dsp::RealFft* fft = dsp::CachedRealFft(size);
  std::vector<double> omegas;
  if (!fft) return omegas;
  std::vector<std::complex<double>> spectrum(size / 2 + 1);
  fft->Forward(residual.data(), residual.size(), spectrum.data());
  std::vector<std::pair<double, std::size_t>> peaks;
  for (std::size_t k = 2; k < size / 2; ++k) {
    const double period = static_cast<double>(size) / static_cast<double>(k);
    if (period < kShortestTone || period > longest) continue;
    const double power = std::norm(spectrum[k]);
    if (power >= std::norm(spectrum[k - 1]) && power > std::norm(spectrum[k + 1])) peaks.emplace_back(power, k);
  }
  std::sort(peaks.rbegin(), peaks.rend());
  for (std::size_t c = 0; c < peaks.size() && c < static_cast<std::size_t>(kToneCandidates); ++c) {
    // The peak's place between its neighbours (a parabola through the three).
    const std::size_t k = peaks[c].second;
    const double l = std::sqrt(std::norm(spectrum[k - 1])), p = std::sqrt(std::norm(spectrum[k])),
                 r = std::sqrt(std::norm(spectrum[k + 1]));
    const double denominator = l - 2.0 * p + r;
    const double offset = denominator != 0.0 ? std::clamp(0.5 * (l - r) / denominator, -0.5, 0.5) : 0.0;
    omegas.push_back(2.0 * kPi * (static_cast<double>(k) + offset) / static_cast<double>(size));
  }
  return omegas;
}

// The quiet part of x about `model`: weights 1, and 0 over windows of a sixteenth of the trace
// whose variance about their line (a slow hum is no more than a slope there) exceeds kLoud times
// the lower quartile of them.
std::vector<double> QuietPart(const std::vector<double>& x, const Model& model) {
  const long n = static_cast<long>(x.size());
  std::vector<double> residual;
  model.Evaluate(0, n, residual);
  for (long k = 0; k < n; ++k) residual[static_cast<std::size_t>(k)] = x[static_cast<std::size_t>(k)] - residual[static_cast<std::size_t>(k)];
  const Sums all(residual);
  const long length = std::max(16L, n / 16), windows = n / length;
  std::vector<double> energy(static_cast<std::size_t>(windows));
  for (long w = 0; w < windows; ++w) energy[static_cast<std::size_t>(w)] = all.AboutLine(w * length, (w + 1) * length);
  std::vector<double> sorted = energy;
  std::nth_element(sorted.begin(), sorted.begin() + windows / 4, sorted.end());
  const double quartile = sorted[static_cast<std::size_t>(windows / 4)];
  std::vector<double> quiet(static_cast<std::size_t>(n), 1.0);
  for (long w = 0; w < windows; ++w) {
    if (energy[static_cast<std::size_t>(w)] <= kLoud * quartile) continue;
    const long end = w + 1 == windows ? n : (w + 1) * length;
    std::fill(quiet.begin() + w * length, quiet.begin() + end, 0.0);
  }
  return quiet;
}

// The median variance about their lines of the quiet windows of one period of the model's tone,
// with the tone taken off, against the same without.
double LeftOver(const std::vector<double>& x, const Model& m, const std::vector<double>& quiet) {
  const long n = static_cast<long>(x.size());
  Model tonesOnly = m;
  for (int j = 0; j <= m.degree; ++j) tonesOnly.beta[j] = 0.0;
  std::vector<double> residual;
  tonesOnly.Evaluate(0, n, residual);
  for (long k = 0; k < n; ++k) residual[static_cast<std::size_t>(k)] = x[static_cast<std::size_t>(k)] - residual[static_cast<std::size_t>(k)];
  const Sums left(residual), all(x);
  const long period = std::max(16L, std::lround(2.0 * kPi / m.omega));
  std::vector<double> with, without;
  for (long w = 0; (w + 1) * period <= n; ++w) {
    if (quiet[static_cast<std::size_t>(w * period)] == 0.0 || quiet[static_cast<std::size_t>((w + 1) * period - 1)] == 0.0) continue;
    with.push_back(left.AboutLine(w * period, (w + 1) * period));
    without.push_back(all.AboutLine(w * period, (w + 1) * period));
  }
  if (with.empty()) return HUGE_VAL;
  std::nth_element(with.begin(), with.begin() + static_cast<long>(with.size() / 2), with.end());
  std::nth_element(without.begin(), without.begin() + static_cast<long>(without.size() / 2), without.end());
  const double base = without[without.size() / 2];
  return base > 0.0 ? with[with.size() / 2] / base : HUGE_VAL;
}

// The mains hum of the whole trace: a tone with its odd harmonics, constant over the trace,
// fitted with the drift's polynomial over the trace's quiet part (what stands out of it left
// out, once more with the tone taken off). None (no tones) when no tone takes away more than
// half of what the polynomial leaves there, or the quiet part holds less than kFitPeriods of it.
Model TraceHum(const std::vector<double>& x, double* share) {
  const long n = static_cast<long>(x.size());
  Model none = PolynomialOver(0, n);
  none.tones = 0;
  std::vector<double> quiet = QuietPart(x, none);
  double plain = Fit(x, 0, n, &quiet, none);
  if (!(plain < HUGE_VAL) || !(plain > 0.0)) return none;
  double held = 0.0;
  for (double w : quiet) held += w;
  Model best = none;
  double bestLeft = HUGE_VAL;
  Model line = none;
  line.degree = 1;
  Fit(x, 0, n, &quiet, line);
  for (double omega : SpectrumPeaks(x, 0, n, line, static_cast<double>(n) / kTracePeriods, &quiet)) {
    if (held * omega / (2.0 * kPi) < kFitPeriods) continue;
    // The spectrum of a few periods places a line only roughly: the fundamental alone is tried
    // over a range about it first.
    Model m = none;
    m.tones = 1;
    double roughLeft = HUGE_VAL, rough = omega;
    for (int step = -kRoughSteps; step <= kRoughSteps; ++step) {
      m.omega = omega * (1.0 + kRoughRange * step / kRoughSteps);
      const double left = Fit(x, 0, n, &quiet, m);
      if (left < roughLeft) {
        roughLeft = left;
        rough = m.omega;
      }
    }
    m.omega = rough;
    m.tones = TonesOf(rough);
    if (!(FitTone(x, 0, n, &quiet, m) < HUGE_VAL) || 2.0 * kPi / m.omega * kTracePeriods > static_cast<double>(n))
      continue;
    // What the tone leaves of the quiet windows of one period, each about its line, against what
    // they hold: at its own scale, so that a slow swing of the drift is no better than the mains.
    const double left = LeftOver(x, m, quiet);
    if (left < bestLeft) {
      bestLeft = left;
      best = m;
    }
  }
  if (!(bestLeft < kToneGain)) return none;
  *share = bestLeft;
  // Once more over what is quiet with the tone taken off: an arrival weaker than the hum.
  quiet = QuietPart(x, best);
  Model again = best;
  if (FitTone(x, 0, n, &quiet, again) < HUGE_VAL) best = again;
  // The mains run through the trace alike: the fundamental fitted to each half of the quiet part
  // is the one fitted to the whole (a slow swing of the drift fitted as a tone is not).
  const double size = std::hypot(best.beta[best.degree + 1], best.beta[best.degree + 2]);
  for (int part = 0; part < 2; ++part) {
    std::vector<double> half = quiet;
    std::fill(half.begin() + (part == 0 ? n / 2 : 0), half.begin() + (part == 0 ? n : n / 2), 0.0);
    double halfHeld = 0.0;
    for (double w : half) halfHeld += w;
    if (halfHeld * best.omega / (2.0 * kPi) < kFitPeriods) continue;
    Model m = best;
    if (!(Fit(x, 0, n, &half, m) < HUGE_VAL)) return none;
    const double apart = std::hypot(m.beta[m.degree + 1] - best.beta[best.degree + 1],
                                    m.beta[m.degree + 2] - best.beta[best.degree + 2]);
    if (!(apart <= kHalvesApart * size)) return none;
  }
  for (int j = 0; j <= best.degree; ++j) best.beta[j] = 0.0;  // the tones alone
  return best;
}

// The background of a stretch: a straight line, and the mains as one tone when the stretch
// shows it; with the spread of the samples about it.
struct Background {
  long from = 0, to = 0;
  double centre = 0.0;
  double coefficients[4] = {0.0, 0.0, 0.0, 0.0};  // level, slope, cosine, sine
  double omega = 0.0;                              // radians per sample; 0 for a line
  double spread = 0.0;

  double At(long i) const {
    const double t = static_cast<double>(i) - centre;
    double v = coefficients[0] + coefficients[1] * t;
    if (omega > 0.0) v += coefficients[2] * std::cos(omega * t) + coefficients[3] * std::sin(omega * t);
    return v;
  }
};

// Weighted least squares of line and tone (or the line alone, omega 0) over [from, to): the
// coefficients, and the weighted mean square left.
double FitLineAndTone(const std::vector<double>& x, long from, long to, double centre, double omega,
                      const std::vector<double>& weight, double* beta) {
  const int terms = omega > 0.0 ? 4 : 2;
  double a[4][5] = {};
  double squares = 0.0, total = 0.0;
  const double step_c = std::cos(omega), step_s = std::sin(omega);
  double c = std::cos(omega * (static_cast<double>(from) - centre)), s = std::sin(omega * (static_cast<double>(from) - centre));
  for (long k = from; k < to; ++k) {
    const double w = weight[static_cast<std::size_t>(k - from)];
    const double v = x[static_cast<std::size_t>(k)];
    const double f[4] = {1.0, static_cast<double>(k) - centre, c, s};
    for (int i = 0; i < terms; ++i) {
      for (int j = i; j < terms; ++j) a[i][j] += w * f[i] * f[j];
      a[i][4] += w * f[i] * v;
    }
    squares += w * v * v;
    total += w;
    const double next = c * step_c - s * step_s;
    s = c * step_s + s * step_c;
    c = next;
  }
  for (int i = 0; i < terms; ++i)
    for (int j = 0; j < i; ++j) a[i][j] = a[j][i];
  double m[4][5];
  for (int i = 0; i < terms; ++i) {
    for (int j = 0; j < terms; ++j) m[i][j] = a[i][j];
    m[i][4] = a[i][4];
  }
  for (int p = 0; p < terms; ++p) {
    int pivot = p;
    for (int i = p + 1; i < terms; ++i)
      if (std::fabs(m[i][p]) > std::fabs(m[pivot][p])) pivot = i;
    for (int j = 0; j < 5; ++j) std::swap(m[p][j], m[pivot][j]);
    if (!(std::fabs(m[p][p]) > 1e-300)) return HUGE_VAL;
    for (int i = 0; i < terms; ++i) {
      if (i == p) continue;
      const double factor = m[i][p] / m[p][p];
      for (int j = p; j < 5; ++j) {
        if (j < terms || j == 4) m[i][j] -= factor * m[p][j];
      }
    }
  }
  double left = squares;
  for (int i = 0; i < 4; ++i) beta[i] = 0.0;
  for (int i = 0; i < terms; ++i) {
    beta[i] = m[i][4] / m[i][i];
    left -= beta[i] * a[i][4];
  }
  return std::max(left, 0.0) / std::max(total, 1e-300);
}

// The median of |x - model| over [from, to), scaled to a standard deviation.
double SpreadAbout(const std::vector<double>& x, const Background& model, long from, long to) {
  std::vector<double> residual;
  residual.reserve(static_cast<std::size_t>(std::max(0L, to - from)));
  for (long k = from; k < to; ++k) residual.push_back(std::fabs(x[static_cast<std::size_t>(k)] - model.At(k)));
  if (residual.empty()) return 0.0;
  const auto middle = residual.begin() + static_cast<long>(residual.size() / 2);
  std::nth_element(residual.begin(), middle, residual.end());
  return *middle / 0.6745;
}

// Golden-section search of the tone's frequency in [low, high] for the least weighted residual.
double RefineTone(const std::vector<double>& x, long from, long to, double centre, double low, double high,
                  const std::vector<double>& weight, int steps) {
  double beta[4];
  for (int i = 0; i < steps; ++i) {
    const double a = high - (high - low) * 0.618, b = low + (high - low) * 0.618;
    if (FitLineAndTone(x, from, to, centre, a, weight, beta) < FitLineAndTone(x, from, to, centre, b, weight, beta))
      high = b;
    else
      low = a;
  }
  return (low + high) / 2.0;
}

// The background of [from, to): its tone found in the head of the stretch (an arrival may have
// begun before its end), then line and tone fitted to the whole stretch with weights that let
// whatever stands far out of them (the arrival's start) count for little.
Background FitBackground(const std::vector<double>& x, long from, long to) {
  Background bg;
  bg.from = from;
  bg.to = to;
  bg.centre = static_cast<double>(from + to - 1) / 2.0;
  const long count = to - from;
  const long head = std::max(std::min(count, kShortestModel), static_cast<long>(kHead * static_cast<double>(count)));
  std::vector<double> weight(static_cast<std::size_t>(count), 0.0);
  std::fill(weight.begin(), weight.begin() + head, 1.0);
  const std::vector<double> headWeight = weight;

  double line[4], tone[4];
  const double lineLeft = FitLineAndTone(x, from, to, bg.centre, 0.0, headWeight, line);
  double omega = 0.0;
  std::size_t size = 1;
  while (size < 4 * static_cast<std::size_t>(head)) size <<= 1;
  const dsp::RealFft* fft = lineLeft > 0.0 ? dsp::CachedRealFft(size) : nullptr;
  if (fft) {
    // The strongest peaks of the head's spectrum (periods from kShortestTone to twice the head),
    // each refined; the best is taken only when the head holds a whole period of it.
    std::vector<double> residual(static_cast<std::size_t>(head));
    for (long k = from; k < from + head; ++k) {
      const double t = static_cast<double>(k) - bg.centre;
      residual[static_cast<std::size_t>(k - from)] = x[static_cast<std::size_t>(k)] - line[0] - line[1] * t;
    }
    std::vector<std::complex<double>> spectrum(size / 2 + 1);
    fft->Forward(residual.data(), residual.size(), spectrum.data());
    std::vector<std::pair<double, std::size_t>> peaks;
    for (std::size_t k = 2; k < size / 2; ++k) {
      const double period = static_cast<double>(size) / static_cast<double>(k);
      if (period < kShortestTone || period > 2.0 * static_cast<double>(head)) continue;
      const double power = std::norm(spectrum[k]);
      if (power >= std::norm(spectrum[k - 1]) && power >= std::norm(spectrum[k + 1])) peaks.emplace_back(power, k);
    }
    std::sort(peaks.rbegin(), peaks.rend());
    double bestLeft = HUGE_VAL, bestOmega = 0.0;
    for (std::size_t c = 0; c < peaks.size() && c < static_cast<std::size_t>(kToneCandidates); ++c) {
      const double bin = static_cast<double>(peaks[c].second);
      const double w = RefineTone(x, from, to, bg.centre, 2.0 * kPi * (bin - 1.0) / static_cast<double>(size),
                                  2.0 * kPi * (bin + 1.0) / static_cast<double>(size), headWeight, 25);
      const double left = FitLineAndTone(x, from, to, bg.centre, w, headWeight, tone);
      if (left < bestLeft) {
        bestLeft = left;
        bestOmega = w;
      }
    }
    const double n = static_cast<double>(head);
    if (bestOmega > 0.0 && 2.0 * kPi / bestOmega <= n &&
        bestLeft < lineLeft * std::min(kToneGain, 1.0 - kChanceFactor * std::log(n) / n)) {
      // It runs through the first half of the head as well: no arrival's start fitted as a tone.
      const long half = head / 2;
      std::vector<double> halfWeight(static_cast<std::size_t>(count), 0.0);
      std::fill(halfWeight.begin(), halfWeight.begin() + half, 1.0);
      double halfLine[4];
      const double halfLineLeft = FitLineAndTone(x, from, to, bg.centre, 0.0, halfWeight, halfLine);
      FitLineAndTone(x, from, to, bg.centre, bestOmega, headWeight, tone);
      Background toneOnly = bg;
      toneOnly.omega = bestOmega;
      std::copy(tone, tone + 4, toneOnly.coefficients);
      double halfLeft = 0.0;
      for (long k = from; k < from + half; ++k) {
        const double e = x[static_cast<std::size_t>(k)] - toneOnly.At(k);
        halfLeft += e * e;
      }
      if (half > 8 && halfLeft / static_cast<double>(half) < halfLineLeft) omega = bestOmega;
    }
  }

  // The whole stretch, reweighted (Tukey's biweight) about the model of the step before.
  double* beta = omega > 0.0 ? tone : line;
  if (omega > 0.0) FitLineAndTone(x, from, to, bg.centre, omega, headWeight, tone);
  for (int step = 0; step < kReweightings; ++step) {
    bg.omega = omega;
    std::copy(beta, beta + 4, bg.coefficients);
    const double scale = 4.685 * std::max(SpreadAbout(x, bg, from, to), 1e-12);
    for (long k = from; k < to; ++k) {
      const double q = (x[static_cast<std::size_t>(k)] - bg.At(k)) / scale;
      weight[static_cast<std::size_t>(k - from)] = std::fabs(q) < 1.0 ? (1.0 - q * q) * (1.0 - q * q) : 0.0;
    }
    if (omega > 0.0) omega = RefineTone(x, from, to, bg.centre, omega * 0.98, omega * 1.02, weight, 20);
    FitLineAndTone(x, from, to, bg.centre, omega, weight, beta);
  }
  bg.omega = omega;
  std::copy(beta, beta + 4, bg.coefficients);
  const long spreadEnd = count >= 40 ? from + static_cast<long>(kSpreadPart * static_cast<double>(count)) : to;
  const double terms = omega > 0.0 ? 5.0 : 2.0;
  bg.spread = SpreadAbout(x, bg, from, spreadEnd) *
              std::sqrt(static_cast<double>(count) / std::max(static_cast<double>(count) - terms, 1.0));
  return bg;
}

// Picks one trace: the samples with their median taken off.
class TracePicker {
 public:
  explicit TracePicker(std::vector<double> x) : x_(std::move(x)), n_(static_cast<long>(x_.size())), sums_(x_) {
    const long length = std::min(kQuietWindow, n_ / 4), windows = n_ - length + 1;
    std::vector<double> energy(static_cast<std::size_t>(windows));
    for (long m = 0; m < windows; ++m) energy[static_cast<std::size_t>(m)] = sums_.AboutLine(m, m + length);
    const auto quartile = energy.begin() + windows / 4;
    std::nth_element(energy.begin(), quartile, energy.end());
    quiet_ = std::sqrt(*quartile);
  }

  int Pick() {
    const Detection found = Detect(sums_, n_);
    if (found.start < 0) return -1;
    longest_ = std::min(kLongestBackground, kBackgroundWindows * found.length);
    const long from = std::max(0L, found.start - 3 * found.length), to = std::min(n_, found.start + 2 * found.length);
    long end = SplitByVariance(sums_, from, to, found.start + found.length - 1);
    if (end < 0) end = found.start;
    long pick = PickFromBoth(end);
    if (pick < 0) return -1;  // nothing stands far enough out of the background
    if (!tone_) {
      // No mains in the background: its quiet stretch may end before a slow first swing that
      // the split above takes for background.
      const long earlier = SplitByVariance(sums_, from, to, found.start + found.length * 3 / 4 - 1);
      if (earlier > 0 && earlier < end) {
        const long again = PickFromBoth(earlier);
        if (again >= 0 && again < pick && !tone_) pick = again;
      }
    }
    return pick < n_ - 1 ? static_cast<int>(pick) : -1;
  }

 private:
  // The break with the background of what lies before `end`, then once more with the
  // background of what lies before that break; never earlier than the first.
  long PickFromBoth(long end) {
    long pick = PickAfter(end);
    const bool tone = tone_;
    if (pick >= kShortestModel && pick < end) pick = std::max(pick, PickAfter(pick));
    tone_ = tone;
    return pick;
  }

  // The break with the background of the samples before `end`: the first sample from `end` on
  // that stands kStrong spreads out of it, read back to where its excursion begins. -1 when no
  // sample stands out.
  long PickAfter(long end) {
    const long from = std::max(0L, end - longest_);
    Background bg;
    if (end - from >= kShortestModel) {
      bg = FitBackground(x_, from, end);
    } else {
      // Too short to model: the level of its first half, the spread of the quiet windows.
      bg.from = from;
      bg.to = end;
      std::vector<double> head(x_.begin() + from, x_.begin() + from + std::max(1L, (end - from + 1) / 2));
      const auto middle = head.begin() + static_cast<long>(head.size() / 2);
      std::nth_element(head.begin(), middle, head.end());
      bg.coefficients[0] = *middle;
      bg.spread = quiet_;
    }
    tone_ = bg.omega > 0.0;
    // A line leaves the mains in its spread: never less than the quiet windows show.
    const double spread = std::max(tone_ ? bg.spread : std::max(bg.spread, quiet_), 1e-12);
    auto excursion = [&](long i) { return (x_[static_cast<std::size_t>(i)] - bg.At(i)) / spread; };
    // A break needs a sample after it: the last one never starts one.
    long strong = -1;
    for (long i = end; i < n_ - 1; ++i) {
      if (std::fabs(excursion(i)) > kStrong) {
        strong = i;
        break;
      }
    }
    if (strong < 0) return -1;
    double sum = 0.0, best = -1.0;
    long pick = strong;
    for (long i = strong; i >= bg.from; --i) {
      const double z = excursion(i);
      sum += z * z - kLevel;
      if (sum > best) {
        best = sum;
        pick = i;
      }
    }
    // The break begins a run of samples beyond the level on one side: a lone sample there
    // just before it is noise.
    auto beyond = [&](long i) { return excursion(i) * excursion(i) >= kLevel; };
    auto side = [&](long i) { return excursion(i) > 0.0; };
    while (pick < strong && !(beyond(pick) && beyond(pick + 1) && side(pick) == side(pick + 1))) ++pick;
    return pick;
  }

  std::vector<double> x_;
  long n_;
  Sums sums_;
  double quiet_ = 0.0;
  long longest_ = kLongestBackground;
  bool tone_ = false;
};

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

namespace {

// Akaike's split of [from, to) (variance about each part's line): the split, how much it lowers
// n log var against the stretch left whole, and the variance after it against before it.
struct Split {
  long at = -1;
  double gain = 0.0, ratio = 0.0;
};

Split AicSplit(const Sums& sums, long from, long to) {
  Split s;
  const long count = to - from;
  if (count < 16) return s;
  const double whole = static_cast<double>(count) * std::log(std::max(sums.AboutLine(from, to), 1e-30));
  double best = HUGE_VAL;
  for (long k = from + 3; k <= to - 3; ++k) {
    const double fit = static_cast<double>(k - from) * std::log(std::max(sums.AboutLine(from, k), 1e-30)) +
                       static_cast<double>(to - k) * std::log(std::max(sums.AboutLine(k, to), 1e-30));
    if (fit < best) {
      best = fit;
      s.at = k;
    }
  }
  s.gain = whole - best;
  s.ratio = sums.AboutLine(s.at, to) / std::max(sums.AboutLine(from, s.at), 1e-30);
  return s;
}

// The break of a trace: where the background model is left. Where the trace's hum was taken off
// (what is left before the break is then little more than noise and a slow drift), Akaike's split
// of the stretch before it, when the trace is clearly louder after the split than before it, read
// on to where the trace first leaves the line of the quiet part.
int Finish(std::vector<double> z, bool humOff = false) {
  const Sums sums(z);
  const long n = static_cast<long>(z.size());
  const std::vector<double> samples = z;
  long pick = TracePicker(std::move(z)).Pick();
  if (pick < 0 || !humOff) return pick;
  const Split split = AicSplit(sums, std::max(0L, pick - kRefineBefore), std::min(n, pick + kRefineAfter));
  if (split.at >= 0 && split.at < pick) {
    const long end = std::min(n, pick + kRefineAfter), length = end - split.at, from = split.at - length;
    if (from >= 0 && sums.AboutLine(split.at, end) >= kRefineRatio * std::max(sums.AboutLine(from, split.at), 1e-30)) {
      const double level = kRefineLevel * std::sqrt(sums.AboutLine(from, split.at));
      // From the first of two samples beyond the level on one side.
      auto excursion = [&](long i) { return samples[static_cast<std::size_t>(i)] - sums.LineAt(from, split.at, i); };
      long at = split.at;
      while (at < pick && !(std::fabs(excursion(at)) > level && std::fabs(excursion(at + 1)) > level &&
                            (excursion(at) > 0) == (excursion(at + 1) > 0)))
        ++at;
      pick = at;
    }
  }
  return pick < n - 1 ? static_cast<int>(pick) : -1;
}

}  // namespace

int TimePicker::Pick(const std::vector<double>& samples) {
  const long n = static_cast<long>(samples.size());
  if (n < kShortestTrace) return -1;
  std::vector<double> x(samples);
  for (double& v : x) {
    if (!std::isfinite(v)) v = 0.0;
  }
  std::vector<double> sorted = x;
  const auto middle = sorted.begin() + n / 2;
  std::nth_element(sorted.begin(), middle, sorted.end());
  const double median = *middle;
  for (double& v : x) v -= median;
  double share = 1.0;
  const Model hum = TraceHum(x, &share);
  if (hum.tones == 0) return Finish(std::move(x));
  std::vector<double> y = x;
  std::vector<double> tone;
  hum.Evaluate(0, n, tone);
  for (long k = 0; k < n; ++k) y[static_cast<std::size_t>(k)] -= tone[static_cast<std::size_t>(k)];
  // The hum holds before the first thing that stands out of the trace with it or without it:
  // the drift's polynomial leaves less there with it taken off.
  long head = n;
  const Detection found = Detect(Sums(x), n);
  if (found.start >= 0) head = found.start;
  head = std::min(head, kLongestBackground);
  // A stretch shorter than one period of the hum shows little of it: the hum is taken off there
  // only where it towers over what it leaves.
  if (static_cast<double>(head) * hum.omega < 2.0 * kPi && !(share < kTowering))
    return Finish(std::move(x));
  if (head >= 4) {
    Model withHum = PolynomialOver(0, head), without = withHum;
    const double leftWith = Fit(y, 0, head, nullptr, withHum), leftWithout = Fit(x, 0, head, nullptr, without);
    if (!(leftWith <= kHumHolds * leftWithout)) return Finish(std::move(x));
  }
  return Finish(std::move(y), true);
}

namespace {

// Where the sample interval is known, the mains (50 or 60 Hz, with its odd harmonics) is a tone
// of known frequency, and the background of a trace is fitted as it goes: the drift's polynomial
// and the mains over the stretch just before each point, that stretch no longer than
// kBackgroundSeconds (about two periods of the mains; the drift is a polynomial over no more), and
// what follows it compared with the model carried on.
constexpr double kMainsHz[] = {50.0, 60.0};
constexpr double kBackgroundSeconds = 0.04;
// The relative rounding of a fit's arithmetic.
constexpr double kRounding = 1e-9;
// The mains is fitted over a stretch that holds at least this many periods of it.
constexpr double kTonePeriods = 0.25;
// A harmonic of the mains is fitted where, over the quietest stretch, it stands above kPresent
// times the spread the fit leaves (a notch filter has taken the fundamental off).
constexpr double kPresent = 0.3;
// The break found is sought again by Akaike's split of the kAicSeconds before where the trace
// leaves the background.
constexpr double kAicSeconds = 0.03;
// The drift is a line over a stretch shorter than kLineSeconds, a parabola over one shorter than
// kParabolaSeconds, a cubic over a longer one.
constexpr double kLineSeconds = 0.005;
constexpr double kParabolaSeconds = 0.02;
// The first stretch fitted.
constexpr long kFirstStretch = 4;
// The stretch is carried on by an eighth of its length at a time.
constexpr long kStepParts = 8;
// Each model is compared with the samples over kHorizon times its stretch after it.
constexpr double kHorizon = 0.25;
// A sample leaves the background when it lies kLeave spreads from the model; with few degrees of
// freedom the spread is less sure and the bar higher by kLeave * kFewFreedoms / freedoms.
constexpr double kLeave = 6.0;
constexpr double kFewFreedoms = 4.0;
// The break: from the sample that leaves the background, read back for as long as the squared
// excursions, in units of the spread, add up beyond kExcursion each.
constexpr double kExcursion = 4.0;
// The excursion still leaves the background fitted before its start by kConfirm times the bar.
constexpr double kConfirm = 0.6;

struct StretchFit {
  Model model;
  double spread = 0.0;  // of the samples about the model
  int freedoms = 0;
  double inverse[kMaxTerms][kMaxTerms] = {};  // of the normal matrix
};

// Least squares of the model over [from, to) by Cholesky: the coefficients into the model, the
// inverse of the normal matrix into `inverse` (for how sure a value carried on is), the mean
// square left. HUGE_VAL when the columns do not tell the terms apart.
double FitSure(const std::vector<double>& x, long from, long to, Model& m, double inverse[kMaxTerms][kMaxTerms]) {
  const int terms = m.Terms();
  double a[kMaxTerms][kMaxTerms] = {}, b[kMaxTerms] = {}, f[kMaxTerms];
  Model::Rows rows(m, from);
  for (long k = from; k < to; ++k, rows.Next()) {
    rows.Fill(f);
    const double v = x[static_cast<std::size_t>(k)];
    for (int i = 0; i < terms; ++i) {
      for (int j = i; j < terms; ++j) a[i][j] += f[i] * f[j];
      b[i] += f[i] * v;
    }
  }
  double diagonal = 0.0;
  for (int i = 0; i < terms; ++i) diagonal = std::max(diagonal, a[i][i]);
  if (!(diagonal > 0.0)) return HUGE_VAL;
  // The lower factor L of a = L L^T, in place below the diagonal.
  double l[kMaxTerms][kMaxTerms] = {};
  for (int j = 0; j < terms; ++j) {
    double d = a[j][j];
    for (int k = 0; k < j; ++k) d -= l[j][k] * l[j][k];
    if (!(d > 1e-12 * diagonal)) return HUGE_VAL;
    l[j][j] = std::sqrt(d);
    for (int i = j + 1; i < terms; ++i) {
      double v = a[j][i];
      for (int k = 0; k < j; ++k) v -= l[i][k] * l[j][k];
      l[i][j] = v / l[j][j];
    }
  }
  // The inverse of L, then a^-1 = L^-T L^-1.
  double li[kMaxTerms][kMaxTerms] = {};
  for (int i = 0; i < terms; ++i) {
    li[i][i] = 1.0 / l[i][i];
    for (int j = 0; j < i; ++j) {
      double v = 0.0;
      for (int k = j; k < i; ++k) v -= l[i][k] * li[k][j];
      li[i][j] = v / l[i][i];
    }
  }
  for (int i = 0; i < terms; ++i) {
    for (int j = 0; j < terms; ++j) {
      double v = 0.0;
      for (int k = std::max(i, j); k < terms; ++k) v += li[k][i] * li[k][j];
      inverse[i][j] = v;
    }
  }
  for (int i = 0; i < terms; ++i) {
    double v = 0.0;
    for (int j = 0; j < terms; ++j) v += inverse[i][j] * b[j];
    m.beta[i] = v;
  }
  for (int j = terms; j < kMaxTerms; ++j) m.beta[j] = 0.0;
  double left = 0.0;
  Model::Rows again(m, from);
  for (long k = from; k < to; ++k, again.Next()) {
    const double e = x[static_cast<std::size_t>(k)] - again.Value();
    left += e * e;
  }
  return left / static_cast<double>(std::max(1L, to - from));
}

// The model of [from, to): the drift's polynomial and the mains at `omega` (0 for none) with its
// odd harmonics, no more terms than a third of the samples.
bool FitStretch(const std::vector<double>& x, long from, long to, double omega, double interval, StretchFit& out,
                unsigned present = ~0u) {
  const long count = to - from;
  Model m;
  m.centre = static_cast<double>(from + to - 1) / 2.0;
  m.scale = 2.0 / std::max(1.0, static_cast<double>(count));
  const double seconds = static_cast<double>(count) * interval;
  m.degree = std::min(DegreeFor(count), seconds < kLineSeconds ? 1 : (seconds < kParabolaSeconds ? 2 : 3));
  m.omega = omega;
  m.tones = omega > 0.0 && static_cast<double>(count) * omega >= kTonePeriods * 2.0 * kPi ? TonesOf(omega) : 0;
  m.present = present;
  while (m.Terms() * 3 > count && m.tones > 0) --m.tones;
  while (m.Terms() * 3 > count && m.degree > 0) --m.degree;
  for (;;) {
    const double left = FitSure(x, from, to, m, out.inverse);
    if (left < HUGE_VAL) {
      out.model = m;
      out.freedoms = static_cast<int>(count) - m.Terms();
      out.spread = std::sqrt(left * static_cast<double>(count) / std::max(1, out.freedoms));
      // What a fit leaves of a stretch with no spread is the rounding of its arithmetic: no
      // spread is taken below that.
      double level = 0.0;
      for (long k = from; k < to; ++k) level = std::max(level, std::fabs(x[static_cast<std::size_t>(k)]));
      out.spread = std::max(out.spread, kRounding * level);
      return true;
    }
    if (m.tones > 0) {
      --m.tones;
    } else if (m.degree > 0) {
      --m.degree;
    } else {
      return false;
    }
  }
}

// The excursions of x from the model over [from, to), each in units of how far the sample may
// stray from the model there: the spread, and how unsure the model is where it is carried on.
std::vector<double> Excursions(const std::vector<double>& x, const StretchFit& b, long from, long to) {
  std::vector<double> e(static_cast<std::size_t>(std::max(0L, to - from)));
  const int terms = b.model.Terms();
  const double spread = std::max(b.spread, 1e-300);
  double f[kMaxTerms];
  Model::Rows rows(b.model, from);
  for (long k = from; k < to; ++k, rows.Next()) {
    rows.Fill(f);
    double value = 0.0, unsure = 0.0;
    for (int i = 0; i < terms; ++i) {
      value += b.model.beta[i] * f[i];
      double v = 0.0;
      for (int j = 0; j < terms; ++j) v += b.inverse[i][j] * f[j];
      unsure += f[i] * v;
    }
    e[static_cast<std::size_t>(k - from)] = (x[static_cast<std::size_t>(k)] - value) / (spread * std::sqrt(1.0 + std::max(0.0, unsure)));
  }
  return e;
}

// Read back from `leaves` (a sample that leaves the background) to no earlier than `earliest`:
// the start of the run whose squared excursions add up beyond kExcursion each.
long ReadBack(const std::vector<double>& x, const StretchFit& b, long earliest, long leaves) {
  const std::vector<double> e = Excursions(x, b, earliest, leaves + 1);
  double sum = 0.0, best = -HUGE_VAL;
  long start = leaves;
  for (long k = leaves; k >= earliest; --k) {
    const double v = e[static_cast<std::size_t>(k - earliest)];
    sum += v * v - kExcursion;
    if (sum > best) {
      best = sum;
      start = k;
    }
  }
  return start;
}

// The break of a trace whose mains lies at `omega` radians per sample (0 for none). The
// background is fitted over the stretch before each point and compared with what follows; where a
// sample leaves it by far, the excursion is read back to where it begins, the background fitted
// again over the stretch before that start, and the excursion taken only where it still leaves
// that background (a model carried on too far leaves the samples by itself).
long BreakOver(const std::vector<double>& x, double omega, unsigned present, double interval, long longest,
               long* leaving = nullptr) {
  const long n = static_cast<long>(x.size());
  for (long to = kFirstStretch; to < n - 1;) {
    const long from = std::max(0L, to - longest);
    StretchFit b;
    const long step = std::max(1L, (to - from) / kStepParts);
    const long end = std::min(n - 1, to + std::max(step, std::lround(static_cast<double>(to - from) * kHorizon)));
    if (FitStretch(x, from, to, omega, interval, b, present) && b.freedoms > 0) {
      double bar = kLeave * (1.0 + kFewFreedoms / b.freedoms);
      // How well the model of the stretch less its last part carries on over that part: where
      // it strays by more than the spread, the model carried on strays as much.
      const long hold = std::min(end - to, (to - from) / 4);
      StretchFit h;
      if (hold >= 1 && FitStretch(x, from, to - hold, omega, interval, h, present) && h.freedoms > 0) {
        const std::vector<double> held = Excursions(x, h, to - hold, to);
        double square = 0.0;
        for (double v : held) square += v * v;
        bar *= std::max(1.0, std::sqrt(square / static_cast<double>(held.size())));
      }
      const std::vector<double> e = Excursions(x, b, to, std::min(n, end + 1));
      for (long k = to; k < end; ++k) {
        const bool next = k + 1 >= n || std::fabs(e[static_cast<std::size_t>(k + 1 - to)]) > bar / 2;
        if (!(std::fabs(e[static_cast<std::size_t>(k - to)]) > bar && next)) continue;
        const long start = ReadBack(x, b, from, k);
        const long before = std::max(0L, start - longest);
        StretchFit c;
        if (start - before < kFirstStretch || !FitStretch(x, before, start, omega, interval, c, present) || c.freedoms <= 0) {
          if (leaving) *leaving = k;
          return start;
        }
        const double again = kConfirm * kLeave * (1.0 + kFewFreedoms / c.freedoms);
        const std::vector<double> f = Excursions(x, c, start, std::min(n, k + 2));
        bool leaves = false;
        for (long j = start; j <= k && !leaves; ++j) {
          const bool after = j + 1 >= n || std::fabs(f[static_cast<std::size_t>(j + 1 - start)]) > again / 2;
          leaves = std::fabs(f[static_cast<std::size_t>(j - start)]) > again && after;
        }
        if (!leaves) break;
        if (leaving) *leaving = k;
        return std::max(start - (start - before) / kStepParts, ReadBack(x, c, before, k));
      }
    }
    to = std::min(n - 1, to + step);
  }
  return -1;
}

// The mains of the trace in radians per sample: of 50 and 60 Hz, the one whose fit leaves less
// over the quietest stretch of `longest` samples; 0 when neither lies below the highest harmonic
// fitted.
struct Mains {
  double omega = 0.0;      // radians per sample; 0 for none
  unsigned present = 0u;   // the harmonics that stand above the spread (bit h for kHarmonics[h])
};

Mains TraceMains(const std::vector<double>& x, double interval, long longest) {
  const long n = static_cast<long>(x.size());
  double least = HUGE_VAL;
  Mains best;
  for (double hz : kMainsHz) {
    const double omega = 2.0 * kPi * hz * interval;
    if (TonesOf(omega) == 0) continue;
    const long length = std::min(n, std::max(longest, std::lround(kTonePeriods * 2.0 * kPi / omega) + 1));
    for (long from = 0; from + length <= n; from += std::max(1L, length / 4)) {
      StretchFit b;
      if (FitStretch(x, from, from + length, omega, interval, b) && b.spread < least) {
        least = b.spread;
        best.omega = omega;
        best.present = 0u;
        for (int h = 0; h < b.model.tones; ++h) {
          const double size = std::hypot(b.model.beta[b.model.degree + 1 + 2 * h], b.model.beta[b.model.degree + 2 + 2 * h]);
          if (size >= kPresent * b.spread) best.present |= 1u << h;
        }
      }
    }
  }
  if (best.present == 0u) best.omega = 0.0;
  return best;
}
}  // namespace

// Akaike's split of the trace, with the mains fitted over the stretch before `pick` taken off,
// over the kAicSeconds before `end`: the split when the trace is kRefineRatio times louder after
// it than before it, else `pick`.
long SplitBefore(const std::vector<double>& x, long pick, long end, double omega, unsigned present, double interval,
                 long longest) {
  const long n = static_cast<long>(x.size());
  std::vector<double> y = x;
  const long before = std::max(0L, pick - longest);
  StretchFit b;
  if (omega > 0.0 && FitStretch(x, before, pick, omega, interval, b, present) && b.model.tones > 0) {
    Model tones = b.model;
    for (int j = 0; j <= tones.degree; ++j) tones.beta[j] = 0.0;
    std::vector<double> hum;
    tones.Evaluate(0, n, hum);
    for (long k = 0; k < n; ++k) y[static_cast<std::size_t>(k)] -= hum[static_cast<std::size_t>(k)];
  }
  const long span = std::max(4 * kFirstStretch, std::lround(kAicSeconds / interval));
  const Sums sums(y);
  const Split split = AicSplit(sums, std::max(0L, end - span), std::min(n, end));
  return split.at >= 0 && split.ratio >= kRefineRatio ? split.at : pick;
}

namespace {

// The noise of the trace: over windows of kNoiseSeconds (at least kNoiseWindow samples), the spread
// the background model leaves, a kQuietShare-th up from the least (a clipped stretch, with no
// spread at all, left out).
constexpr double kNoiseSeconds = 0.004;
constexpr long kNoiseWindow = 64;
constexpr std::size_t kQuietShare = 10;
constexpr double kClipped = 1e-6;

double TraceNoise(const std::vector<double>& x, const Mains& mains, double interval) {
  const long n = static_cast<long>(x.size());
  const long length = std::min(n, std::max(kNoiseWindow, std::lround(kNoiseSeconds / interval)));
  std::vector<double> spreads;
  for (long from = 0; from + length <= n; from += std::max(1L, length / 2)) {
    StretchFit b;
    if (FitStretch(x, from, from + length, mains.omega, interval, b, mains.present)) spreads.push_back(b.spread);
  }
  std::sort(spreads.begin(), spreads.end());
  const double typical = spreads.empty() ? 0.0 : spreads[spreads.size() / 2];
  spreads.erase(spreads.begin(), std::lower_bound(spreads.begin(), spreads.end(), kClipped * typical));
  return spreads.empty() ? 0.0 : spreads[spreads.size() / kQuietShare];
}

// The mains of the whole trace where it is steady: a tone with its harmonics of constant size over
// the trace, fitted over the quiet blocks of kBlockSeconds together with a cubic of each block (the
// drift), its frequency refined within kMainsRange of the nominal one. A block is quiet where what
// the fit leaves there is within kQuietBlock times the noise. None (empty) where the quiet blocks
// hold less than kSteadyPeriods of the fundamental.
constexpr double kBlockSeconds = 0.02;
constexpr double kQuietBlock = 1.15;
constexpr double kSteadyPeriods = 8.0;
constexpr double kMainsRange = 0.01;
constexpr int kBlockDegree = 3;
constexpr int kGoldenSteps = 24;
constexpr int kPasses = 3;

class SteadyHum {
 public:
  SteadyHum(const std::vector<double>& x, const Mains& mains, long block)
      : block_(block), blocks_(static_cast<long>(x.size()) / block), n_(static_cast<long>(x.size())) {
    for (int h = 0; h < TonesOf(mains.omega); ++h)
      if ((mains.present >> h) & 1u) harmonics_.push_back(kHarmonics[h]);
    // An orthonormal cubic over a block (Gram-Schmidt of 1, u, u^2, u^3), and each block's samples
    // less their cubic (what a tone is fitted to there).
    cubic_.assign(kBlockDegree + 1, std::vector<double>(static_cast<std::size_t>(block_)));
    for (int d = 0; d <= kBlockDegree; ++d) {
      std::vector<double>& q = cubic_[static_cast<std::size_t>(d)];
      for (long k = 0; k < block_; ++k) {
        const double u = 2.0 * static_cast<double>(k) / static_cast<double>(block_) - 1.0;
        double p = 1.0;
        for (int e = 0; e < d; ++e) p *= u;
        q[static_cast<std::size_t>(k)] = p;
      }
      for (int e = 0; e < d; ++e) Remove(cubic_[static_cast<std::size_t>(e)], q);
      double norm = 0.0;
      for (double v : q) norm += v * v;
      norm = std::sqrt(norm);
      for (double& v : q) v /= norm;
    }
    samples_.assign(x.begin(), x.begin() + blocks_ * block_);
    left_.assign(static_cast<std::size_t>(blocks_), 0.0);
    for (long b = 0; b < blocks_; ++b) {
      std::vector<double> v(samples_.begin() + b * block_, samples_.begin() + (b + 1) * block_);
      for (const std::vector<double>& q : cubic_) Remove(q, v);
      double square = 0.0;
      for (double e : v) square += e * e;
      left_[static_cast<std::size_t>(b)] = square;
    }
  }
  long Blocks() const { return blocks_; }
  int Columns() const { return 2 * static_cast<int>(harmonics_.size()); }

  // The fit at `omega` over the blocks marked quiet: the mean square left, the coefficients into
  // beta, each block's spread into `spreads` when given. A block's tones are those of the first
  // block turned by its start: the tones less their cubic are worked out once.
  double Fit(double omega, const std::vector<char>& quiet, double* beta, std::vector<double>* spreads = nullptr) const {
    const int columns = Columns();
    if (columns == 0) return HUGE_VAL;
    std::vector<std::vector<double>> t(static_cast<std::size_t>(columns), std::vector<double>(static_cast<std::size_t>(block_)));
    for (std::size_t h = 0; h < harmonics_.size(); ++h) {
      for (long k = 0; k < block_; ++k) {
        const double phase = harmonics_[h] * omega * static_cast<double>(k);
        t[2 * h][static_cast<std::size_t>(k)] = std::cos(phase);
        t[2 * h + 1][static_cast<std::size_t>(k)] = std::sin(phase);
      }
      for (const std::vector<double>& q : cubic_) {
        Remove(q, t[2 * h]);
        Remove(q, t[2 * h + 1]);
      }
    }
    double tt[kMaxTerms][kMaxTerms] = {};
    for (int i = 0; i < columns; ++i)
      for (int j = 0; j < columns; ++j) tt[i][j] = Dot(t[static_cast<std::size_t>(i)].data(), t[static_cast<std::size_t>(j)].data(), block_);
    // Per block: its turn, the tones' products with its samples.
    std::vector<double> turns(static_cast<std::size_t>(blocks_ * columns * columns), 0.0);
    std::vector<double> tx(static_cast<std::size_t>(blocks_ * columns), 0.0);
    double g[kMaxTerms][kMaxTerms + 1] = {};
    double count = 0.0, total = 0.0;
    for (long b = 0; b < blocks_; ++b) {
      const bool in = quiet[static_cast<std::size_t>(b)] != 0;
      if (!in && !spreads) continue;
      double* m = &turns[static_cast<std::size_t>(b * columns * columns)];
      for (std::size_t h = 0; h < harmonics_.size(); ++h) {
        const double start = harmonics_[h] * omega * static_cast<double>(b * block_);
        const double c = std::cos(start), s = std::sin(start);
        const std::size_t cos = 2 * h, sin = 2 * h + 1, w = static_cast<std::size_t>(columns);
        m[cos * w + cos] = c;
        m[sin * w + cos] = -s;
        m[cos * w + sin] = s;
        m[sin * w + sin] = c;
      }
      double* r = &tx[static_cast<std::size_t>(b * columns)];
      for (int i = 0; i < columns; ++i) {
        r[i] = Turned(t, m, i, columns, b);
      }
      if (!in) continue;
      // g += M^T (T^T T) M, and M^T T^T x.
      double turned[kMaxTerms][kMaxTerms];
      Turn(tt, m, columns, turned);
      for (int i = 0; i < columns; ++i) {
        for (int j = 0; j < columns; ++j) g[i][j] += turned[i][j];
        g[i][columns] += r[i];
      }
      count += static_cast<double>(block_ - kBlockDegree - 1);
      total += left_[static_cast<std::size_t>(b)];
    }
    double rhs[kMaxTerms];
    for (int i = 0; i < columns; ++i) rhs[i] = g[i][columns];
    if (!(count > 0.0) || !Solve(g, columns, beta)) return HUGE_VAL;
    double left = total;
    for (int i = 0; i < columns; ++i) left -= beta[i] * rhs[i];
    if (spreads) {
      spreads->assign(static_cast<std::size_t>(blocks_), 0.0);
      for (long b = 0; b < blocks_; ++b) {
        const double* m = &turns[static_cast<std::size_t>(b * columns * columns)];
        const double* r = &tx[static_cast<std::size_t>(b * columns)];
        // |x - C beta|^2 = |x|^2 - 2 beta^T C^T x + beta^T C^T C beta, with C = T M.
        double square = left_[static_cast<std::size_t>(b)], fitted = 0.0;
        double turned[kMaxTerms][kMaxTerms];
        Turn(tt, m, columns, turned);
        for (int i = 0; i < columns; ++i) {
          square -= 2.0 * beta[i] * r[i];
          for (int j = 0; j < columns; ++j) fitted += beta[i] * turned[i][j] * beta[j];
        }
        (*spreads)[static_cast<std::size_t>(b)] =
            std::sqrt(std::max(0.0, square + fitted) / static_cast<double>(block_ - kBlockDegree - 1));
      }
    }
    return std::max(0.0, left) / count;
  }

  // The tones at `omega` with coefficients beta over the whole trace.
  std::vector<double> Tones(double omega, const double* beta) const {
    std::vector<double> out(static_cast<std::size_t>(n_), 0.0);
    for (std::size_t h = 0; h < harmonics_.size(); ++h) {
      // Turned sample by sample, set afresh every block so that no error builds up.
      const double step = harmonics_[h] * omega;
      const double sc = std::cos(step), ss = std::sin(step);
      double c = 1.0, s = 0.0;
      for (long k = 0; k < n_; ++k) {
        if (k % block_ == 0) {
          c = std::cos(step * static_cast<double>(k));
          s = std::sin(step * static_cast<double>(k));
        }
        out[static_cast<std::size_t>(k)] += beta[2 * h] * c + beta[2 * h + 1] * s;
        const double next = c * sc - s * ss;
        s = s * sc + c * ss;
        c = next;
      }
    }
    return out;
  }

 private:
  // Column i of block b's tones (T M) dotted with the block's samples.
  double Turned(const std::vector<std::vector<double>>& t, const double* m, int i, int columns, long b) const {
    const double* x = &samples_[static_cast<std::size_t>(b * block_)];
    double v = 0.0;
    for (int p = 0; p < columns; ++p) {
      const double factor = m[p * columns + i];
      if (factor != 0.0) v += factor * Dot(t[static_cast<std::size_t>(p)].data(), x, block_);
    }
    return v;
  }
  // M^T a M.
  static void Turn(const double a[kMaxTerms][kMaxTerms], const double* m, int columns, double out[kMaxTerms][kMaxTerms]) {
    double am[kMaxTerms][kMaxTerms];
    for (int p = 0; p < columns; ++p)
      for (int j = 0; j < columns; ++j) {
        double v = 0.0;
        for (int q = 0; q < columns; ++q) v += a[p][q] * m[q * columns + j];
        am[p][j] = v;
      }
    for (int i = 0; i < columns; ++i)
      for (int j = 0; j < columns; ++j) {
        double v = 0.0;
        for (int p = 0; p < columns; ++p) v += m[p * columns + i] * am[p][j];
        out[i][j] = v;
      }
  }
  static double Dot(const double* a, const double* b, long count) {
    double v = 0.0;
    for (long k = 0; k < count; ++k) v += a[k] * b[k];
    return v;
  }
  static void Remove(const std::vector<double>& unit, std::vector<double>& v) {
    const double dot = Dot(unit.data(), v.data(), static_cast<long>(v.size()));
    for (std::size_t k = 0; k < v.size(); ++k) v[k] -= dot * unit[k];
  }
  // Gauss-Jordan with partial pivoting of the n x (n+1) system a.
  static bool Solve(double a[kMaxTerms][kMaxTerms + 1], int n, double* out) {
    double diagonal = 0.0;
    for (int i = 0; i < n; ++i) diagonal = std::max(diagonal, std::fabs(a[i][i]));
    if (!(diagonal > 0.0)) return false;
    for (int p = 0; p < n; ++p) {
      int pivot = p;
      for (int i = p + 1; i < n; ++i)
        if (std::fabs(a[i][p]) > std::fabs(a[pivot][p])) pivot = i;
      for (int j = 0; j <= n; ++j) std::swap(a[p][j], a[pivot][j]);
      if (!(std::fabs(a[p][p]) > 1e-12 * diagonal)) return false;
      for (int i = 0; i < n; ++i) {
        if (i == p) continue;
        const double f = a[i][p] / a[p][p];
        for (int j = p; j <= n; ++j) a[i][j] -= f * a[p][j];
      }
    }
    for (int i = 0; i < n; ++i) out[i] = a[i][n] / a[i][i];
    return true;
  }

  long block_, blocks_, n_;
  std::vector<int> harmonics_;
  std::vector<std::vector<double>> cubic_;
  std::vector<double> samples_, left_;
};

// The steady mains of the trace (empty for none).
std::vector<double> SteadyMains(const std::vector<double>& x, const Mains& mains, double interval, double noise) {
  const long n = static_cast<long>(x.size());
  if (mains.omega <= 0.0 || mains.present == 0u || !(noise > 0.0)) return {};
  const long block = std::max(4L * (kBlockDegree + 1), std::lround(kBlockSeconds / interval));
  if (block * 2 > n) return {};
  const SteadyHum hum(x, mains, block);
  if (hum.Columns() == 0) return {};
  double beta[kMaxTerms] = {};
  std::vector<char> quiet(static_cast<std::size_t>(hum.Blocks()), 1);
  std::vector<double> spreads(quiet.size());
  double omega = mains.omega;
  // The quiet blocks: first by the model of each block on its own, then by the fit over the
  // quiet ones.
  for (long b = 0; b < hum.Blocks(); ++b) {
    StretchFit own;
    spreads[static_cast<std::size_t>(b)] =
        FitStretch(x, b * block, (b + 1) * block, mains.omega, interval, own, mains.present) ? own.spread : HUGE_VAL;
  }
  double reference = noise;
  for (int pass = 0; pass < kPasses; ++pass) {
    if (pass > 0 && !(hum.Fit(omega, quiet, beta, &spreads) < HUGE_VAL)) return {};
    const double bar = kQuietBlock * reference;
    long held = 0;
    std::vector<char> next(quiet.size());
    std::vector<double> kept;
    for (std::size_t b = 0; b < quiet.size(); ++b) {
      next[b] = spreads[b] <= bar ? 1 : 0;
      held += next[b];
      if (next[b]) kept.push_back(spreads[b]);
    }
    if (static_cast<double>(held * block) * omega < kSteadyPeriods * 2.0 * kPi) {
      if (pass == 0) return {};
      break;
    }
    quiet = next;
    std::nth_element(kept.begin(), kept.begin() + static_cast<long>(kept.size() / 2), kept.end());
    reference = kept[kept.size() / 2];
    {
      // The frequency: the least left over a grid across the range, then golden sections.
      long first = -1, last = -1;
      for (long b = 0; b < hum.Blocks(); ++b)
        if (quiet[static_cast<std::size_t>(b)]) {
          if (first < 0) first = b;
          last = b;
        }
      const double span = static_cast<double>((last - first + 1) * block);
      const double step = 0.25 * 2.0 * kPi / span;
      double low = mains.omega * (1.0 - kMainsRange), high = mains.omega * (1.0 + kMainsRange);
      double best = HUGE_VAL, at = mains.omega;
      for (double w = low; w <= high; w += step) {
        const double left = hum.Fit(w, quiet, beta);
        if (left < best) {
          best = left;
          at = w;
        }
      }
      low = at - step;
      high = at + step;
      const double ratio = (std::sqrt(5.0) - 1.0) / 2.0;
      double a = high - ratio * (high - low), b = low + ratio * (high - low);
      double fa = hum.Fit(a, quiet, beta), fb = hum.Fit(b, quiet, beta);
      for (int i = 0; i < kGoldenSteps; ++i) {
        if (fa < fb) {
          high = b;
          b = a;
          fb = fa;
          a = high - ratio * (high - low);
          fa = hum.Fit(a, quiet, beta);
        } else {
          low = a;
          a = b;
          fa = fb;
          b = low + ratio * (high - low);
          fb = hum.Fit(b, quiet, beta);
        }
      }
      omega = (low + high) / 2.0;
    }
  }
  if (!(hum.Fit(omega, quiet, beta) < HUGE_VAL)) return {};
  // Nothing is taken off where no harmonic stands out of the noise.
  bool stands = false;
  for (int c = 0; c + 1 < hum.Columns(); c += 2) stands = stands || std::hypot(beta[c], beta[c + 1]) >= kPresent * noise;
  if (!stands) return {};
  return hum.Tones(omega, beta);
}

}  // namespace

namespace {

// A break is where the trace leaves its background: not before the first of two samples, on one
// side, kLeaveLevel times further from the background fitted over the stretch before `pick` than
// the samples may stray, sought from `pick` over half as long as that stretch (`pick` itself where
// none is found).
constexpr double kLeaveLevel = 3.0;
constexpr double kLeaveSeconds = 0.003;

long NoEarlier(const std::vector<double>& x, long pick, const Mains& mains, double interval, long longest) {
  const long n = static_cast<long>(x.size());
  const long before = std::max(0L, pick - longest);
  StretchFit b;
  if (pick - before < 2 * kFirstStretch || !FitStretch(x, before, pick, mains.omega, interval, b, mains.present) ||
      b.freedoms <= 0)
    return pick;
  const long end = std::min({n, pick + std::max(2L, (pick - before) / 2), pick + 2 + std::lround(kLeaveSeconds / interval)});
  const std::vector<double> e = Excursions(x, b, pick, end);
  for (long k = pick; k + 1 < end; ++k) {
    const double a = e[static_cast<std::size_t>(k - pick)], c = e[static_cast<std::size_t>(k + 1 - pick)];
    if (std::fabs(a) > kLeaveLevel && std::fabs(c) > kLeaveLevel && (a > 0) == (c > 0)) return k;
  }
  return pick;
}

}  // namespace

int TimePicker::Pick(const std::vector<double>& samples, double sampleInterval) {
  const long n = static_cast<long>(samples.size());
  if (!(sampleInterval > 0.0) || !std::isfinite(sampleInterval) || n < kShortestTrace) return Pick(samples);
  std::vector<double> x(samples);
  for (double& v : x) {
    if (!std::isfinite(v)) v = 0.0;
  }
  const long longest = std::max(4 * kFirstStretch, std::lround(kBackgroundSeconds / sampleInterval));
  // The steady mains taken off first; then the break as without the interval, else where the trace
  // leaves the background fitted before each point; never before the trace leaves the background.
  Mains mains = TraceMains(x, sampleInterval, longest);
  const std::vector<double> steady = SteadyMains(x, mains, sampleInterval, TraceNoise(x, mains, sampleInterval));
  for (std::size_t k = 0; k < steady.size(); ++k) x[k] -= steady[k];
  if (!steady.empty()) mains = TraceMains(x, sampleInterval, longest);
  long pick = Pick(x);
  if (pick < 0) {
    long leaves = -1;
    pick = BreakOver(x, mains.omega, mains.present, sampleInterval, longest, &leaves);
    if (pick >= 0) pick = SplitBefore(x, pick, leaves + 1, mains.omega, mains.present, sampleInterval, longest);
  }
  if (pick >= 0) pick = NoEarlier(x, pick, mains, sampleInterval, longest);
  return pick >= 0 && pick < n - 1 ? static_cast<int>(pick) : -1;
}
