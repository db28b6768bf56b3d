// Fast Fourier transforms of power-of-two lengths: complex radix 2, real input through a
// half-length complex transform, and the scaled amplitude spectrum of a real array.
#include "dsp/Fft.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <numbers>

#include "dsp/VectorOps.h"

namespace dsp {

namespace {

using Complex = std::complex<double>;

// exp(-2*pi*i*k/n), computed directly for every k so that no error accumulates.
Complex UnitRoot(std::size_t k, std::size_t n) {
  const double a = -2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(n);
  return {std::cos(a), std::sin(a)};
}

}  // namespace

bool ComplexFft::Prepare(std::size_t size) {
  size_ = 0;
  bitReverse_.clear();
  twiddles_.clear();
  if (!IsPowerOfTwo(size) || size > (std::size_t{1} << 31)) return false;
  try {
    bitReverse_.resize(size);
    twiddles_.resize(size > 1 ? size - 1 : 0);
  } catch (const std::bad_alloc&) {
    bitReverse_.clear();
    twiddles_.clear();
    return false;
  }
  unsigned bits = 0;
  while ((std::size_t{1} << bits) < size) ++bits;
  for (std::size_t i = 0; i < size; ++i) {
    std::size_t r = 0;
    for (unsigned b = 0; b < bits; ++b) r |= ((i >> b) & 1u) << (bits - 1 - b);
    bitReverse_[i] = static_cast<std::uint32_t>(r);
  }
  for (std::size_t h = 1; h < size; h <<= 1) {
    for (std::size_t j = 0; j < h; ++j) twiddles_[h - 1 + j] = UnitRoot(j, 2 * h);
  }
  size_ = size;
  return true;
}

namespace {

// Butterflies of one stage (half size h) over the points [begin, end), end - begin a multiple
// of 2h. Components are handled as plain doubles: std::complex multiplication would take the
// slow path that checks for infinities.
template <bool Inverse>
void Stage(double* d, std::size_t begin, std::size_t end, std::size_t h, const Complex* w) {
  for (std::size_t start = begin; start < end; start += 2 * h) {
    double* a = d + 2 * start;
    double* b = d + 2 * (start + h);
    for (std::size_t j = 0; j < h; ++j) {
      const double wr = w[j].real();
      const double wi = Inverse ? -w[j].imag() : w[j].imag();
      const double br = b[2 * j];
      const double bi = b[2 * j + 1];
      const double vr = br * wr - bi * wi;
      const double vi = br * wi + bi * wr;
      const double ar = a[2 * j];
      const double ai = a[2 * j + 1];
      a[2 * j] = ar + vr;
      a[2 * j + 1] = ai + vi;
      b[2 * j] = ar - vr;
      b[2 * j + 1] = ai - vi;
    }
  }
}

// Points per block whose early stages are done while the block stays in the cache.
constexpr std::size_t kCacheBlock = std::size_t{1} << 11;

}  // namespace

template <bool Inverse>
void ComplexFft::Transform(Complex* data) const {
  const std::size_t n = size_;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t r = bitReverse_[i];
    if (r > i) std::swap(data[i], data[r]);
  }
  double* d = reinterpret_cast<double*>(data);
  // Stages that combine points within one block run block by block; the later ones over the
  // whole array.
  const std::size_t block = std::min(n, kCacheBlock);
  for (std::size_t begin = 0; begin < n; begin += block) {
    for (std::size_t h = 1; h < block; h <<= 1)
      Stage<Inverse>(d, begin, begin + block, h, twiddles_.data() + (h - 1));
  }
  for (std::size_t h = block; h < n; h <<= 1) Stage<Inverse>(d, 0, n, h, twiddles_.data() + (h - 1));
}

void ComplexFft::Forward(Complex* data) const { Transform<false>(data); }

void ComplexFft::InverseUnscaled(Complex* data) const { Transform<true>(data); }

bool RealFft::Prepare(std::size_t length) {
  length_ = 0;
  post_.clear();
  if (!IsPowerOfTwo(length)) return false;
  if (length >= 2) {
    const std::size_t m = length / 2;
    if (!half_.Prepare(m)) return false;
    try {
      post_.resize(m);
    } catch (const std::bad_alloc&) {
      return false;
    }
    for (std::size_t k = 0; k < m; ++k) post_[k] = UnitRoot(k, length);
  }
  length_ = length;
  return true;
}

void RealFft::Forward(const double* x, Complex* spectrum) const { Forward(x, length_, spectrum); }

