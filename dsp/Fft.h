// Fast Fourier transforms of lengths with no prime factor above 5: complex, real input through a
// half-length complex transform, and the scaled amplitude spectrum of a real array.
#pragma once
#include <complex>
#include <cstddef>
#include <vector>

#include "dsp/FftKernels.h"

namespace dsp {

// Which build of the large transforms' kernels a plan uses: the fastest this processor runs
// (AVX2 when it has it), or the portable one. Both give identical results.
enum class FftKernels { Fastest, Portable };

// Transform of any size whose only prime factors are 2, 3 and 5 (powers of two and the trace
// lengths of a record such as 480000), with a work array of the same size made by Prepare: one
// object transforms on one thread at a time. Small sizes go through self-sorting stages of
// radix 4, 2, 3 and 5; from 64 points on, the size is split into rows x columns near its square
// root and the short transforms down the columns and along the rows run several at a time in
// vector lanes, in buffers that stay in the cache (see FftKernels.h).
class MixedFft {
 public:
  MixedFft() = default;

  // False when the size has another prime factor, is 0 or the tables cannot be allocated.
  bool Prepare(std::size_t size, FftKernels kernels = FftKernels::Fastest);
  std::size_t Size() const { return size_; }
  // Whether `size` has no prime factor other than 2, 3 and 5.
  static bool IsSmooth(std::size_t size);

  // X[k] = sum_n x[n] * exp(-2*pi*i*k*n/N), in place.
  void Forward(std::complex<double>* data) const;
  // x[n] = sum_k X[k] * exp(+2*pi*i*k*n/N), not divided by N, in place.
  void InverseUnscaled(std::complex<double>* data) const;
  // The forward or inverse transform of in (N interleaved complex values: re, im), multiplied by
  // scale, into out. Only the first `valid` doubles of in are read (at most 2N); the rest count
  // as zeros. in may be out.
  void Transform(const double* in, std::size_t valid, double* out, bool inverse, double scale) const;

 private:
  template <bool Inverse>
  void SmallTransform(std::complex<double>* data) const;

  std::size_t size_ = 0;
  std::vector<unsigned> radices_;  // stage by stage, for the small sizes
  // Twiddles of each stage, stage by stage: exp(-2*pi*i*p*k/n) for p = 0 .. n/r - 1 and
  // k = 1 .. r - 1, n the length the stage splits and r its radix.
  std::vector<std::complex<double>> twiddles_;
  fft_kernels::Grid grid_;  // the large sizes
  const fft_kernels::Kernels* kernels_ = nullptr;
  mutable std::vector<std::complex<double>> work_;
};

// The transform of one power-of-two size (a MixedFft that takes nothing else).
class ComplexFft {
 public:
  ComplexFft() = default;

  // False when size is not a power of two or the tables cannot be allocated (the object is
  // then empty).
  bool Prepare(std::size_t size, FftKernels kernels = FftKernels::Fastest);
  std::size_t Size() const { return fft_.Size(); }

  // X[k] = sum_n x[n] * exp(-2*pi*i*k*n/N).
  void Forward(std::complex<double>* data) const { fft_.Forward(data); }
  // x[n] = sum_k X[k] * exp(+2*pi*i*k*n/N), not divided by N.
  void InverseUnscaled(std::complex<double>* data) const { fft_.InverseUnscaled(data); }

 private:
  MixedFft fft_;
};

// Transform of L real values through a complex transform of L/2 points: L a power of two, or an
// even L whose half has no prime factor other than 2, 3 and 5. One object transforms on one
// thread at a time (its half-length transform has a work array).
class RealFft {
 public:
  RealFft() = default;

  bool Prepare(std::size_t length, FftKernels kernels = FftKernels::Fastest);
  std::size_t Length() const { return length_; }

  // spectrum[k] = X[k] for k = 0 .. L/2 (L/2 + 1 entries) of the real input x[0 .. L-1].
  void Forward(const double* x, std::complex<double>* spectrum) const;
  // The same of x[0 .. count-1] followed by zeros up to L (count at most L): no padded copy of
  // the input is needed.
  void Forward(const double* x, std::size_t count, std::complex<double>* spectrum) const;
  // x[0 .. L-1] from the half spectrum X[0 .. L/2] of a real signal, divided by L, so that
  // Inverse(Forward(x)) gives x back. The spectrum is used as work space and is overwritten.
  void Inverse(std::complex<double>* spectrum, double* x) const;

 private:
  std::size_t length_ = 0;
  MixedFft half_;
  const fft_kernels::Kernels* kernels_ = nullptr;
  // exp(-2*pi*i*k/L) for the k from 1 to L/4 that the kernels take a block at a time, and for
  // the rest from tail_ on.
  std::vector<fft_kernels::Block> split_;
  std::size_t tail_ = 1;
  std::vector<std::complex<double>> post_;
};

// a[k] *= conj(b[k]) for k = 0 .. count - 1: the spectrum of a correlation.
void MultiplyByConjugate(std::complex<double>* a, const std::complex<double>* b, std::size_t count);

// A prepared real transform of `length` points from a small per-thread cache, or null when
// RealFft cannot take the length or the tables cannot be set up.
const RealFft* CachedRealFft(std::size_t length);

// magnitudes[k] = |X[k]| / L for k = 0 .. L/2, X the transform of x[0 .. count-1] followed by
// zeros up to L (count at most L). L must be a power of two; magnitudes may be x. Its work
// array is kept per thread between calls. False (magnitudes unchanged) when the transform
// cannot be set up.
bool HalfAmplitudeSpectrum(const double* x, std::size_t count, std::size_t length, double* magnitudes);

// Amplitude spectrum in place: data[k] becomes |X[k]| / L for k = 0 .. L/2 and the mirror
// |X[L-k]| / L above L/2, X being the transform of the L values. L must be a power of two.
// False (data unchanged) when the transform cannot be set up.
bool AmplitudeSpectrum(double* data, std::size_t length);

// Plain O(L^2) discrete Fourier transform of real input, the reference of the tests.
std::vector<std::complex<double>> DirectDft(const double* x, std::size_t length);

}  // namespace dsp
