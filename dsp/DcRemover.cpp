// One-pole DC removal: y[i] = x[i] - x[i-1] + a*y[i-1], with its two state values.
#include "dsp/DcRemover.h"

namespace dsp {

void DcRemover::Process(double* samples, std::size_t count) {
  double xPrev = previousInput_;
  double yPrev = previousOutput_;
  for (std::size_t i = 0; i < count; ++i) {
    const double x = samples[i];
    const double y = x - xPrev + coefficient_ * yPrev;
    samples[i] = y;
    xPrev = x;
    yPrev = y;
  }
  previousInput_ = xPrev;
  previousOutput_ = yPrev;
}

void RemoveDc(double* samples, std::size_t count, double coefficient) {
  DcRemover filter(coefficient);
  filter.Process(samples, count);
}

}  // namespace dsp
