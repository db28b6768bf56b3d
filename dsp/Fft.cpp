// Fast Fourier transforms of lengths with no prime factor above 5: complex, real input through a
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

bool ComplexFft::Prepare(std::size_t size, FftKernels kernels) {
  if (!IsPowerOfTwo(size)) {
    fft_ = MixedFft();
    return false;
  }
  return fft_.Prepare(size, kernels);
}

bool MixedFft::IsSmooth(std::size_t size) {
  if (size == 0) return false;
  for (const std::size_t p : {2u, 3u, 5u}) {
    while (size % p == 0) size /= p;
  }
  return size == 1;
}

namespace {

// From this size on the transform goes through the rows x columns grid.
constexpr std::size_t kGridSize = 64;

}  // namespace

bool MixedFft::Prepare(std::size_t size, FftKernels kernels) {
  size_ = 0;
  radices_.clear();
  twiddles_.clear();
  grid_ = fft_kernels::Grid();
  kernels_ = nullptr;
  work_.clear();
  if (!IsSmooth(size) || size > (std::size_t{1} << 31)) return false;
  try {
    work_.resize(size);
    if (size >= kGridSize) {
      kernels_ = kernels == FftKernels::Portable ? &fft_kernels::PortableKernels()
                                                 : &fft_kernels::FastestKernels();
      if (!grid_.Prepare(size, kernels_->lanes)) {
        kernels_ = nullptr;
        work_.clear();
        return false;
      }
    } else {
      std::size_t rest = size;
      for (const unsigned r : {4u, 2u, 3u, 5u}) {
        while (rest % r == 0) {
          radices_.push_back(r);
          rest /= r;
        }
      }
      std::size_t n = size;
      for (const unsigned r : radices_) {
        const std::size_t m = n / r;
        for (std::size_t p = 0; p < m; ++p) {
          for (unsigned k = 1; k < r; ++k) twiddles_.push_back(UnitRoot(p * k % n, n));
        }
        n = m;
      }
    }
  } catch (const std::bad_alloc&) {
    radices_.clear();
    twiddles_.clear();
    grid_ = fft_kernels::Grid();
    kernels_ = nullptr;
    work_.clear();
    return false;
  }
  size_ = size;
  return true;
}

namespace {

// One stage of the self-sorting transform: the length n = r * m is split with the stride s
// (n * s points in all): out[q + s*(r*p + k)] = W^(p*k) * sum_j in[q + s*(p + j*m)] w_r^(j*k),
// W = exp(-2*pi*i/n), w_r = exp(-2*pi*i/r) (conjugated for the inverse).
template <bool Inverse, unsigned R>
void MixedStage(const Complex* in, Complex* out, std::size_t m, std::size_t s, const Complex* tw) {
  constexpr double kSign = Inverse ? 1.0 : -1.0;
  for (std::size_t p = 0; p < m; ++p) {
    Complex w[R > 1 ? R - 1 : 1];
    for (unsigned k = 1; k < R; ++k) w[k - 1] = Inverse ? std::conj(tw[p * (R - 1) + k - 1]) : tw[p * (R - 1) + k - 1];
    const Complex* a = in + s * p;
    Complex* b = out + s * R * p;
    for (std::size_t q = 0; q < s; ++q) {
      double xr[R], xi[R];
      for (unsigned j = 0; j < R; ++j) {
        xr[j] = a[q + s * m * j].real();
        xi[j] = a[q + s * m * j].imag();
      }
      double yr[R], yi[R];
      if constexpr (R == 2) {
        yr[0] = xr[0] + xr[1], yi[0] = xi[0] + xi[1];
        yr[1] = xr[0] - xr[1], yi[1] = xi[0] - xi[1];
      } else if constexpr (R == 4) {
        const double t0r = xr[0] + xr[2], t0i = xi[0] + xi[2];
        const double t1r = xr[0] - xr[2], t1i = xi[0] - xi[2];
        const double t2r = xr[1] + xr[3], t2i = xi[1] + xi[3];
        // sign * i * (x1 - x3)
        const double t3r = -kSign * (xi[1] - xi[3]), t3i = kSign * (xr[1] - xr[3]);
        yr[0] = t0r + t2r, yi[0] = t0i + t2i;
        yr[2] = t0r - t2r, yi[2] = t0i - t2i;
        yr[1] = t1r + t3r, yi[1] = t1i + t3i;
        yr[3] = t1r - t3r, yi[3] = t1i - t3i;
      } else if constexpr (R == 3) {
        constexpr double kS = 0.86602540378443864676;  // sin(2*pi/3)
        const double t1r = xr[1] + xr[2], t1i = xi[1] + xi[2];
        const double t2r = xr[0] - 0.5 * t1r, t2i = xi[0] - 0.5 * t1i;
        // sign * i * sin(2*pi/3) * (x1 - x2)
        const double t3r = -kSign * kS * (xi[1] - xi[2]), t3i = kSign * kS * (xr[1] - xr[2]);
        yr[0] = xr[0] + t1r, yi[0] = xi[0] + t1i;
        yr[1] = t2r + t3r, yi[1] = t2i + t3i;
        yr[2] = t2r - t3r, yi[2] = t2i - t3i;
      } else {
        constexpr double c1 = 0.30901699437494742410, c2 = -0.80901699437494742410;
        constexpr double s1 = 0.95105651629515357212, s2 = 0.58778525229247312917;
        const double t1r = xr[1] + xr[4], t1i = xi[1] + xi[4];
        const double t2r = xr[2] + xr[3], t2i = xi[2] + xi[3];
        const double t3r = xr[1] - xr[4], t3i = xi[1] - xi[4];
        const double t4r = xr[2] - xr[3], t4i = xi[2] - xi[3];
        const double u1r = xr[0] + c1 * t1r + c2 * t2r, u1i = xi[0] + c1 * t1i + c2 * t2i;
        const double u2r = xr[0] + c2 * t1r + c1 * t2r, u2i = xi[0] + c2 * t1i + c1 * t2i;
        const double v1r = s1 * t3r + s2 * t4r, v1i = s1 * t3i + s2 * t4i;
        const double v2r = s2 * t3r - s1 * t4r, v2i = s2 * t3i - s1 * t4i;
        yr[0] = xr[0] + t1r + t2r, yi[0] = xi[0] + t1i + t2i;
        // u + sign * i * v and u - sign * i * v
        yr[1] = u1r - kSign * v1i, yi[1] = u1i + kSign * v1r;
        yr[4] = u1r + kSign * v1i, yi[4] = u1i - kSign * v1r;
        yr[2] = u2r - kSign * v2i, yi[2] = u2i + kSign * v2r;
        yr[3] = u2r + kSign * v2i, yi[3] = u2i - kSign * v2r;
      }
      b[q] = Complex(yr[0], yi[0]);
      for (unsigned k = 1; k < R; ++k) {
        const double wr = w[k - 1].real(), wi = w[k - 1].imag();
        b[q + s * k] = Complex(yr[k] * wr - yi[k] * wi, yr[k] * wi + yi[k] * wr);
      }
    }
  }
}

}  // namespace

