// Circular cross-correlation of two real arrays of any length, through the FFT.
#pragma once
#include <cstddef>

namespace dsp {

// r[i] = sum_{k=0}^{N-1} ref[(i + k) mod N] * x[k] for i = 0 .. N-1, not normalised. r must not
// overlap ref or x. A power of two, or an even N whose half has no prime factor above 5 (such as
// 480000), is transformed at its own length; any other N is padded to a transform of at least
// 2N - 1 points and folded back, so any N gives the circular result. The work arrays are kept
// per thread for the next call (they only grow: 12 MB for N = 480000). False (r untouched) when
// they cannot be allocated.
bool CircularCorrelate(const double* ref, const double* x, double* r, std::size_t n);

// The same by the O(N^2) definition: the reference of the tests and the benchmark.
void CircularCorrelateDirect(const double* ref, const double* x, double* r, std::size_t n);

}  // namespace dsp
