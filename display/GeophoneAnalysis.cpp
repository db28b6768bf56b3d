// The geophone test's analysis.
#include "display/GeophoneAnalysis.h"

#include <wx/log.h>
#include <wx/wfstream.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>

#include "records/TextCodec.h"

namespace GeophoneAnalysis {

int TestSampleCount(int sampleIntervalUs, int maxSamplesPerTrace) {
  const long long target =
      sampleIntervalUs == 0 ? 512 : (500000LL + sampleIntervalUs / 2) / sampleIntervalUs;
  long long count = 128;
  while (count < target && count < maxSamplesPerTrace) count *= 2;
  return static_cast<int>(std::min<long long>(count, std::max(maxSamplesPerTrace, 0)));
}

void FindPeak(const std::vector<double>& samples, TestResult& result) {
  double peak = 0.0;
  int index = 0;
  const size_t half = samples.size() / 2;
  for (size_t i = 0; i < half; ++i) {
    if (std::fabs(samples[i]) > std::fabs(peak)) {
      peak = samples[i];
      index = static_cast<int>(i);
    }
  }
  result.peak = peak;
  result.peakIndex = index;
}

namespace {

constexpr double kTwoPi = 6.283185307179586;
// The sample interval the fit works at when the trace is sampled faster (seconds).
constexpr double kFitInterval = 100e-6;
// The slowest drift the baseline follows over the trace's length (Hz).
constexpr double kDriftHz = 3.0;
// The part of what is left after baseline and hum that the oscillation must explain.
constexpr double kExplainedShare = 0.5;

// The baseline (a polynomial slow enough to follow the boards' drift) and the mains hum (50
// and 60 Hz with their second and third harmonics) as an orthonormal set of columns over the
// samples that count (`mask` 1; clipped samples 0), and the samples less their part in it.
class Nuisance {
 public:
  Nuisance(const std::vector<double>& x, const std::vector<double>& mask, double dt) : n_(x.size()) {
    const double duration = static_cast<double>(n_) * dt;
    const int degree = 2 + static_cast<int>(std::ceil(4.0 * kDriftHz * duration));
    std::vector<double> column(n_), previous(n_, 0.0), current(n_, 1.0);
    Add(Masked(current, mask));
    // Legendre polynomials of t scaled to -1 .. 1, by their recurrence.
    for (int k = 1; k <= degree; ++k) {
      for (std::size_t i = 0; i < n_; ++i) {
        const double t = n_ > 1 ? 2.0 * static_cast<double>(i) / static_cast<double>(n_ - 1) - 1.0 : 0.0;
        column[i] = ((2.0 * k - 1.0) * t * current[i] - (k - 1.0) * previous[i]) / k;
      }
      previous.swap(current);
      current = column;
      Add(Masked(current, mask));
    }
    for (double mains : {50.0, 60.0}) {
      for (int harmonic = 1; harmonic <= 3; ++harmonic) {
        const double hz = mains * harmonic;
        if (hz >= 0.45 / dt) continue;
        for (int phase = 0; phase < 2; ++phase) {
          for (std::size_t k = 0; k < n_; ++k) {
            const double angle = kTwoPi * hz * dt * static_cast<double>(k);
            column[k] = phase == 0 ? std::sin(angle) : std::cos(angle);
          }
          Add(Masked(column, mask));
        }
      }
    }
    rest_ = Masked(x, mask);
    ProjectOut(rest_.data(), 0, rest_.size());
  }

  // The samples less baseline and hum.
  const std::vector<double>& Rest() const { return rest_; }

  // The coefficients of a column that is zero outside from .. to - 1.
  void Coefficients(const double* v, std::size_t from, std::size_t to, std::vector<double>& out) const {
    out.assign(columns_.size(), 0.0);
    for (std::size_t j = 0; j < columns_.size(); ++j) {
      const double* q = columns_[j].data();
      double sum = 0;
      for (std::size_t k = from; k < to; ++k) sum += q[k] * v[k];
      out[j] = sum;
    }
  }

