// The number conversions of the display model: every float-to-int conversion clips in double
// first, so that no value outside the int range (or NaN) reaches the conversion.
#pragma once

#include <climits>
#include <cmath>
#include <cstdint>

namespace display {

// Truncated toward zero after clipping to the int range; NaN gives 0.
inline int ClipToInt(double v) {
  if (!(v == v)) return 0;
  if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(v);
}

// Rounded half away from zero, then clipped as ClipToInt.
inline int RoundToInt(double v) { return ClipToInt(std::round(v)); }

// A 64-bit value clipped to the int range.
inline int ClampToInt(std::int64_t v) {
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

// A sample as the display counts it: NaN and infinite values count as 0.
inline double FiniteOrZero(double x) { return std::isfinite(x) ? x : 0.0; }

}  // namespace display
