// Location arithmetic.
#include "records/Location.h"

#include <cmath>

// Compares points, measures between them and does arithmetic by component, the arithmetic
// operators returning new points.
bool Location::operator==(const Location& other) const {
  return x == other.x && y == other.y && z == other.z;
}

double Location::Distance(const Location& other) const {
  const double dx = other.x - x;
  const double dy = other.y - y;
  const double dz = other.z - z;
  // From (0, 0, 0) to (3, 4, 12) this is the root of 169, 13.
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

Location operator+(const Location& a, const Location& b) {
  return Location(a.x + b.x, a.y + b.y, a.z + b.z);
}

Location operator-(const Location& a, const Location& b) {
  return Location(a.x - b.x, a.y - b.y, a.z - b.z);
}

Location operator*(double factor, const Location& p) {
  return Location(factor * p.x, factor * p.y, factor * p.z);
}

Location operator*(const Location& p, double factor) { return factor * p; }

// The divisor is not checked; with IEEE doubles, 0 gives infinities or NaN.
Location operator/(const Location& p, double divisor) {
  return Location(p.x / divisor, p.y / divisor, p.z / divisor);
}
