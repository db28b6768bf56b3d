// Running sum over the last N inputs: a delay line of N values, a write index and the sum.
#include "dsp/RunningSum.h"

#include <algorithm>

namespace dsp {

RunningSum::RunningSum(std::size_t length) : delay_(std::max<std::size_t>(length, 1), 0.0) {}

void RunningSum::Reset() {
  std::fill(delay_.begin(), delay_.end(), 0.0);
  index_ = 0;
  sum_ = 0.0;
}

void RunningSum::Process(double* samples, std::size_t count) {
  const std::size_t length = delay_.size();
  for (std::size_t i = 0; i < count; ++i) {
    const double x = samples[i];
    sum_ = sum_ - delay_[index_] + x;
    delay_[index_] = x;
    if (++index_ == length) index_ = 0;
    samples[i] = sum_;
  }
}

}  // namespace dsp
