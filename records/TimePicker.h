// Automatic first-break picking: the first stretch of a trace whose energy stands out of the
// trace's background, and in it the sample where the quiet part turns into the loud one.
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

  // The first-break sample index of a trace, -1 when no break stands out (never the last
  // sample; none on a trace of fewer than 128 samples). The window is a third of the period of
  // the strongest frequency (spectrum entries from 4 on, so the boards' slow drift does not set
  // it), at least 16 samples and at most n/8; each window's variance about the straight line
  // through it is its energy, so a DC offset and the drift do not count. The background is the
  // lower quartile of those energies; the first window above six times it holds the break, and
  // the break is the split, between three windows before that window's end and one after, into
  // a quiet and a loud part with the least length-weighted log-variance. The samples are never
  // changed.
  int Pick(const std::vector<double>& samples);
};
