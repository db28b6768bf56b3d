// Running sum over the last N inputs: a delay line of N values, a write index and the sum.
#pragma once
#include <cstddef>
#include <vector>

namespace dsp {

class RunningSum {
 public:
  // A length of 0 is taken as 1. May throw std::bad_alloc for the delay line.
  explicit RunningSum(std::size_t length);

  // Delay line zeroed, index and sum back to 0.
  void Reset();

  // In place: for each input x the sum becomes sum - (value at the index) + x, x is stored at
  // the index, the index advances cyclically, and the sum is the output.
  void Process(double* samples, std::size_t count);

  std::size_t Length() const { return delay_.size(); }

 private:
  std::vector<double> delay_;
  std::size_t index_ = 0;
  double sum_ = 0.0;
};

}  // namespace dsp