 private:
  static std::vector<double> Masked(const std::vector<double>& v, const std::vector<double>& mask) {
    std::vector<double> out(v.size());
    for (std::size_t k = 0; k < v.size(); ++k) out[k] = v[k] * mask[k];
    return out;
  }

  // Gram-Schmidt, twice for accuracy; a column that adds nothing new is left out.
  void Add(std::vector<double> v) {
    const double before = Dot(v, v);
    for (int pass = 0; pass < 2; ++pass) ProjectOut(v.data(), 0, v.size());
    const double norm = std::sqrt(Dot(v, v));
    if (!(norm > 1e-6 * std::sqrt(before))) return;
    for (double& value : v) value /= norm;
    columns_.push_back(std::move(v));
  }

  void ProjectOut(double* v, std::size_t from, std::size_t to) const {
    for (const std::vector<double>& q : columns_) {
      double sum = 0;
      for (std::size_t k = from; k < to; ++k) sum += q[k] * v[k];
      for (std::size_t k = from; k < to; ++k) v[k] -= sum * q[k];
    }
  }

  static double Dot(const std::vector<double>& a, const std::vector<double>& b) {
    double sum = 0;
    for (std::size_t k = 0; k < a.size(); ++k) sum += a[k] * b[k];
    return sum;
  }

  std::size_t n_;
  std::vector<std::vector<double>> columns_;
  std::vector<double> rest_;
};

// The least-squares fit of the damped oscillation (frequency f, damping h, starting at sample
// `start`, zero before) to what is left after baseline and hum; the two are fitted jointly.
class OscillationFit {
 public:
  OscillationFit(const Nuisance& nuisance, const std::vector<double>& mask, double dt)
      : nuisance_(nuisance), mask_(mask), dt_(dt) {}

  // The energy the oscillation explains; its amplitudes of e^(-at) sin and e^(-at) cos.
  double Explained(double hz, double h, std::size_t start, double* sine = nullptr, double* cosine = nullptr) {
    const std::vector<double>& r = nuisance_.Rest();
    const std::size_t n = r.size();
    const double w0 = kTwoPi * hz;
    const double decay = std::exp(-h * w0 * dt_);
    const double step = w0 * std::sqrt(std::max(0.0, 1.0 - h * h)) * dt_;
    u_.assign(n, 0.0);
    v_.assign(n, 0.0);
    // The columns by rotation from the start; they end where the envelope falls below 1e-9.
    double re = 1.0, im = 0.0;
    const double c = decay * std::cos(step), s = decay * std::sin(step);
    std::size_t end = start;
    double uu = 0, uv = 0, vv = 0, ur = 0, vr = 0;
    for (; end < n; ++end) {
      const double envelope = std::hypot(re, im);
      if (envelope < 1e-9) break;
      const double u = im * mask_[end], v = re * mask_[end];
      u_[end] = u;
      v_[end] = v;
      uu += u * u;
      uv += u * v;
      vv += v * v;
      ur += u * r[end];
      vr += v * r[end];
      const double nextRe = re * c - im * s;
      im = re * s + im * c;
      re = nextRe;
    }
    from_ = start;
    to_ = end;
    nuisance_.Coefficients(u_.data(), start, end, qu_);
    nuisance_.Coefficients(v_.data(), start, end, qv_);
    for (std::size_t j = 0; j < qu_.size(); ++j) {
      uu -= qu_[j] * qu_[j];
      uv -= qu_[j] * qv_[j];
      vv -= qv_[j] * qv_[j];
    }
    const double det = uu * vv - uv * uv;
    if (!(det > 1e-12 * uu * vv) || !(uu > 0) || !(vv > 0)) return 0.0;
    const double a = (vv * ur - uv * vr) / det;
    const double b = (uu * vr - uv * ur) / det;
    if (sine) *sine = a;
    if (cosine) *cosine = b;
    return a * ur + b * vr;
  }

  // The columns of the last call, and where they are not zero.
  const std::vector<double>& Sine() const { return u_; }
  const std::vector<double>& Cosine() const { return v_; }
  std::size_t From() const { return from_; }
  std::size_t To() const { return to_; }

