// Automatic first-break picking: the sample where the signal energy rises most sharply against
// the quiet start of the trace, over a window of about two periods of its strongest frequency.
#pragma once

#include <vector>

class TimePicker {
 public:
  TimePicker() = default;
  virtual ~TimePicker() = default;

  // Twice the period, in samples, of the strongest frequency of the samples (2n / index of the
  // largest spectrum entry among 1 .. n/2-1; index 1 when there is none). The samples are
  // DC-filtered in place (one pole, 0.999), the spectrum is taken of them as they were.
  int DominantPeriod(std::vector<double>& samples);

  // The first-break sample index of a trace, 0 when nothing is found. Works on a copy: the
  // trace's samples are never changed.
  int Pick(const std::vector<double>& samples);
};
