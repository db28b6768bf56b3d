// Moving-average smoothing of one trace at a time (a running sum scaled by the trace length),
// with its settings group "/MovingAverage".
#pragma once

#include <span>
#include <vector>

class wxConfigBase;

class CombFilter {
 public:
  // The record window uses 15.
  explicit CombFilter(int length);
  virtual ~CombFilter() = default;

  // "/MovingAverage": Length (default 15; a stored value below 1 is refused). The caller's path
  // is restored; a null configuration does nothing.
  void Load(wxConfigBase* config);
  // Writes Length, restores the caller's path and flushes.
  void Save(wxConfigBase* config);

  // Output k becomes the sum of input k and the Length-1 inputs before it (those that exist),
  // times 1/n for a trace of n samples. A causal sum: features move later by (Length-1)/2.
  void Apply(std::span<double> samples);

  int Length;  // samples summed
};
