// Window functions (tapers) of the spectrum and the FIR design, each over a given length.
#pragma once
#include <cstddef>
#include <vector>

namespace dsp {

// Window codes. Hanning 0 and Blackman 2 are the codes the FIR filter settings store.
// With c = 2*pi*i/(N-1), i = 0 .. N-1:
//   Hanning          0.5*(1 - cos c)
//   Hamming          0.54 - 0.46*cos c
//   Blackman         0.42 - 0.5*cos c + 0.08*cos 2c
//   Triangle         2i/N for the first N/2 points, then 1 - 2j/N (j from 0) for the rest
//   Kaiser           I0(beta*sqrt(1 - (2x/(N-1))^2)) / I0(beta), x = i - (N-1)/2
//   BlackmanHarris4  0.35875 - 0.48829*cos c + 0.14128*cos 2c - 0.01168*cos 3c
//   Rectangle        1
//   FlatTop          0.2810638602 - 0.5208971735*cos c + 0.1980389663*cos 2c
// A window of length 1 is 1.
enum class WindowKind : int {
  Hanning = 0,
  Hamming = 1,
  Blackman = 2,
  Triangle = 3,
  Kaiser = 4,
  BlackmanHarris4 = 5,
  Rectangle = 6,
  FlatTop = 7,
};

// Beta of the Kaiser window of the spectrum.
inline constexpr double kKaiserBeta = 2.5;

// Writes the window over `length` points into w; `parameter` is the Kaiser window's beta.
void FillWindow(WindowKind kind, double* w, std::size_t length, double parameter = kKaiserBeta);

std::vector<double> MakeWindow(WindowKind kind, std::size_t length,
                               double parameter = kKaiserBeta);

// Multiplies data[i] by the window value i of a window as long as the data.
void ApplyWindow(WindowKind kind, double* data, std::size_t length,
                 double parameter = kKaiserBeta);

// Modified Bessel function of the first kind, order 0.
double BesselI0(double x);

}  // namespace dsp
