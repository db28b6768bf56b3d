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

// The baseline and hum as an orthonormal set of columns over the trace, and the samples less
// their part in it.
class Nuisance {
 public:
  Nuisance(const std::vector<double>& x, double dt) : n_(x.size()) {
    std::vector<double> column(n_, 1.0);
    Add(column);
    for (double hz : {50.0, 60.0, 150.0, 180.0}) {
      if (hz >= 0.45 / dt) continue;
      for (int phase = 0; phase < 2; ++phase) {
        for (std::size_t k = 0; k < n_; ++k) {
          const double angle = kTwoPi * hz * dt * static_cast<double>(k);
          column[k] = phase == 0 ? std::sin(angle) : std::cos(angle);
        }
        Add(column);
      }
    }
    rest_ = x;
    ProjectOut(rest_.data(), rest_.size());
  }

  // The samples less baseline and hum.
  const std::vector<double>& Rest() const { return rest_; }

  // The coefficients of a column that is zero from sample `length` on.
  void Coefficients(const double* v, std::size_t length, std::vector<double>& out) const {
    out.assign(columns_.size(), 0.0);
    for (std::size_t j = 0; j < columns_.size(); ++j) {
      const double* q = columns_[j].data();
      double sum = 0;
      for (std::size_t k = 0; k < length; ++k) sum += q[k] * v[k];
      out[j] = sum;
    }
  }

 private:
  // Gram-Schmidt, twice for accuracy; a column that adds nothing new is left out.
  void Add(std::vector<double> v) {
    const double before = Dot(v, v);
    for (int pass = 0; pass < 2; ++pass) ProjectOut(v.data(), v.size());
    const double norm = std::sqrt(Dot(v, v));
    if (!(norm > 1e-6 * std::sqrt(before))) return;
    for (double& value : v) value /= norm;
    columns_.push_back(std::move(v));
  }

  void ProjectOut(double* v, std::size_t length) const {
    for (const std::vector<double>& q : columns_) {
      double sum = 0;
      for (std::size_t k = 0; k < length; ++k) sum += q[k] * v[k];
      for (std::size_t k = 0; k < length; ++k) v[k] -= sum * q[k];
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

// The least-squares fit of the damped oscillation (frequency f, damping h) to what is left
// after baseline and hum, the two are fitted jointly.
class OscillationFit {
 public:
  OscillationFit(const Nuisance& nuisance, double dt) : nuisance_(nuisance), dt_(dt) {}

  // The energy the oscillation explains; its amplitudes of e^(-at) sin and e^(-at) cos.
  double Explained(double hz, double h, double* sine = nullptr, double* cosine = nullptr) {
    const std::vector<double>& r = nuisance_.Rest();
    const std::size_t n = r.size();
    const double w0 = kTwoPi * hz;
    const double decay = std::exp(-h * w0 * dt_);
    const double step = w0 * std::sqrt(std::max(0.0, 1.0 - h * h)) * dt_;
    u_.resize(n);
    v_.resize(n);
    // The columns by rotation; they end where the envelope falls below 1e-9.
    double re = 1.0, im = 0.0;
    const double c = decay * std::cos(step), s = decay * std::sin(step);
    std::size_t length = 0;
    double uu = 0, uv = 0, vv = 0, ur = 0, vr = 0;
    for (; length < n; ++length) {
      const double envelope = std::hypot(re, im);
      if (envelope < 1e-9) break;
      u_[length] = im;
      v_[length] = re;
      uu += im * im;
      uv += im * re;
      vv += re * re;
      ur += im * r[length];
      vr += re * r[length];
      const double nextRe = re * c - im * s;
      im = re * s + im * c;
      re = nextRe;
    }
    length_ = length;
    nuisance_.Coefficients(u_.data(), length, qu_);
    nuisance_.Coefficients(v_.data(), length, qv_);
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

  // The columns of the last call, and how far they reach (zero beyond).
  const std::vector<double>& Sine() const { return u_; }
  const std::vector<double>& Cosine() const { return v_; }
  std::size_t Length() const { return length_; }

 private:
  const Nuisance& nuisance_;
  double dt_;
  std::vector<double> u_, v_, qu_, qv_;
  std::size_t length_ = 0;
};

}  // namespace

FreeResponse FitFreeResponse(const std::vector<double>& samples, double interval) {
  FreeResponse fit;
  if (samples.size() < 16 || !(interval > 0) || !std::isfinite(interval)) return fit;
  // Below 100 us the fit runs on the means of blocks of samples (100 us or just below): the
  // phones ring far below their rate, and the work stays that of a 100 us trace.
  const std::size_t block =
      std::max<std::size_t>(1, static_cast<std::size_t>(kFitInterval / interval + 1e-9));
  std::vector<double> x(samples.size() / block);
  for (std::size_t k = 0; k < x.size(); ++k) {
    double sum = 0;
    for (std::size_t j = k * block; j < (k + 1) * block; ++j) {
      sum += std::isfinite(samples[j]) ? samples[j] : 0.0;
    }
    x[k] = sum / static_cast<double>(block);
  }
  const double dt = interval * static_cast<double>(block);
  const std::size_t n = x.size();
  if (n < 16) return fit;
  double mean = 0;
  for (double v : x) mean += v;
  mean /= static_cast<double>(n);
  fit.baseline = mean;

  const Nuisance nuisance(x, dt);
  double total = 0;
  for (double v : nuisance.Rest()) total += v * v;
  if (!(total > 0)) return fit;

  const double low = std::max(1.0, 2.0 / (static_cast<double>(n) * dt));
  const double high = std::min(1000.0, 0.45 / dt);
  if (!(high > low)) return fit;
  OscillationFit oscillation(nuisance, dt);

  // A coarse grid in log frequency and damping, then a simplex search from its best point.
  double bestF = 0, bestH = 0, best = -1;
  for (double f = low; f <= high; f *= 1.06) {
    for (double h = 0.05; h < 1.0; h += 0.15) {
      const double e = oscillation.Explained(f, h);
      if (e > best) {
        best = e;
        bestF = f;
        bestH = h;
      }
    }
  }
  if (!(best > 0)) return fit;
  auto cost = [&](double logF, double h) {
    const double f = std::exp(logF);
    if (f < low || f > high || h < 0.01 || h > 0.99) return 0.0;
    return -oscillation.Explained(f, h);
  };
  struct Point {
    double logF, h, value;
  };
  Point simplex[3] = {{std::log(bestF), bestH, 0}, {std::log(bestF) + 0.03, bestH, 0},
                      {std::log(bestF), bestH + 0.05, 0}};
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
  const double explained = -simplex[0].value;
  if (!(explained >= 0.5 * total)) return fit;
  fit.frequency = std::exp(simplex[0].logF);
  fit.damping = simplex[0].h;

  // The baseline is the mean of the samples less the fitted oscillation.
  double sine = 0, cosine = 0;
  oscillation.Explained(fit.frequency, fit.damping, &sine, &cosine);
  const std::vector<double>& u = oscillation.Sine();
  const std::vector<double>& v = oscillation.Cosine();
  double response = 0;
  for (std::size_t k = 0; k < oscillation.Length(); ++k) response += sine * u[k] + cosine * v[k];
  fit.baseline = mean - response / static_cast<double>(n);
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
    line(CFormatBytes("%5d   %9.0f @%-8d%11.1f      %f", channel, r.peak, r.peakIndex,
                      r.frequency, r.damping));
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
