// Circular cross-correlation of two real arrays of any length, through the FFT.
#include "dsp/Correlation.h"

#include <complex>
#include <new>
#include <vector>

#include "dsp/Fft.h"
#include "dsp/VectorOps.h"

namespace dsp {

namespace {

// Below this length the definition is as quick as the transforms.
constexpr std::size_t kDirectLimit = 32;

// Work arrays of the transforms, kept per thread between calls: correlating the traces of a
// record needs some megabytes per trace, and fresh arrays would be faulted in at every call.
// They only grow.
struct CorrelationWork {
  std::vector<std::complex<double>> refSpectrum, xSpectrum;
  std::vector<double> linear;
};

CorrelationWork& Work() {
  thread_local CorrelationWork work;
  return work;
}

template <typename T>
bool AtLeast(std::vector<T>& v, std::size_t n) {
  try {
    if (v.size() < n) v.resize(n);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// Circular correlation of length p (a length RealFft takes) of ref and x, each given by its first
// `count` values and zeros after them; result in out[0 .. p-1].
bool CorrelateAtLength(const double* ref, const double* x, std::size_t count, std::size_t p,
                         double* out) {
  const RealFft* fft = CachedRealFft(p);
  if (fft == nullptr) return false;
  CorrelationWork& work = Work();
  if (!AtLeast(work.refSpectrum, p / 2 + 1) || !AtLeast(work.xSpectrum, p / 2 + 1)) return false;
  std::complex<double>* refSpectrum = work.refSpectrum.data();
  const std::complex<double>* xSpectrum = work.xSpectrum.data();
  fft->Forward(ref, count, refSpectrum);
  fft->Forward(x, count, work.xSpectrum.data());
  // R[m] = REF[m] * conj(X[m]).
  MultiplyByConjugate(refSpectrum, xSpectrum, p / 2 + 1);
  fft->Inverse(refSpectrum, out);
  return true;
}

}  // namespace

void CircularCorrelateDirect(const double* ref, const double* x, double* r, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    double sum = 0.0;
    for (std::size_t k = 0; k < n; ++k) {
      std::size_t j = i + k;
      if (j >= n) j -= n;
      sum += ref[j] * x[k];
    }
    r[i] = sum;
  }
}

bool CircularCorrelate(const double* ref, const double* x, double* r, std::size_t n) {
  if (n == 0) return true;
  if (n <= kDirectLimit) {
    CircularCorrelateDirect(ref, x, r, n);
    return true;
  }
  // A length the real transform takes (a power of two, or even with no prime factor above 5
  // such as 480000) is correlated at its own length.
  if (IsPowerOfTwo(n) || (n % 2 == 0 && MixedFft::IsSmooth(n / 2))) return CorrelateAtLength(ref, x, n, n, r);

  // Linear correlation c[j] = sum_k ref[k + j] * x[k] for lags -(N-1) .. N-1 through a padded
  // transform of p >= 2N - 1 points (lag -j lands at p - j); the circular result folds it:
  // r[i] = c[i] + c[i - N].
  const std::size_t p = NextPowerOfTwo(2 * n - 1);
  if (p == 0) return false;
  std::vector<double>& linear = Work().linear;
  if (!AtLeast(linear, p)) return false;
  if (!CorrelateAtLength(ref, x, n, p, linear.data())) return false;
  r[0] = linear[0];
  for (std::size_t i = 1; i < n; ++i) r[i] = linear[i] + linear[p - (n - i)];
  return true;
}

}  // namespace dsp
