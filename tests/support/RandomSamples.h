// Reproducible Gaussian noise (mean 0, standard deviation 1) for the signal-processing tests and
// benchmarks: the same seed gives the same samples on every run.
#pragma once

#include <cstddef>
#include <random>
#include <vector>

namespace quarlo_test {

// As plain doubles, or as a trace's samples (`Samples` = SampleVector).
template <typename Samples = std::vector<double>>
Samples RandomSamples(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::normal_distribution<double> dist(0.0, 1.0);
  Samples v(n);
  for (double& x : v) x = dist(gen);
  return v;
}

}  // namespace quarlo_test
