// Window functions (tapers) of the spectrum and the FIR design, each over a given length.
#include "dsp/Window.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dsp {

namespace {

double CosineSum(double c, double a0, double a1, double a2, double a3) {
  return a0 - a1 * std::cos(c) + a2 * std::cos(2.0 * c) - a3 * std::cos(3.0 * c);
}

// Value i of the triangle: rising 2i/N over the first N/2 points, then falling 1 - 2j/N. For an
// odd length the falling line continues into the last point (1/N).
double TriangleValue(std::size_t i, std::size_t n) {
  const std::size_t half = n / 2;
  const double dn = static_cast<double>(n);
  if (i < half) return 2.0 * static_cast<double>(i) / dn;
  return 1.0 - 2.0 * static_cast<double>(i - half) / dn;
}

}  // namespace

double BesselI0(double x) {
  // Power series sum_k ((x/2)^k / k!)^2; converges for every x, quickly for the betas in use.
  const double q = 0.25 * x * x;
  double term = 1.0;
  double sum = 1.0;
  for (int k = 1; k < 500; ++k) {
    term *= q / (static_cast<double>(k) * static_cast<double>(k));
    sum += term;
    if (term < sum * 1e-17) break;
  }
  return sum;
}

namespace {

double WindowValue(WindowKind kind, std::size_t i, std::size_t length, double parameter,
                   double i0Beta) {
  const double span = static_cast<double>(length - 1);
  // The symmetric windows are computed from the nearer end, so that they are exactly symmetric.
  const std::size_t near = std::min(i, length - 1 - i);
  const double c = 2.0 * std::numbers::pi * static_cast<double>(near) / span;
  switch (kind) {
    case WindowKind::Hanning: return 0.5 * (1.0 - std::cos(c));
    case WindowKind::Hamming: return 0.54 - 0.46 * std::cos(c);
    case WindowKind::Blackman: return CosineSum(c, 0.42, 0.5, 0.08, 0.0);
    case WindowKind::Triangle: return TriangleValue(i, length);
    case WindowKind::Kaiser: {
      const double r = (2.0 * static_cast<double>(near) - span) / span;
      return BesselI0(parameter * std::sqrt(std::max(0.0, 1.0 - r * r))) / i0Beta;
    }
    case WindowKind::BlackmanHarris4: return CosineSum(c, 0.35875, 0.48829, 0.14128, 0.01168);
    case WindowKind::Rectangle: return 1.0;
    case WindowKind::FlatTop: return CosineSum(c, 0.2810638602, 0.5208971735, 0.1980389663, 0.0);
  }
  return 1.0;
}

}  // namespace

void FillWindow(WindowKind kind, double* w, std::size_t length, double parameter) {
  if (length == 1) {
    w[0] = 1.0;
    return;
  }
  const double i0Beta = kind == WindowKind::Kaiser ? BesselI0(parameter) : 1.0;
  for (std::size_t i = 0; i < length; ++i) w[i] = WindowValue(kind, i, length, parameter, i0Beta);
}

std::vector<double> MakeWindow(WindowKind kind, std::size_t length, double parameter) {
  std::vector<double> w(length);
  FillWindow(kind, w.data(), length, parameter);
  return w;
}

void ApplyWindow(WindowKind kind, double* data, std::size_t length, double parameter) {
  if (kind == WindowKind::Rectangle || length <= 1) return;
  const double i0Beta = kind == WindowKind::Kaiser ? BesselI0(parameter) : 1.0;
  for (std::size_t i = 0; i < length; ++i) data[i] *= WindowValue(kind, i, length, parameter, i0Beta);
}

}  // namespace dsp
