// Small records for the display suites: traces of given samples, interval, delay and stacks.
#pragma once

#include <memory>
#include <vector>

#include "records/TraceArray.h"

namespace display_test {

// Turns plain descriptions of traces into a TraceArray, so a test spells out only the values it
// cares about, with Ramp supplying samples that equal their own index.
struct TraceShape {
  std::vector<double> samples;
  double interval = 0.001;
  double delay = 0.0;
  unsigned stacks = 1;
};

inline std::unique_ptr<TraceArray> MakeArray(const std::vector<TraceShape>& shapes) {
  auto array = std::make_unique<TraceArray>();
  int number = 1;
  for (const TraceShape& shape : shapes) {
    // Each trace is built with a pointer to its array before moving into it; numbers count from 1.
    auto trace = std::make_unique<Trace>(array.get(), number++, 0);
    trace->Samples.assign(shape.samples.begin(), shape.samples.end());
    trace->SampleInterval = shape.interval;
    trace->Delay = shape.delay;
    trace->StackCount = shape.stacks;
    array->Append(std::move(trace));
  }
  return array;
}

// 0, 1, 2, ... n-1.
inline std::vector<double> Ramp(int n) {
  std::vector<double> v(n);
  for (int i = 0; i < n; ++i) v[i] = i;
  return v;
}

}  // namespace display_test
