// Element-wise operations on sample arrays and the power-of-two helpers of the transforms.
#pragma once
#include <cstddef>

namespace dsp {

// a[i] *= b[i] for i = 0 .. count - 1.
void Multiply(double* a, const double* b, std::size_t count);

// a[i] *= factor for i = 0 .. count - 1.
void Scale(double* a, std::size_t count, double factor);

// Base-2 logarithm.
double Log2(double x);

bool IsPowerOfTwo(std::size_t n);

// Smallest power of two not below n (1 for 0 and 1); 0 when it does not fit in size_t.
std::size_t NextPowerOfTwo(std::size_t n);

}  // namespace dsp
