// Amplitude spectrum of one trace, after an optional window: the spectrum view, the geophone
// test and the first-break picker use it.
#pragma once

#include <vector>

#include "records/StatusCodes.h"

class FFT {
 public:
  // Window types as the record windows store and offer them.
  enum WindowType : unsigned {
    WINDOW_NONE = 0,
    WINDOW_HANNING = 1,
    WINDOW_HAMMING = 2,
    WINDOW_BLACKMAN = 3,
    WINDOW_BARTLETT = 4,
    WINDOW_KAISER = 5,
    WINDOW_BLACKMAN_HARRIS = 6,
    WINDOW_FLAT_TOP = 7,
  };
  static constexpr unsigned WindowTypeCount = 8;

  FFT() = default;
  virtual ~FFT() = default;

  // The label under which a window type is offered ("No window", "Hanning", ...), untranslated;
  // null for a type outside the table.
  static const char* WindowLabel(unsigned type);

  // Multiplies every sample by the window value of its index (the window as long as the
  // samples). Any type outside the table leaves the samples as they are.
  void ApplyWindow(std::vector<double>& samples, unsigned type);

  // Replaces the n samples by their amplitude spectrum: windowed, zero-padded to the next power
  // of two L, transformed, and entry k set to |X[j]|/L of the nearest bin j = floor(k*L/n + 0.5)
  // (above L/2 the mirror |X[L-j]|/L). Entry k stands for the frequency k/(n*dt).
  // 0, or ERR_OBJECT_MISSING (samples unchanged) when the transform cannot be set up.
  StatusCode AmplitudeSpectrum(std::vector<double>& samples, unsigned type);
};
