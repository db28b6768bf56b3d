// Automatic first-break picking: where something stands out of a trace's background (offset,
// drift, mains hum and noise), the sample from which the trace leaves that background.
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

  // The first-break sample index of a trace, -1 when no break stands out (never the last sample;
  // none on a trace of fewer than 32 samples). The samples are never changed.
  // The mains hum (a tone with its odd harmonics, constant over the trace) is first fitted to the
  // quiet part of the whole trace and taken off where that leaves the stretch before the first
  // thing that stands out quieter. The break is then found at the scale where something stands
  // out most (windows of 16 samples and up, each one's
  // energy its variance about the straight line through it, against the loudest window before
  // it); the background before it is then modelled as a line, plus a tone when the stretch holds
  // a whole period of one, fitted robustly so that an arrival that has begun counts
  // for little. The break is the start of the run of samples that leaves that model: read back
  // from the first sample 8 spreads out of it for as long as the excursions, squared in units of
  // the spread, add up beyond 9 each. Where the hum was taken off, the break is then sought once
  // more by Akaike's split of the stretch before it, taken where the trace is clearly louder
  // after it than before it, from where the trace first leaves the line of the quiet part.
  int Pick(const std::vector<double>& samples);
  // The same for samples `sampleInterval` seconds apart. The mains (50 or 60 Hz with its odd
  // harmonics, whichever fits the quietest stretch) is first taken off the whole trace where it is
  // steady: a tone and its harmonics of constant size, fitted over the quiet blocks of 20 ms (those
  // that leave little more than the trace's noise) together with a cubic of each block for the
  // drift, its frequency read from the trace near the nominal one. The break is then sought as by
  // Pick(samples); where that finds none, the background (offset, drift as a polynomial, what is
  // left of the mains) is fitted over the stretch just before each point and the break is where
  // the samples leave it by far, sought again by Akaike's split. A pick is never before the first
  // of two samples, on one side, three times further from the background fitted before it than
  // the samples may stray (sought over the 3 ms after it). Without a valid interval, as
  // Pick(samples).
  int Pick(const std::vector<double>& samples, double sampleInterval);
};
