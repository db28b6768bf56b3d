// Automatic first-break picking: where something stands out of a trace's background (offset,
// drift, mains hum and noise), the sample from which the trace leaves that background.
#pragma once

#include <span>
#include <vector>

class TimePicker {
 public:
  TimePicker() = default;
  virtual ~TimePicker() = default;

  // Twice the period, in samples, of the strongest frequency of the samples (2n / index of the
  // largest spectrum entry among 1 .. n/2-1; index 1 when there is none). The samples are
  // DC-filtered in place (one pole, 0.999), the spectrum is taken of them as they were.
  int DominantPeriod(std::vector<double>& samples);

  // The first-break sample index of a trace, -1 when no break stands out (never the last sample,
  // nor one of the last 8; none on a trace of fewer than 32 samples). The samples are never changed.
  // A Kalman filter follows the trace's background: a local trend (level, slope and curvature,
  // starting and changing within what a drift of up to 3 Hz the size of the trace's quietest
  // part allows), rotating oscillators for the mains and its third harmonic, and white noise whose
  // spread is read, robustly, from the trace through the filter that takes off a quadratic and
  // those tones. The mains is 50 or 60 Hz, its frequency refined (within 6 %; one found at the
  // edge of that search counts as none) by a least-squares fit of the tones, with the drift a
  // quadratic per two periods, on the quiet stretch before the excursion: the one whose tones
  // explain more of the stretch quiet under both, where that holds two periods of 50 Hz, else the
  // one that keeps the innovations white the longer. Where the filter run backward from
  // the last sample finds a quiet end of four periods or more, the oscillators' state there, turned
  // back to the first sample, starts the forward filter, as uncertain as the turned phase is.
  // The standardized innovations are white noise until something else begins; the excursion is
  // where a CUSUM of their squares alarms, and it begins where that CUSUM last was zero. The
  // filter is frozen there and the background predicted on from that state; the break is
  // Akaike's split of the trace less that background (before the freeze, the innovations), each
  // sample in units of its own prediction's spread, from 30 ms before the excursion to 5 ms after
  // it begins, and no more than three samples before where the CUSUM last was zero. Where the
  // excursion begins within a start-up's length of the filter's start-up (a break in the record's
  // first samples), it may be sought again from the second sample, and the break lies no later
  // than the alarm (samples more than 5 ms apart: than the sample before the excursion). Sampled
  // at less than twice the mains, the background has no tones. Where samples lie 2 ms or more
  // apart (a break rises within a sample or two), a frequency refined on the quiet stretch is
  // kept only where it moves the excursion's beginning no earlier, and the break is moved back
  // to the earliest of the 8 samples before it from which the background, known there within
  // about three times the noise, misses every sample up to the break by more than three times
  // its spread on one side; samples more than 5 ms apart, to the sample before the one it rises
  // at. A break in the record's first samples there, where the samples before it lie within four
  // times the noise of their mean, is placed no later than Akaike's split of the samples
  // themselves where the sample there leaves that mean by more than three times the noise (the
  // filter, still starting, may have made a trend of the samples before it). Sampled below twice
  // the mains, such a break is also moved back to the earliest of the 8 samples before it from
  // which every sample up to it leaves, all on one side, the straight line fitted to the samples
  // before (its slope kept only where it stands out of its spread) by more than three times that
  // line's prediction spread, where those samples fit it as white noise would and the background
  // lies within 30 times the noise.
  // Without a sample interval, the one the trace suggests: that which puts its mains line (a line
  // with one at three times its frequency, else its strongest line) at 50 Hz.
  int Pick(const std::vector<double>& samples);
  // The same for samples `sampleInterval` seconds apart (the interval then known), recorded
  // through the notch of the mains at `notchHz` (50 or 60; 0 for none): the mains is then that
  // one, and the notch's ringing of it, started with the recording (two tones close to the mains,
  // fading), is part of the background where the trace shows it. A trace sampled every 1/3 ms
  // or faster is also picked averaged over blocks of about 0.5 ms (there a smooth arrival stands
  // out of the drift that one sample ahead it does not), that break placed at the full rate; it
  // is taken where it lies earlier and the full-rate filter, frozen there, foresees the trace up
  // to its own excursion (or 5 ms) no better than the CUSUM's drift allows, or, through a notch
  // (whose ringing that filter may leave in part), missing it by ten times the noise on average.
  // Through a notch, where the filter on the averaged trace holds the notch's ringing and the
  // full-rate one does not, the full-rate filter is given that ringing where, frozen where its
  // excursion begins, it then leaves under a quarter of what it left over the next half period,
  // and frozen half a period earlier no more; the excursion is then sought again, kept where later.
  // A trace sampled every 1/3 ms or slower, down to every 4/3 ms, is also picked averaged over
  // blocks of about 2 ms (there a weak arrival of a few tens of hertz stands out of white noise
  // that one sample ahead it does not), that break placed at the full rate; it is taken where it
  // lies earlier, the averaged trace's excursion begins past its filter's start-up (and the break
  // no more than three samples before the first block of that excursion), and the full-rate
  // filter, frozen there, foresees the next 10 ms no better than the CUSUM's drift allows.
  // Samples 2 to 5 ms apart, a break placed on its arrival's second swing is moved to the first:
  // to the earliest of the 8 samples before it from which the background, frozen there, misses
  // every sample before the break by more than three times its spread on one side and the break's
  // own sample as much on the other; else to Akaike's split of the samples before the break with
  // the background frozen 8 samples before it, where the background frozen at that split misses
  // them by more than the CUSUM's drift on average, and the background frozen at the split and 8
  // samples before the break both see a swing from the split (standing out on its own by as much)
  // running into one on the break's side up to the break.
  // Without a valid interval, as Pick(samples).
  int Pick(std::span<const double> samples, double sampleInterval, int notchHz = 0);
};
