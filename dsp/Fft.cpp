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

bool MixedFft::IsSmooth(std::size_t size) {
  if (size == 0) return false;
  for (const std::size_t p : {2u, 3u, 5u}) {
    while (size % p == 0) size /= p;
  }
  return size == 1;
}

bool MixedFft::Prepare(std::size_t size) {
  size_ = 0;
  radices_.clear();
  twiddles_.clear();
  work_.clear();
  if (!IsSmooth(size) || size > (std::size_t{1} << 31)) return false;
  std::size_t rest = size;
  for (const unsigned r : {4u, 2u, 3u, 5u}) {
    while (rest % r == 0) {
      radices_.push_back(r);
      rest /= r;
    }
  }
  try {
    work_.resize(size);
    twiddles_.reserve(2 * size);
    std::size_t n = size;
    for (const unsigned r : radices_) {
      const std::size_t m = n / r;
      for (std::size_t p = 0; p < m; ++p) {
        for (unsigned k = 1; k < r; ++k) twiddles_.push_back(UnitRoot(p * k % n, n));
      }
      n = m;
    }
  } catch (const std::bad_alloc&) {
    radices_.clear();
    twiddles_.clear();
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
void MixedFft::Transform(Complex* data) const {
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

void MixedFft::Forward(Complex* data) const { Transform<false>(data); }

void MixedFft::InverseUnscaled(Complex* data) const { Transform<true>(data); }

bool RealFft::Prepare(std::size_t length) {
  length_ = 0;
  post_.clear();
  mixed_ = MixedFft();
  const bool power = IsPowerOfTwo(length);
  if (!power && (length % 2 != 0 || !MixedFft::IsSmooth(length / 2))) return false;
  if (length >= 2) {
    const std::size_t m = length / 2;
    if (power ? !half_.Prepare(m) : !mixed_.Prepare(m)) return false;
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
  if (mixed_.Size() != 0) {
    mixed_.Forward(spectrum);
  } else {
    half_.Forward(spectrum);
  }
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
  if (mixed_.Size() != 0) {
    mixed_.InverseUnscaled(spectrum);
  } else {
    half_.InverseUnscaled(spectrum);
  }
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
  std::unique_ptr<RealFft> plan(new (std::nothrow) RealFft);
  if (!plan || !plan->Prepare(length)) return nullptr;
  slots[next] = std::move(plan);
  const RealFft* result = slots[next].get();
  next = (next + 1) % kSlots;
  return result;
}

bool AmplitudeSpectrum(double* data, std::size_t length) {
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
