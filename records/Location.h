// A point of the survey's coordinate system (x, y, z). The unit is kept once, in the layout.
#pragma once

class Location {
 public:
  Location() : x(0.0), y(0.0), z(0.0) {}
  Location(double x, double y, double z) : x(x), y(y), z(z) {}
  Location(const Location&) = default;
  Location& operator=(const Location&) = default;
  virtual ~Location() = default;

  // Exactly equal in all three components (no tolerance).
  bool operator==(const Location& other) const;
  // Euclidean distance to the other point.
  double Distance(const Location& other) const;

  double x;
  double y;
  double z;
};

Location operator+(const Location& a, const Location& b);
Location operator-(const Location& a, const Location& b);
Location operator*(double factor, const Location& p);
Location operator*(const Location& p, double factor);
Location operator/(const Location& p, double divisor);
