// The geophone test's analysis.
#include "display/GeophoneAnalysis.h"

#include <wx/log.h>
#include <wx/wfstream.h>

#include <algorithm>
#include <cmath>

#include "dsp/DcRemover.h"
#include "records/FFT.h"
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

double FindFrequency(const std::vector<double>& samples, double dt) {
  const size_t n = samples.size();
  if (n < 2 || dt <= 0) return 0.0;
  std::vector<double> spectrum(samples);
  dsp::RemoveDc(spectrum.data(), n, 0.9);
  FFT fft;
  if (fft.AmplitudeSpectrum(spectrum, FFT::WINDOW_NONE) != 0) return 0.0;
  // The bin of 1000 Hz, but never past the Nyquist bin: above it the spectrum is a mirror.
  const double thousandHz = std::trunc(1000.0 * static_cast<double>(n) * dt);
  const size_t limit = static_cast<size_t>(std::min(thousandHz, static_cast<double>(n / 2 + 1)));
  size_t best = 0;
  bool response = false;
  for (size_t k = 1; k < limit; ++k) {
    if (spectrum[k] != 0.0) response = true;
    if (spectrum[k] >= spectrum[best]) best = k;
  }
  if (!response) return 0.0;
  return static_cast<double>(best) / (static_cast<double>(n) * dt);
}

double FindDamping(const std::vector<double>& x, double dt, const TestResult& result) {
  const long long n = static_cast<long long>(x.size());
  if (dt <= 0) return 0.0;
  const double width = std::trunc(result.frequency / dt);
  if (width < 1) return 0.0;
  const long long p0 = result.peakIndex;
  if (p0 < 0 || p0 >= n) return 0.0;
  const long long end = static_cast<long long>(std::min(static_cast<double>(p0) + width,
                                                        static_cast<double>(n)));
  const double s = result.peak >= 0 ? 1.0 : -1.0;
  const double e = std::fabs(result.peak);
  double g = e;
  long long t = 0;
  for (long long k = p0; k < end; ++k) {
    if (s * x[k] < g) {
      g = s * x[k];
      t = k;
    }
  }
  if (t >= end) return 0.0;
  double a = -e;
  long long q = 0;
  for (long long k = t; k < end; ++k) {
    if (s * x[k] > a) {
      a = s * x[k];
      q = k;
    }
  }
  if (q <= t) return 0.0;
  const double denominator = std::fabs(a) + std::fabs(g);
  if (denominator <= 0) return 0.0;
  const double c = (e + std::fabs(g)) / denominator;
  if (!(c >= 1.0)) return 0.0;
  const double l = std::log(c);
  return l / std::sqrt(l * l + 9.869604403666765);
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
  int channel = 1;
  for (const TestResult& r : results) {
    line(CFormatBytes("%5d   %9.0f @%-8d%11.1f      %f", channel++, r.peak, r.peakIndex,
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
