// Amplitude spectrum of one trace, after an optional window.
#include "records/FFT.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

#include <wx/log.h>

#include "dsp/Fft.h"
#include "dsp/VectorOps.h"
#include "dsp/Window.h"

namespace {

// "No window" is the rectangle, which leaves the samples as they are.
struct WindowEntry {
  const char* label;
  dsp::WindowKind kind;
};

constexpr WindowEntry kWindows[FFT::WindowTypeCount] = {
    {"No window", dsp::WindowKind::Rectangle},
    {"Hanning", dsp::WindowKind::Hanning},
    {"Hamming", dsp::WindowKind::Hamming},
    {"Blackman", dsp::WindowKind::Blackman},
    {"Bartlett", dsp::WindowKind::Triangle},
    {"Kaiser", dsp::WindowKind::Kaiser},
    {"4th order Blackman-Harris", dsp::WindowKind::BlackmanHarris4},
    {"Flat top", dsp::WindowKind::FlatTop},
};

void WindowSamples(double* samples, std::size_t count, unsigned type) {
  if (type >= FFT::WindowTypeCount) return;
  dsp::ApplyWindow(kWindows[type].kind, samples, count, dsp::kKaiserBeta);
}

}  // namespace

const char* FFT::WindowLabel(unsigned type) {
  return type < WindowTypeCount ? kWindows[type].label : nullptr;
}

void FFT::ApplyWindow(std::vector<double>& samples, unsigned type) {
  WindowSamples(samples.data(), samples.size(), type);
}

StatusCode FFT::AmplitudeSpectrum(std::vector<double>& samples, unsigned type) {
  const std::size_t n = samples.size();
  if (n == 0) return STATUS_OK;
  const std::size_t length = dsp::NextPowerOfTwo(n);
  if (length == 0) return ERR_OBJECT_MISSING;
  try {
    // The spectrum is made in a separate array (zero-padded to L) and copied back only when
    // the transform succeeded, so a failure leaves the samples as they were. The array is kept
    // between calls: the spectra of a record's traces all have one length.
    thread_local std::vector<double> work;
    if (work.size() < length) work.resize(length);
    std::copy(samples.begin(), samples.end(), work.begin());
    std::fill(work.begin() + static_cast<std::ptrdiff_t>(n),
              work.begin() + static_cast<std::ptrdiff_t>(length), 0.0);
    WindowSamples(work.data(), n, type);
    if (!dsp::AmplitudeSpectrum(work.data(), length)) {
      wxLogMessage("FFT: no transform tables for %lu points", static_cast<unsigned long>(length));
      return ERR_OBJECT_MISSING;
    }
    if (length == n) {
      std::copy(work.begin(), work.begin() + static_cast<std::ptrdiff_t>(n), samples.begin());
      return STATUS_OK;
    }
    // Nearest bin of each of the n entries, floor(k L / n + 0.5) = (2 k L + n) / (2 n), in
    // exact integer arithmetic (2 k L stays far below 2^64 for any trace that fits in memory).
    const std::uint64_t twiceLength = 2u * static_cast<std::uint64_t>(length);
    const std::uint64_t twiceCount = 2u * static_cast<std::uint64_t>(n);
    std::uint64_t numerator = n;
    for (std::size_t k = 0; k < n; ++k) {
      std::size_t bin = static_cast<std::size_t>(numerator / twiceCount);
      if (bin >= length) bin = length - 1;
      samples[k] = work[bin];
      numerator += twiceLength;
    }
  } catch (const std::bad_alloc&) {
    wxLogMessage("FFT: no memory for %lu points", static_cast<unsigned long>(length));
    return ERR_OBJECT_MISSING;
  }
  return STATUS_OK;
}