 private:
  const Nuisance& nuisance_;
  const std::vector<double>& mask_;
  double dt_;
  std::vector<double> u_, v_, qu_, qv_;
  std::size_t from_ = 0, to_ = 0;
};

struct Point {
  double logF, h, value;
};

// The frequency and damping that explain the most for a start, by a coarse grid in log
// frequency and damping and a simplex search from its best point. `value` is minus the energy
// explained; 0 when nothing was.
Point BestOscillation(OscillationFit& oscillation, std::size_t start, double low, double high) {
  Point bestPoint{0, 0, 0};
  double best = 0;
  for (double f = low; f <= high; f *= 1.06) {
    for (double h = 0.05; h < 1.0; h += 0.15) {
      const double e = oscillation.Explained(f, h, start);
      if (e > best) {
        best = e;
        bestPoint = {std::log(f), h, -e};
      }
    }
  }
  if (!(best > 0)) return bestPoint;
  auto cost = [&](double logF, double h) {
    const double f = std::exp(logF);
    if (f < low || f > high || h < 0.01 || h > 0.99) return 0.0;
    return -oscillation.Explained(f, h, start);
  };
  Point simplex[3] = {{bestPoint.logF, bestPoint.h, 0}, {bestPoint.logF + 0.03, bestPoint.h, 0},
                      {bestPoint.logF, bestPoint.h + 0.05, 0}};
  for (Point& p : simplex) p.value = cost(p.logF, p.h);
  for (int iteration = 0; iteration < 200; ++iteration) {
    std::sort(std::begin(simplex), std::end(simplex),
              [](const Point& a, const Point& b) { return a.value < b.value; });
    if (std::fabs(simplex[2].logF - simplex[0].logF) < 1e-6 &&
        std::fabs(simplex[2].h - simplex[0].h) < 1e-6) {
      break;
    }
    const double cf = (simplex[0].logF + simplex[1].logF) / 2;
    const double ch = (simplex[0].h + simplex[1].h) / 2;
    auto along = [&](double t) {
      Point p{cf + t * (simplex[2].logF - cf), ch + t * (simplex[2].h - ch), 0};
      p.value = cost(p.logF, p.h);
      return p;
    };
    const Point reflected = along(-1.0);
    if (reflected.value < simplex[0].value) {
      const Point expanded = along(-2.0);
      simplex[2] = expanded.value < reflected.value ? expanded : reflected;
    } else if (reflected.value < simplex[1].value) {
      simplex[2] = reflected;
    } else {
      const Point contracted = along(reflected.value < simplex[2].value ? -0.5 : 0.5);
      if (contracted.value < std::min(reflected.value, simplex[2].value)) {
        simplex[2] = contracted;
      } else {
        for (int i = 1; i < 3; ++i) {
          simplex[i].logF = (simplex[i].logF + simplex[0].logF) / 2;
          simplex[i].h = (simplex[i].h + simplex[0].h) / 2;
          simplex[i].value = cost(simplex[i].logF, simplex[i].h);
        }
      }
    }
  }
  std::sort(std::begin(simplex), std::end(simplex),
            [](const Point& a, const Point& b) { return a.value < b.value; });
  return simplex[0];
}

// The start that explains the most for a frequency and damping, among the samples from the
// first up to half a period after the start found so far.
std::size_t BestStart(OscillationFit& oscillation, const std::vector<double>& rest, double hz, double h,
                      std::size_t current, double dt) {
  const std::size_t quarter = static_cast<std::size_t>(0.25 / hz / dt) + 1;
  const std::size_t last = std::min(rest.size() / 2, current + 2 * quarter);
  std::size_t best = current;
  double most = oscillation.Explained(hz, h, current);
  // Every `step` samples first, then every sample around the best of them.
  const std::size_t step = std::max<std::size_t>(1, quarter / 16);
  auto scan = [&](std::size_t from, std::size_t to, std::size_t by) {
    for (std::size_t start = from; start <= to; start += by) {
      const double e = oscillation.Explained(hz, h, start);
      if (e > most) {
        most = e;
        best = start;
      }
    }
  };
  scan(0, last, step);
  const std::size_t centre = best;
  scan(centre > step ? centre - step : 0, std::min(last, centre + step), 1);
  return best;
}

}  // namespace

FreeResponse FitFreeResponse(const std::vector<double>& samples, double interval) {
  FreeResponse fit;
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
  // phones ring far below their rate, and the work stays that of a 100 us trace. A block with a
  // clipped sample does not count.
  const std::size_t block =
      std::max<std::size_t>(1, static_cast<std::size_t>(kFitInterval / interval + 1e-9));
  std::vector<double> x(samples.size() / block), mask(x.size(), 1.0);
  for (std::size_t k = 0; k < x.size(); ++k) {
    double sum = 0;
    for (std::size_t j = k * block; j < (k + 1) * block; ++j) {
      if (clipped(samples[j])) mask[k] = 0.0;
      sum += std::isfinite(samples[j]) ? samples[j] : 0.0;
    }
    x[k] = sum / static_cast<double>(block);
  }
  const double dt = interval * static_cast<double>(block);
  const std::size_t n = x.size();
  if (n < 16) return fit;
  double mean = 0, counted = 0;
  for (std::size_t k = 0; k < n; ++k) {
    mean += x[k] * mask[k];
    counted += mask[k];
  }
  if (!(counted >= 16)) return fit;
  mean /= counted;
  fit.baseline = mean;

  const Nuisance nuisance(x, mask, dt);
  double total = 0;
  for (double v : nuisance.Rest()) total += v * v;
  if (!(total > 0)) return fit;

  const double low = std::max(1.0, 2.0 / (static_cast<double>(n) * dt));
  const double high = std::min(1000.0, 0.45 / dt);
  if (!(high > low)) return fit;
  OscillationFit oscillation(nuisance, mask, dt);

  // The swing's first guess of a start: where the samples, walked back from their largest
  // excursion from the median in the first half, come within a tenth of it of the median.
  std::vector<double> levels;
  for (std::size_t k = 0; k < n; ++k) {
    if (mask[k] > 0) levels.push_back(x[k]);
  }
  std::nth_element(levels.begin(), levels.begin() + static_cast<long>(levels.size() / 2), levels.end());
  const double median = levels[levels.size() / 2];
  std::size_t top = 0;
  for (std::size_t k = 0; k < n / 2; ++k) {
    if (mask[k] > 0 && std::fabs(x[k] - median) > std::fabs(x[top] - median)) top = k;
  }
  const double swing = std::fabs(x[top] - median);
  std::size_t start = top;
  while (start > 0 && (mask[start - 1] == 0 || std::fabs(x[start - 1] - median) > 0.1 * swing)) --start;

  // The swing from there or from the first sample, whichever explains more, then from the
  // start that explains it best, twice.
  Point best = BestOscillation(oscillation, start, low, high);
  if (start > 0) {
    const Point first = BestOscillation(oscillation, 0, low, high);
    if (first.value < best.value) {
      best = first;
      start = 0;
    }
  }
  for (int round = 0; round < 2 && best.value < 0; ++round) {
    const std::size_t moved = BestStart(oscillation, nuisance.Rest(), std::exp(best.logF), best.h, start, dt);
    if (moved == start) break;
    start = moved;
    best = BestOscillation(oscillation, start, low, high);
  }
  const double explained = -best.value;
  const double hz = std::exp(best.logF);
  // No response: too little explained, or a result on the search's own limits.
  if (!(explained >= kExplainedShare * total)) return fit;
  if (hz <= low * 1.01 || hz >= high / 1.01 || best.h <= 0.011 || best.h >= 0.985) return fit;
  fit.frequency = hz;
  fit.damping = best.h;
  fit.start = static_cast<double>(start) * dt;

  // The baseline is the mean of the counted samples less the fitted oscillation.
  double sine = 0, cosine = 0;
  oscillation.Explained(fit.frequency, fit.damping, start, &sine, &cosine);
  const std::vector<double>& u = oscillation.Sine();
  const std::vector<double>& v = oscillation.Cosine();
  double response = 0;
  for (std::size_t k = oscillation.From(); k < oscillation.To(); ++k) response += sine * u[k] + cosine * v[k];
  fit.baseline = mean - response / counted;
  return fit;
}

TestResult AnalyzeChannel(const std::vector<double>& samples, double dt) {
  const FreeResponse fit = FitFreeResponse(samples, dt);
  std::vector<double> centred(samples.size());
  for (std::size_t k = 0; k < samples.size(); ++k) {
    centred[k] = (std::isfinite(samples[k]) ? samples[k] : fit.baseline) - fit.baseline;
  }
  TestResult result;
  FindPeak(centred, result);
  result.frequency = fit.frequency;
  result.damping = fit.damping;
  return result;
}

namespace {

// Mean, sample deviation, minimum and maximum of the values whose magnitude is above 1.
void Describe(const std::vector<double>& all, double& mean, double& sdev, double& min,
              double& max) {
  std::vector<double> values;
  for (double v : all) {
    if (std::fabs(v) > 1) values.push_back(v);
  }
  mean = sdev = min = max = 0;
  if (values.empty()) return;
  min = *std::min_element(values.begin(), values.end());
  max = *std::max_element(values.begin(), values.end());
  double sum = 0;
  for (double v : values) sum += v;
  mean = sum / static_cast<double>(values.size());
  if (values.size() < 2) return;
  double squares = 0;
  for (double v : values) squares += (v - mean) * (v - mean);
  sdev = std::sqrt(squares / static_cast<double>(values.size() - 1));
}

}  // namespace

GeophoneStatistics ComputeStatistics(const std::vector<TestResult>& results) {
  std::vector<double> peaks, frequencies;
  for (const TestResult& r : results) {
    if (!Responded(r)) continue;
    peaks.push_back(r.peak);
    frequencies.push_back(r.frequency);
  }
  GeophoneStatistics s;
  Describe(peaks, s.meanAmplitude, s.sdevAmplitude, s.minAmplitude, s.maxAmplitude);
  Describe(frequencies, s.meanFrequency, s.sdevFrequency, s.minFrequency, s.maxFrequency);
  return s;
}

std::string ReportText(const wxString& fileName, const GeophoneStatistics& s,
                       const std::vector<TestResult>& results) {
  using TextCodec::CFormatBytes;
  const std::string equals(58, '='), dashes(60, '-'), closing(52, '-');
  std::string text;
  auto line = [&text](const std::string& l) { text += l + "\r\n"; };
  line(TextCodec::Encode(fileName));
  line("");
  line("Amplitude statistics");
  line(equals);
  line(CFormatBytes("Min/Max:  %f/%f", s.minAmplitude, s.maxAmplitude));
  line(CFormatBytes("Mean:     %f", s.meanAmplitude));
  line(CFormatBytes("SDev:     %f", s.sdevAmplitude));
  line(equals);
  line("");
  line("Frequency statistics");
  line(equals);
  line(CFormatBytes("Min/Max:  %f/%f Hz", s.minFrequency, s.maxFrequency));
  line(CFormatBytes("Mean:     %f Hz", s.meanFrequency));
  line(CFormatBytes("SDev:     %f Hz", s.sdevFrequency));
  line(equals);
  line("");
  line(dashes);
  line("Chan.         Max               Freq. [Hz]  Damping constant");
  line(dashes);
  int position = 1;
  for (const TestResult& r : results) {
    const int channel = r.channel > 0 ? r.channel : position;
    ++position;
    if (Responded(r)) {
      line(CFormatBytes("%5d   %9.0f @%-8d%11.1f      %f", channel, r.peak, r.peakIndex,
                        r.frequency, r.damping));
    } else {
      line(CFormatBytes("%5d   %9.0f @%-8d    no response", channel, r.peak, r.peakIndex));
    }
  }
  line(closing);
  return text;
}

bool WriteReportFile(const wxString& path, const std::string& text) {
  if (path.empty()) return false;
  wxLogNull quiet;
  wxTempFileOutputStream out(path);
  if (!out.IsOk()) return false;
  if (!out.WriteAll(text.data(), text.size())) {
    out.Discard();
    return false;
  }
  return out.Close();
}

}  // namespace GeophoneAnalysis
