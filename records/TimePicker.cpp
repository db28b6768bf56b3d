// Automatic first-break picking: the first window whose energy stands out of the trace's
// background, refined to the split between the quiet and the loud part around it.
#include "records/TimePicker.h"

#include <algorithm>
#include <cmath>

#include "dsp/DcRemover.h"
#include "records/FFT.h"

namespace {

constexpr double kDcCoefficient = 0.999;
// Spectrum entries below this one are left out of the window's period.
constexpr long kSlowestEntries = 4;
// The shortest window (shorter ones let noise stand out of its own background); the window is
// at most an eighth of the trace, so a trace of fewer than 8 such windows gets no pick.
constexpr long kShortestWindow = 16;
// How many times the background's variance a window must reach to stand out.
constexpr double kRise = 6.0;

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

int TimePicker::Pick(const std::vector<double>& samples) {
  const long n = static_cast<long>(samples.size());
  if (n < 8 * kShortestWindow) return -1;

  // The window: a third of the period of the strongest frequency, leaving out the slowest
  // entries 1 .. 3 (the boards' drift, a record's worth of trend) that would stretch it over
  // the whole record.
  std::vector<double> spectrum = samples;
  long index = 0;
  FFT fft;
  if (fft.AmplitudeSpectrum(spectrum, FFT::WINDOW_NONE) == STATUS_OK) {
    double largest = 0.0;
    for (long k = kSlowestEntries; k < n / 2; ++k) {
      if (spectrum[static_cast<std::size_t>(k)] > largest) {
        largest = spectrum[static_cast<std::size_t>(k)];
        index = k;
      }
    }
  }
  long w = index > 0 ? n / index / 3 : n;
  w = std::min(std::max(w, kShortestWindow), n / 8);

  // Each window's energy: its variance about the straight line through it, from running sums,
  // so neither a board's offset nor the slow drift counts as energy.
  const std::size_t size = static_cast<std::size_t>(n) + 1;
  std::vector<double> sum(size, 0.0), moment(size, 0.0), squares(size, 0.0);
  for (long i = 0; i < n; ++i) {
    const std::size_t k = static_cast<std::size_t>(i);
    const double v = std::isfinite(samples[k]) ? samples[k] : 0.0;
    sum[k + 1] = sum[k] + v;
    moment[k + 1] = moment[k] + static_cast<double>(i) * v;
    squares[k + 1] = squares[k] + v * v;
  }
  auto variance = [&](long from, long to) {
    const std::size_t a = static_cast<std::size_t>(from), b = static_cast<std::size_t>(to);
    const double count = static_cast<double>(to - from);
    const double mean = (sum[b] - sum[a]) / count;
    const double v = (squares[b] - squares[a]) / count - mean * mean;
    return v > 0.0 ? v : 0.0;
  };
  auto residual = [&](long from, long to) {
    const std::size_t a = static_cast<std::size_t>(from), b = static_cast<std::size_t>(to);
    const double count = static_cast<double>(to - from);
    const double mean = (sum[b] - sum[a]) / count;
    const double centre = static_cast<double>(from + to - 1) / 2.0;
    const double covariance = (moment[b] - moment[a]) / count - centre * mean;
    const double spread = (count * count - 1.0) / 12.0;
    const double v = variance(from, to) - (spread > 0.0 ? covariance * covariance / spread : 0.0);
    return v > 0.0 ? v : 0.0;
  };
  std::vector<double> windows(static_cast<std::size_t>(n - w + 1));
  for (long m = 0; m + w <= n; ++m) windows[static_cast<std::size_t>(m)] = residual(m, m + w);

  // The background: the lower quartile of the windows (the quiet stretches before the break
  // and after the arrivals have passed). A trace of one value has no break.
  std::vector<double> sorted = windows;
  const auto quartile = sorted.begin() + static_cast<long>(sorted.size() / 4);
  std::nth_element(sorted.begin(), quartile, sorted.end());
  const double loudest = *std::max_element(windows.begin(), windows.end());
  if (!(loudest > 0.0)) return -1;
  const double background = std::max(*quartile, loudest * 1e-12);
  const double floor = loudest * 1e-18;

  // The first window that stands out of the background ends just after the break.
  long end = -1;
  for (long m = 0; m + w <= n; ++m) {
    if (windows[static_cast<std::size_t>(m)] > kRise * background) {
      end = m + w - 1;
      break;
    }
  }
  if (end < 0 || end >= n - 1) return -1;

  // The break itself: the split of the stretch around that window end into a quiet part and a
  // loud part that fits them best (least log-variance, weighted by their lengths), the split no
  // later than the window end.
  const long from = std::max(0L, end - 3 * w);
  const long to = std::min(n, end + w);
  double best = 0.0;
  long pick = -1;
  for (long k = from + 2; k <= std::min(to - 2, end); ++k) {
    const double fit = static_cast<double>(k - from) * std::log(std::max(variance(from, k), floor)) +
                       static_cast<double>(to - k) * std::log(std::max(variance(k, to), floor));
    if (pick < 0 || fit < best) {
      best = fit;
      pick = k;
    }
  }
  return static_cast<int>(pick < 0 ? end : pick);
}
