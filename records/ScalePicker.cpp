// First-break picking without the sample interval: where something stands out of the trace's
// background, the background before it (offset, drift and mains hum) as a model, and the sample
// from which the trace leaves that model.
#include "records/ScalePicker.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include "dsp/Fft.h"

namespace {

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

int PickAtScales(const std::vector<double>& samples) {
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
  return TracePicker(std::move(x)).Pick();
}
