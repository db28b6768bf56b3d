// Windowed-sinc design of linear-phase FIR filters and FIR filtering with state.
#pragma once
#include <cstddef>

#include "dsp/Window.h"

namespace dsp {

// Low pass of `length` taps at the normalised cut-off fc (Hz divided by the sample rate): with
// M = length/2, h[M] = 2*fc and h[M +- i] = sin(2*pi*fc*i) / (pi*i), then multiplied by the
// window over `length` points. No normalisation of the gain. For an even length the taps that
// would fall outside the array are left out.
void DesignLowPass(double* taps, std::size_t length, double fc, WindowKind window);

// Band pass of `length` taps at the normalised centre fm and bandwidth b: the low pass at b/2
// with tap M +- i multiplied by 2*cos(2*pi*fm*i) (the 2 gives unity gain in the pass band),
// then windowed as above.
void DesignBandPass(double* taps, std::size_t length, double fm, double b, WindowKind window);

// FIR state set-up: zeroes the state of `length` doubles and sets the index to 0.
void ClearFirState(double* state, std::size_t length, std::size_t& index);

// Filters `count` samples in place: y[n] = sum_{k=0}^{length-1} taps[k] * x[n-k]. The state
// holds the last `length` inputs (state[index] the oldest) and carries them across calls.
// False (samples and state unchanged) when the work array cannot be allocated.
bool RunFir(double* samples, std::size_t count, const double* taps, double* state,
            std::size_t& index, std::size_t length);

}  // namespace dsp
