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

// The window of one kind and length, made once and kept: a record's traces all have one length,
// and making a window takes a cosine (Kaiser: a Bessel series) per sample, longer than the
// transform itself. The values are those that FFT::ApplyWindow multiplies by.
const std::vector<double>& CachedWindow(dsp::WindowKind kind, std::size_t length) {
  struct Kept {
    dsp::WindowKind kind = dsp::WindowKind::Rectangle;
    std::vector<double> values;
  };
  thread_local Kept kept;
  if (kept.kind != kind || kept.values.size() != length) {
    kept.values.clear();
    kept.values.resize(length);
    dsp::FillWindow(kind, kept.values.data(), length, dsp::kKaiserBeta);
    kept.kind = kind;
  }
  return kept.values;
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
    // The samples are read where they are (zeros after them up to L); a window goes onto a copy,
    // and the magnitudes into a separate array, so that a failure leaves the samples as they
    // were. The array is kept between calls: the spectra of a record's traces all have one
    // length.
    thread_local std::vector<double> work;
    const bool windowed = type < WindowTypeCount && kWindows[type].kind != dsp::WindowKind::Rectangle;
    const std::size_t half = length / 2 + 1;
    const std::size_t needed = windowed ? std::max(n, half) : half;
    if (work.size() < needed) work.resize(needed);
    const double* input = samples.data();
    if (windowed) {
      const std::vector<double>& window = CachedWindow(kWindows[type].kind, n);
      for (std::size_t i = 0; i < n; ++i) work[i] = samples[i] * window[i];
      input = work.data();
    }
    if (!dsp::HalfAmplitudeSpectrum(input, n, length, work.data())) {
      wxLogMessage("FFT: no transform tables for %lu points", static_cast<unsigned long>(length));
      return ERR_OBJECT_MISSING;
    }
    // Nearest bin of each of the n entries, floor(k L / n + 0.5) = floor((2 k L + n) / (2 n)),
    // in exact integer arithmetic without a division per entry: the numerator is kept as
    // bin * 2n + rest, and each entry adds 2L < 4n to it. Above L/2 the mirror |X[L-j]|.
    const std::uint64_t twiceLength = 2u * static_cast<std::uint64_t>(length);
    const std::uint64_t twiceCount = 2u * static_cast<std::uint64_t>(n);
    std::uint64_t bin = 0, rest = n;
    for (std::size_t k = 0; k < n; ++k) {
      const std::size_t j = bin < length ? static_cast<std::size_t>(bin) : length - 1;
      samples[k] = work[j <= length / 2 ? j : length - j];
      rest += twiceLength;
      while (rest >= twiceCount) {
        rest -= twiceCount;
        ++bin;
      }
    }
  } catch (const std::bad_alloc&) {
    wxLogMessage("FFT: no memory for %lu points", static_cast<unsigned long>(length));
    return ERR_OBJECT_MISSING;
  }
  return STATUS_OK;
}
