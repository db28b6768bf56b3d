// One-pole DC removal: y[i] = x[i] - x[i-1] + a*y[i-1], with its two state values.
#pragma once
#include <cstddef>

namespace dsp {

class DcRemover {
 public:
  // The coefficient a (0.999 for the first-break picker).
  explicit DcRemover(double coefficient) : coefficient_(coefficient) {}

  // Previous input and previous output back to 0.
  void Reset() {
    previousInput_ = 0.0;
    previousOutput_ = 0.0;
  }

  // Filters in place, carrying the state across calls.
  void Process(double* samples, std::size_t count);

  double Coefficient() const { return coefficient_; }

 private:
  double coefficient_;
  double previousInput_ = 0.0;
  double previousOutput_ = 0.0;
};

// One pass from a zero state.
void RemoveDc(double* samples, std::size_t count, double coefficient);

}  // namespace dsp