template <bool Inverse>
void MixedFft::SmallTransform(Complex* data) const {
  Complex* in = data;
  Complex* out = work_.data();
  std::size_t n = size_, s = 1;
  const Complex* tw = twiddles_.data();
  for (const unsigned r : radices_) {
    const std::size_t m = n / r;
    switch (r) {
      case 2: MixedStage<Inverse, 2>(in, out, m, s, tw); break;
      case 3: MixedStage<Inverse, 3>(in, out, m, s, tw); break;
      case 4: MixedStage<Inverse, 4>(in, out, m, s, tw); break;
      default: MixedStage<Inverse, 5>(in, out, m, s, tw); break;
    }
    tw += m * (r - 1);
    std::swap(in, out);
    n = m;
    s *= r;
  }
  if (in != data) std::copy(in, in + size_, data);
}

void MixedFft::Transform(const double* in, std::size_t valid, double* out, bool inverse,
                         double scale) const {
  if (size_ == 0) return;
  if (valid > 2 * size_) valid = 2 * size_;
  if (kernels_ != nullptr) {
    double* work = reinterpret_cast<double*>(work_.data());
    kernels_->columns(grid_, inverse, in, valid, work);
    kernels_->rows(grid_, inverse, work, out, scale);
    return;
  }
  if (in != out) std::copy(in, in + valid, out);
  std::fill(out + valid, out + 2 * size_, 0.0);
  Complex* data = reinterpret_cast<Complex*>(out);
  if (inverse) {
    SmallTransform<true>(data);
  } else {
    SmallTransform<false>(data);
  }
  if (scale != 1.0) {
    for (std::size_t i = 0; i < 2 * size_; ++i) out[i] *= scale;
  }
}

void MixedFft::Forward(Complex* data) const {
  Transform(reinterpret_cast<const double*>(data), 2 * size_, reinterpret_cast<double*>(data), false, 1.0);
}

void MixedFft::InverseUnscaled(Complex* data) const {
  Transform(reinterpret_cast<const double*>(data), 2 * size_, reinterpret_cast<double*>(data), true, 1.0);
}

