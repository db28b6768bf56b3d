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
  // A Kalman filter follows the trace's background: a local trend (level, slope and a curvature
  // that wanders no faster than a drift of 3 Hz the size of the trace's quietest part allows),
  // rotating oscillators for the mains and its third harmonic, and white noise whose spread is
  // read, robustly, from the trace through the filter that takes off a quadratic and those tones.
  // Its standardized innovations are white noise until something else begins; the first
  // excursion is where a CUSUM of their squares alarms, and it begins where that CUSUM last was
  // zero. The filter is frozen there and the background predicted on from that state; the break
  // is Akaike's split of the trace less that background (before the freeze, the innovations)
  // from 30 ms before the excursion to 5 ms after the alarm.
  // Without a sample interval, the oscillators are the strongest lines of the trace's spectrum
  // and the drift's bound assumes 1 ms.
  int Pick(const std::vector<double>& samples);
  // The same for samples `sampleInterval` seconds apart: the mains is 50 or 60 Hz, whichever
  // keeps the innovations white the longer, its frequency refined (within 3 Hz) by a least-squares
  // fit of a quadratic and the tones on the quiet stretch before the excursion where that holds
  // two periods. Without a valid interval, as Pick(samples).
  int Pick(const std::vector<double>& samples, double sampleInterval);
};
