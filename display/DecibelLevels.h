// The frequency view's decibel conversion: the levels of an amplitude spectrum below its peak and
// their pixel rows, for every bin of a trace of up to 480000 samples on each trace change.
#pragma once

#include <cstddef>
#include <cstdint>

namespace display {

// Which build of the conversion runs: four lanes on processors with AVX2 (the fastest the
// processor offers), or the portable two. Both give identical results.
enum class LevelLanes { Fastest, Portable };

// Replaces each of the `count` amplitudes v by its level 20 log10(v / peak) in dB and writes its
// pixel row |level x amplitude / range|, limited to `amplitude` and truncated, into rows.
//
// The logarithm is our own, several times faster than std::log10 and within a few units in the
// last place of it. Where that could show, the level is taken from std::log10 instead: for a
// level whose row, or whose value as the readout rounds it to 0.1 dB, lies within a millionth of
// a row or of 0.1 dB from a boundary, and for a ratio v / peak that is zero, subnormal, infinite
// or NaN. So every row, and every level as the readout prints it, is what std::log10 gives; the
// stored levels differ from its by a few units in their last place at most. An entry k above
// count / 2 that equals its mirror count - k (as in an amplitude spectrum) takes the level and
// row found for that one.
//
// peak is positive and finite, amplitude not negative, range positive (the callers' checks).
void DecibelLevels(double* values, std::size_t count, double peak, double amplitude,
                   double range, std::int32_t* rows, LevelLanes lanes = LevelLanes::Fastest);

// The level and row of one amplitude with std::log10: the reference the conversion keeps to.
void ExactDecibelLevel(double* value, double peak, double amplitude, double range,
                       std::int32_t* row);

}  // namespace display