bool RealFft::Prepare(std::size_t length, FftKernels kernels) {
  length_ = 0;
  split_.clear();
  post_.clear();
  half_ = MixedFft();
  if (length == 0 || (length > 1 && (length % 2 != 0 || !MixedFft::IsSmooth(length / 2)))) return false;
  kernels_ = kernels == FftKernels::Portable ? &fft_kernels::PortableKernels()
                                             : &fft_kernels::FastestKernels();
  if (length >= 2) {
    const std::size_t m = length / 2;
    if (!half_.Prepare(m, kernels)) return false;
    tail_ = 1 + kernels_->lanes * fft_kernels::SplitBlocks(m, kernels_->lanes);
    try {
      split_ = fft_kernels::SplitTable(m, kernels_->lanes);
      post_.resize(tail_ <= m / 2 ? m / 2 + 1 - tail_ : 0);
    } catch (const std::bad_alloc&) {
      half_ = MixedFft();
      split_.clear();
      return false;
    }
    for (std::size_t k = tail_; k <= m / 2; ++k) post_[k - tail_] = UnitRoot(k, length);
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
  // The even samples as real parts, the odd ones as imaginary parts: x itself read as m complex
  // values, zeros after its count values.
  half_.Transform(x, count, reinterpret_cast<double*>(spectrum), false, 1.0);
  // Z = E + i*O, E and O the transforms of the even and odd samples; X[k] = E[k] + W^k O[k]
  // and X[m-k] = conj(E[k] - W^k O[k]). The kernels take the k below tail_ (the same
  // operations, several k at a time).
  const Complex z0 = spectrum[0];
  spectrum[0] = z0.real() + z0.imag();
  spectrum[m] = z0.real() - z0.imag();
  if (!split_.empty()) kernels_->realForwardSplit(reinterpret_cast<double*>(spectrum), split_.data(), m);
  for (std::size_t k = tail_; k <= m / 2; ++k) {
    const Complex a = spectrum[k];
    const Complex b = std::conj(spectrum[m - k]);
    const double er = 0.5 * (a.real() + b.real()), ei = 0.5 * (a.imag() + b.imag());
    // O = (a - b) / 2i
    const double orr = 0.5 * (a.imag() - b.imag()), oi = -0.5 * (a.real() - b.real());
    const double wr = post_[k - tail_].real(), wi = post_[k - tail_].imag();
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
  if (!split_.empty()) kernels_->realInverseSplit(reinterpret_cast<double*>(spectrum), split_.data(), m);
  for (std::size_t k = tail_; k <= m / 2; ++k) {
    const Complex a = spectrum[k];
    const Complex b = std::conj(spectrum[m - k]);
    const double er = 0.5 * (a.real() + b.real()), ei = 0.5 * (a.imag() + b.imag());
    const double dr = 0.5 * (a.real() - b.real()), di = 0.5 * (a.imag() - b.imag());
    const double wr = post_[k - tail_].real(), wi = -post_[k - tail_].imag();
    const double orr = dr * wr - di * wi, oi = dr * wi + di * wr;
    spectrum[k] = Complex(er - oi, ei + orr);
    spectrum[m - k] = Complex(er + oi, -ei + orr);
  }
  // z[n] = x[2n] + i*x[2n+1]: the inverse of Z, divided by m, is x itself.
  half_.Transform(reinterpret_cast<const double*>(spectrum), 2 * m, x, true, 1.0 / static_cast<double>(m));
}

void MultiplyByConjugate(Complex* a, const Complex* b, std::size_t count) {
  const fft_kernels::Kernels& kernels = fft_kernels::FastestKernels();
  kernels.multiplyConjugate(reinterpret_cast<double*>(a), reinterpret_cast<const double*>(b), count);
  for (std::size_t k = count / kernels.lanes * kernels.lanes; k < count; ++k) {
    const double ar = a[k].real(), ai = a[k].imag();
    const double br = b[k].real(), bi = -b[k].imag();
    a[k] = Complex(ar * br - ai * bi, ar * bi + ai * br);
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
  std::unique_ptr<RealFft> plan(new (std::nothrow) RealFft);
  if (!plan || !plan->Prepare(length)) return nullptr;
  slots[next] = std::move(plan);
  const RealFft* result = slots[next].get();
  next = (next + 1) % kSlots;
  return result;
}

bool HalfAmplitudeSpectrum(const double* x, std::size_t count, std::size_t length, double* magnitudes) {
  if (length == 0) return true;
  if (!IsPowerOfTwo(length)) return false;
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
  fft->Forward(x, count, spectrum.data());
  const double scale = 1.0 / static_cast<double>(length);
  // |X| as the square root of the squares: the transform of finite samples cannot overflow
  // there, and it is several times faster than the overflow-safe hypot.
  for (std::size_t k = 0; k <= length / 2; ++k) {
    const double re = spectrum[k].real(), im = spectrum[k].imag();
    magnitudes[k] = std::sqrt(re * re + im * im) * scale;
  }
  return true;
}

bool AmplitudeSpectrum(double* data, std::size_t length) {
  if (!HalfAmplitudeSpectrum(data, length, length, data)) return false;
  for (std::size_t k = length / 2 + 1; k < length; ++k) data[k] = data[length - k];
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