void RealFft::Forward(const double* x, std::size_t count, Complex* spectrum) const {
  if (count > length_) count = length_;
  if (length_ == 1) {
    spectrum[0] = count ? x[0] : 0.0;
    return;
  }
  const std::size_t m = length_ / 2;
  const std::size_t pairs = count / 2;
  for (std::size_t i = 0; i < pairs; ++i) spectrum[i] = Complex(x[2 * i], x[2 * i + 1]);
  std::size_t i = pairs;
  if (count % 2) spectrum[i++] = Complex(x[count - 1], 0.0);
  std::fill(spectrum + i, spectrum + m, Complex(0.0, 0.0));
  half_.Forward(spectrum);
  // Z = E + i*O, E and O the transforms of the even and odd samples; X[k] = E[k] + W^k O[k]
  // and X[m-k] = conj(E[k] - W^k O[k]).
  const Complex z0 = spectrum[0];
  spectrum[0] = z0.real() + z0.imag();
  spectrum[m] = z0.real() - z0.imag();
  for (std::size_t k = 1; k <= m / 2; ++k) {
    const Complex a = spectrum[k];
    const Complex b = std::conj(spectrum[m - k]);
    const double er = 0.5 * (a.real() + b.real()), ei = 0.5 * (a.imag() + b.imag());
    // O = (a - b) / 2i
    const double orr = 0.5 * (a.imag() - b.imag()), oi = -0.5 * (a.real() - b.real());
    const double wr = post_[k].real(), wi = post_[k].imag();
    const double tr = wr * orr - wi * oi, ti = wr * oi + wi * orr;
    spectrum[k] = Complex(er + tr, ei + ti);
    spectrum[m - k] = Complex(er - tr, -(ei - ti));
  }
}

void RealFft::Inverse(Complex* spectrum, double* x) const {
  if (length_ == 1) {
    x[0] = spectrum[0].real();
    return;
  }
  const std::size_t m = length_ / 2;
  // E[k] = (X[k] + conj(X[m-k]))/2, O[k] = (X[k] - conj(X[m-k])) * W^-k / 2, Z[k] = E + i*O,
  // Z[m-k] = conj(E[k]) + i*conj(O[k]).
  const double x0 = spectrum[0].real(), xm = spectrum[m].real();
  spectrum[0] = Complex(0.5 * (x0 + xm), 0.5 * (x0 - xm));
  for (std::size_t k = 1; k <= m / 2; ++k) {
    const Complex a = spectrum[k];
    const Complex b = std::conj(spectrum[m - k]);
    const double er = 0.5 * (a.real() + b.real()), ei = 0.5 * (a.imag() + b.imag());
    const double dr = 0.5 * (a.real() - b.real()), di = 0.5 * (a.imag() - b.imag());
    const double wr = post_[k].real(), wi = -post_[k].imag();
    const double orr = dr * wr - di * wi, oi = dr * wi + di * wr;
    spectrum[k] = Complex(er - oi, ei + orr);
    spectrum[m - k] = Complex(er + oi, -ei + orr);
  }
  half_.InverseUnscaled(spectrum);
  const double scale = 1.0 / static_cast<double>(m);
  for (std::size_t i = 0; i < m; ++i) {
    x[2 * i] = spectrum[i].real() * scale;
    x[2 * i + 1] = spectrum[i].imag() * scale;
  }
}

const RealFft* CachedRealFft(std::size_t length) {
  // A few prepared lengths per thread: the spectrum of a record's traces uses one length over
  // and over, and no lock is needed.
  constexpr std::size_t kSlots = 4;
  thread_local std::unique_ptr<RealFft> slots[kSlots];
  thread_local std::size_t next = 0;
  for (const auto& slot : slots) {
    if (slot && slot->Length() == length) return slot.get();
  }
  if (!IsPowerOfTwo(length)) return nullptr;
  std::unique_ptr<RealFft> plan(new (std::nothrow) RealFft);
  if (!plan || !plan->Prepare(length)) return nullptr;
  slots[next] = std::move(plan);
  const RealFft* result = slots[next].get();
  next = (next + 1) % kSlots;
  return result;
}

bool AmplitudeSpectrum(double* data, std::size_t length) {
  if (length == 0) return true;
  const RealFft* fft = CachedRealFft(length);
  if (fft == nullptr) return false;
  // Kept between calls: the spectra of a record's traces all have one length, and a fresh array
  // would be faulted in every time.
  thread_local std::vector<Complex> spectrum;
  try {
    if (spectrum.size() < length / 2 + 1) spectrum.resize(length / 2 + 1);
  } catch (const std::bad_alloc&) {
    return false;
  }
  fft->Forward(data, spectrum.data());
  const double scale = 1.0 / static_cast<double>(length);
  const std::size_t half = length / 2;
  // |X| as the square root of the squares: the transform of finite samples cannot overflow
  // there, and it is several times faster than the overflow-safe hypot.
  for (std::size_t k = 0; k <= half; ++k) {
    const double re = spectrum[k].real(), im = spectrum[k].imag();
    data[k] = std::sqrt(re * re + im * im) * scale;
  }
  for (std::size_t k = half + 1; k < length; ++k) data[k] = data[length - k];
  return true;
}

std::vector<Complex> DirectDft(const double* x, std::size_t length) {
  std::vector<Complex> result(length);
  for (std::size_t k = 0; k < length; ++k) {
    long double re = 0, im = 0;
    for (std::size_t n = 0; n < length; ++n) {
      const std::size_t idx = (k * n) % length;
      const Complex w = UnitRoot(idx, length);
      re += static_cast<long double>(x[n]) * w.real();
      im += static_cast<long double>(x[n]) * w.imag();
    }
    result[k] = Complex(static_cast<double>(re), static_cast<double>(im));
  }
  return result;
}

}  // namespace dsp
