// Automatic first-break picking by the energy ratio over a window of two dominant periods.
#include "records/TimePicker.h"

#include <algorithm>
#include <cmath>

#include "dsp/DcRemover.h"
#include "records/FFT.h"

namespace {

constexpr double kDcCoefficient = 0.999;
constexpr int kMinimumWindow = 15;
constexpr double kEnergyFloor = 0.001;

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
  std::vector<double> x = samples;
  const long n = static_cast<long>(x.size());
  long w = DominantPeriod(x);
  w = w < kMinimumWindow ? kMinimumWindow : std::min(w, n);
  if (w >= n) return 0;

  double e0 = 0.0;
  for (long i = 0; i < w; ++i) e0 += x[i] * x[i];
  // The sliding window energy starts from the true sum; the reference and the running total
  // from the floored one.
  double window = e0;
  if (e0 < kEnergyFloor) e0 = kEnergyFloor;
  double total = e0;

  long best = 0;
  double bestRatio = 0.0;
  for (long m = w - 1; m <= n - 2; ++m) {
    if (m >= w) {
      const double add = x[m] * x[m];
      window += add - x[m - w] * x[m - w];
      total += add;
    }
    const double ratio = std::abs(window - e0) / total;
    if (ratio > bestRatio) {
      bestRatio = ratio;
      best = m;
    }
  }
  return static_cast<int>(best);
}
